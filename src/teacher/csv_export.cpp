#include "teacher/csv_export.h"

#include "base/atomic_file.h"
#include "correction/error_points.h"
#include "teacher/date_scan.h"

#include <cstdio>

namespace velora {

namespace {

constexpr std::string_view BOM = "\xEF\xBB\xBF";
constexpr std::string_view CRLF = "\r\n";

// A spreadsheet runs a cell that starts like a formula (a name typed "=HYPERLINK(...)" would be a
// link the teacher clicks); the usual protection is a leading apostrophe, which it shows as text.
bool starts_like_a_formula(std::string_view value) {
    return !value.empty() && std::string_view("=+-@\t\r").find(value.front()) != std::string_view::npos;
}

void append_field(std::string& out, std::string_view value) {
    const std::string_view guard = starts_like_a_formula(value) ? "'" : "";
    if (value.find_first_of(";\"\r\n") == std::string_view::npos) {
        out += guard;
        out += value;
        return;
    }
    out += '"';
    out += guard;
    for (char c : value) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

void append_header(std::string& out) {
    out += BOM;
    // The mode and the try come last, so the columns of older exports keep their places.
    out += "ID;Élève;Classe;Dictée;Date;Score;MotsTotaux;Erreurs;Texte de l'Élève;Mode;Essai;Score1erEssai";
    out += CRLF;
}

void append_record(std::string& out, const ResultRow& row) {
    out += std::to_string(row.id);
    out += ';';
    append_field(out, row.student);
    out += ';';
    append_field(out, row.cls);
    out += ';';
    append_field(out, row.dictation);
    out += ';';
    const auto date = csv_date(row.date);
    append_field(out, date ? std::string_view(*date) : std::string_view(row.date));
    out += ';';
    out += count_text(row.score);
    out += ';';
    out += count_text(shown_word_count(row.word_count, row.total_words));
    out += ';';
    out += count_text(row.mistakes);
    out += ';';
    append_field(out, row.student_text);
    out += ';';
    append_field(out, row.mode);
    out += ';';
    out += std::to_string(row.attempt);
    out += ';';
    out += count_text(row.first_score);
    out += CRLF;
}

void append_date(std::string& out, const std::string& stored) {
    const auto date = csv_date(stored);
    append_field(out, date ? std::string_view(*date) : std::string_view(stored));
}

void append_error_record(std::string& out, const ResultErrorRow& row) {
    out += std::to_string(row.result_id);
    out += ';';
    append_date(out, row.date);
    for (const std::string* text : {&row.student, &row.cls, &row.dictation}) {
        out += ';';
        append_field(out, *text);
    }
    out += ';';
    append_field(out, row.marking_scheme.value_or(std::string()));
    out += ';';
    out += std::to_string(row.error.ord + 1);
    for (const std::string* text : {&row.error.category, &row.error.ref, &row.error.typed}) {
        out += ';';
        append_field(out, *text);
    }
    out += ';';
    out += format_points(row.error.points);
    out += CRLF;
}

constexpr std::string_view ERROR_DETAILS_HEADER =
    "ID;Date;Élève;Classe;Dictée;Barème;Ordre;Catégorie;Attendu;Écrit;Points";
// Exports are written in slices of this size, never held whole in memory.
constexpr std::size_t CSV_SLICE = 1 << 20;

} // namespace

std::string csv_field(std::string_view value) {
    std::string out;
    append_field(out, value);
    return out;
}

std::optional<std::string> csv_date(std::string_view s) {
    std::size_t pos = 0;
    const auto day = read_day(s, pos);
    if (!day) {
        return std::nullopt;
    }
    int h = 0, mi = 0, sec = 0;
    if (pos < s.size()) {
        // The time: "T" or a space, HH, then optional :MM, :SS and a fraction, then an optional offset.
        if (!accept(s, pos, 'T') && !accept(s, pos, ' ')) {
            return std::nullopt;
        }
        if (!read_digits(s, pos, 2, h) || h > 23) {
            return std::nullopt;
        }
        if (accept(s, pos, ':')) {
            if (!read_digits(s, pos, 2, mi) || mi > 59) {
                return std::nullopt;
            }
            if (accept(s, pos, ':')) {
                if (!read_digits(s, pos, 2, sec) || sec > 59) {
                    return std::nullopt;
                }
                if (accept(s, pos, '.') || accept(s, pos, ',')) {
                    const std::size_t start = pos;
                    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
                        ++pos;
                    }
                    if (pos == start || pos - start > 9) {
                        return std::nullopt;
                    }
                }
            }
        }
        if (pos < s.size() && (!read_offset(s, pos) || pos != s.size())) {
            return std::nullopt;
        }
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", day->year, day->month, day->day, h, mi, sec);
    return std::string(buffer);
}

std::string results_csv(const std::vector<ResultRow>& rows) {
    std::string out;
    append_header(out);
    for (const ResultRow& row : rows) {
        append_record(out, row);
    }
    return out;
}

std::size_t export_results_csv(const std::filesystem::path& target, const ResultRowSource& source) {
    std::size_t count = 0;
    try {
        // Opened by the first write, once a slice is full or the source is done: a source that
        // fails before that never creates a file.
        AtomicFile file(target);
        std::string buffer;
        buffer.reserve(CSV_SLICE + 4096);
        append_header(buffer);
        source([&](const ResultDetail& result) {
            append_record(buffer, result.row);
            ++count;
            if (buffer.size() >= CSV_SLICE) {
                file.write(buffer);
                buffer.clear();
            }
        });
        file.write(buffer);
        file.commit();
    } catch (const AtomicFileError& e) {
        throw CsvExportError(e.what());
    }
    return count;
}

void export_results_csv(const std::filesystem::path& target, const std::vector<ResultRow>& rows) {
    export_results_csv(target, [&rows](const std::function<void(const ResultDetail&)>& result) {
        for (const ResultRow& r : rows) {
            result(ResultDetail{r, std::nullopt, std::nullopt, {}, {}});
        }
    });
}

std::size_t export_results_csv(const std::filesystem::path& target, const DatabaseFile& database) {
    // Whole results, for the dictation text each was corrected against; newest first, as
    // query_results.
    return export_results_csv(target, [&database](const std::function<void(const ResultDetail&)>& result) {
        for_each_result_detail(database, ResultQuery{}, result);
    });
}

std::size_t export_error_details_csv(const std::filesystem::path& target, const DatabaseFile& database) {
    return export_error_details_csv(target, [&database](const std::function<void(const ResultErrorRow&)>& row) {
        for_each_result_error(database, row);
    });
}

std::size_t export_error_details_csv(const std::filesystem::path& target, const ResultErrorSource& source) {
    std::size_t count = 0;
    try {
        // Opened by the first write, as for the results export.
        AtomicFile file(target);
        std::string buffer;
        buffer.reserve(CSV_SLICE + 4096);
        buffer += BOM;
        buffer += ERROR_DETAILS_HEADER;
        buffer += CRLF;
        source([&](const ResultErrorRow& row) {
            append_error_record(buffer, row);
            ++count;
            if (buffer.size() >= CSV_SLICE) {
                file.write(buffer);
                buffer.clear();
            }
        });
        file.write(buffer);
        file.commit();
    } catch (const AtomicFileError& e) {
        throw CsvExportError(e.what());
    }
    return count;
}

} // namespace velora
