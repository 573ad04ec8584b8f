/*
 * Turns a stored result into display text, either as table cells or as one block for the detail
 * box. Both go through the same name shortening, so a dictation reads alike in the two places. The
 * functions keep no state and only read the row they are given.
 */
#include "teacher/result_views.h"

#include "app/file_names.h"
#include "text/utf8.h"

namespace velora {

std::string shorten_dictation_name(std::string_view name) {
    // Only the last part of a name with folders has an extension.
    const std::size_t separator = name.find_last_of("/\\");
    const std::size_t base = separator == std::string_view::npos ? 0 : separator + 1;
    // The folder part is put back untouched, so a dot in it is never taken for an extension:
    // "a.b/Leçon 3" splits into "a.b/" and "Leçon 3" and comes out whole.
    return std::string(name.substr(0, base)) + strip_last_extension(name.substr(base));
}

std::string result_table_cell(const ResultRow& row, std::size_t column) {
    switch (column) {
    case 0:
        return std::to_string(row.id);
    case 1:
        return row.student;
    case 2:
        return row.cls;
    case 3:
        return shorten_dictation_name(row.dictation);
    case 4:
        return utf8_prefix(row.date, 10);
    case 5:
        // A result without a score gives an empty cell, not a lone "%"; a score of 0 still shows
        // "0%".
        return row.score ? std::to_string(*row.score) + "%" : std::string();
    case 6:
        return count_text(row.mistakes) + "/" + count_text(row.total_words);
    default:
        return {};
    }
}

std::array<std::string, RESULT_COLUMN_COUNT> result_table_cells(const ResultRow& row) {
    std::array<std::string, RESULT_COLUMN_COUNT> cells;
    for (std::size_t i = 0; i < RESULT_COLUMN_COUNT; ++i) {
        cells[i] = result_table_cell(row, i);
    }
    return cells;
}

std::string format_result_detail(const ResultRow& row) {
    // Sixteen characters keep the minutes and drop the seconds: "2024-05-03T14:07:09" becomes
    // "2024-05-03 14:07".
    std::string date = utf8_prefix(row.date, 16);
    for (char& c : date) {
        if (c == 'T') {
            c = ' ';
        }
    }
    std::string text;
    text.reserve(row.student_text.size() + 320);
    text += "ID: " + std::to_string(row.id) + " | Dictée: " + shorten_dictation_name(row.dictation) + "\n";
    text += "Élève: " + row.student + " (" + row.cls +
            ") | Score: " + (row.score ? std::to_string(*row.score) + "%" : "") +
            " | Erreurs: " + count_text(row.mistakes) + "/" + count_text(row.total_words) + "\n";
    text += "Date: " + date + "\n";
    text += std::string(80, '=') + "\n";
    text += "Texte de l'élève (Complet) :\n";
    text += row.student_text + "\n";
    text += "\n";
    text += std::string(77, '=') + "\n";
    return text;
}

} // namespace velora
