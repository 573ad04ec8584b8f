#pragma once

#include "correction/correction_report.h"
#include "store/result_query.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velora {

// The text a stored result was corrected against: the one stored with it; for a result of an
// older version, its dictation file (DICTEES_DIR/class/dictation.txt) while it is still there;
// else nullopt. A stored name that would lead out of the dictation folder is no file.
std::optional<std::string> reference_of(const ResultDetail& detail, const std::filesystem::path& dictees_dir);

// The correction of a stored result as the pupil saw it, drawn again from what was stored with it
// (the annotated text, the errors, the counts): never corrected again, so neither today's voice,
// rules nor marking scheme change it, and a result with gaps shows its gaps. nullopt for a result
// stored without it (older versions), whose text is then shown alone.
std::optional<CorrectionReport> stored_correction(const ResultDetail& detail);

// What a result was corrected with: "Voix : fr-be · Règles de correction : version 3 · Barème :
// demi-fautes"; "inconnue" for what an older version did not store.
std::string provenance_line(const ResultDetail& detail);

// How many stored errors fall in each category, most first (ties in the categories' own order);
// a category id this version does not know counts under its id.
struct CategoryCount {
    std::string id;
    std::string label; // "Accents"
    int count = 0;
};
std::vector<CategoryCount> count_categories(const std::vector<ResultError>& errors);
// Adds `more` to `into`, keeping the order rule.
void add_category_counts(std::vector<CategoryCount>& into, const std::vector<CategoryCount>& more);

// "Accents : 2 · Accords : 1".
std::string categories_line(const std::vector<CategoryCount>& counts);

} // namespace velora
