/*
 * Turns one stored result into what the teacher's views show beside it: its errors counted by
 * category, the text it was marked against, the correction redrawn from storage, and a line saying
 * what marked it. Counting, merging and printing share one ordered list, which both builders sort
 * before they return, so categories_line prints it as it comes. Whatever is missing from a result
 * gives nullopt or a fallback wording, not an exception thrown here.
 */
#include "teacher/result_detail.h"

#include "base/inside_root.h"
#include "base/paths.h"
#include "correction/error_categories.h"
#include "correction/shown_correction.h"
#include "dictation/catalogue.h"
#include "store/marking_scheme.h"

#include <algorithm>

namespace velora {

namespace {

// One folder or file name, nothing that climbs or descends.
bool is_plain_name(const std::string& name) {
    // Both separators are refused on every platform, because the name is joined to a folder path.
    // A NUL is refused too, since system calls would end the path there and open another name than
    // the one checked.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The rank is the position in ALL_ERROR_CATEGORIES. An id not found there gets the number of
// categories, one past the last known rank, so among equal counts it comes after the known ones.
int category_rank(const std::string& id) {
    int rank = 0;
    for (const ErrorCategory category : ALL_ERROR_CATEGORIES) {
        if (category_id(category) == id) {
            return rank;
        }
        ++rank;
    }
    return rank;
}

std::string label_of(const std::string& id) {
    for (const ErrorCategory category : ALL_ERROR_CATEGORIES) {
        if (category_id(category) == id) {
            return std::string(category_label(category));
        }
    }
    return id;
}

void sort_counts(std::vector<CategoryCount>& counts) {
    // Two unknown ids with equal counts compare as equal, so the stable sort is what keeps them in
    // the order they were met.
    std::stable_sort(counts.begin(), counts.end(), [](const CategoryCount& a, const CategoryCount& b) {
        if (a.count != b.count) {
            return a.count > b.count;
        }
        return category_rank(a.id) < category_rank(b.id);
    });
}

} // namespace

std::vector<CategoryCount> count_categories(const std::vector<ResultError>& errors) {
    std::vector<CategoryCount> counts;
    for (const ResultError& e : errors) {
        const auto found =
            std::find_if(counts.begin(), counts.end(), [&](const CategoryCount& c) { return c.id == e.category; });
        if (found != counts.end()) {
            ++found->count;
        } else {
            // First error of this category, so it starts at 1. Errors of categories X, Y, Y build
            // X 1, Y 2, and the sort then puts Y first.
            counts.push_back({e.category, label_of(e.category), 1});
        }
    }
    sort_counts(counts);
    return counts;
}

// Sums by id and sorts again, since an addition can change the order: X 3, Y 2 merged with Y 2
// becomes Y 4, X 3. An id already in `into` keeps its label there.
void add_category_counts(std::vector<CategoryCount>& into, const std::vector<CategoryCount>& more) {
    for (const CategoryCount& c : more) {
        const auto found = std::find_if(into.begin(), into.end(), [&](const CategoryCount& x) { return x.id == c.id; });
        if (found != into.end()) {
            found->count += c.count;
        } else {
            into.push_back(c);
        }
    }
    sort_counts(into);
}

std::string categories_line(const std::vector<CategoryCount>& counts) {
    std::string line;
    for (const CategoryCount& c : counts) {
        if (!line.empty()) {
            line += " · ";
        }
        line += c.label + " : " + std::to_string(c.count);
    }
    return line;
}

std::optional<std::string> reference_of(const ResultDetail& detail, const std::filesystem::path& dictees_dir) {
    if (detail.reference_text) {
        return detail.reference_text;
    }
    const std::string file = detail.row.dictation + std::string(DICTATION_EXTENSION);
    if (!is_plain_name(detail.row.cls) || !is_plain_name(file)) {
        return std::nullopt;
    }
    const std::filesystem::path path = dictees_dir / path_from_utf8(detail.row.cls) / path_from_utf8(file);
    // A link in the class folder may lead anywhere: only the class's own files are read.
    std::error_code ec;
    // The error_code overload returns false instead of throwing when the file is missing or cannot
    // be examined, so those cases also end in nullopt.
    if (is_link(path.parent_path()) || is_link(path) || !std::filesystem::is_regular_file(path, ec)) {
        return std::nullopt;
    }
    try {
        std::string text = read_dictation_file(path);
        // An empty file counts as no reference, so a caller holding a value from here has text to
        // show.
        return text.empty() ? std::nullopt : std::optional<std::string>(std::move(text));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<CorrectionReport> stored_correction(const ResultDetail& detail) {
    if (!detail.provenance.shown_correction) {
        return std::nullopt;
    }
    return shown_correction_report(*detail.provenance.shown_correction, detail.row, detail.marking_scheme,
                                   detail.errors);
}

std::string provenance_line(const ResultDetail& detail) {
    const ResultProvenance& made = detail.provenance;
    std::string line = "Voix : " + made.voice.value_or("inconnue");
    line += " · Règles de correction : " +
            (made.rules_version ? "version " + std::to_string(*made.rules_version) : std::string("inconnues"));
    line += " · Barème : ";
    // Three cases: nothing stored shows the default scheme's label, a known id shows its label,
    // and an unknown id is shown raw rather than hidden.
    if (!detail.marking_scheme) {
        line += std::string(marking_scheme_label(DEFAULT_MARKING_SCHEME)); // what no scheme stored means
    } else if (const std::optional<MarkingScheme> scheme = marking_scheme_from_id(*detail.marking_scheme)) {
        line += std::string(marking_scheme_label(*scheme));
    } else {
        line += *detail.marking_scheme;
    }
    return line;
}

} // namespace velora
