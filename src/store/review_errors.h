#pragma once

#include "store/database.h"

#include <optional>
#include <string>
#include <vector>

namespace velora {

// One stored error worth reviewing, with the dictation text it was made in.
struct ReviewableError {
    long long result_id = 0;
    std::string date;
    std::string category; // accord, homophone, usage or accent
    std::string ref;      // the word the pupil missed
    std::string reference_text;
};

// The errors of kinds worth reviewing (agreement, homophones, usage, accents: not punctuation,
// capitals, hyphens or words left out) of every first try of `pupil` (the first name, compared
// without regard to case or accents) that keeps the text it was corrected against, newest result
// first, each result's errors in text order. A second try's errors are its first's again, so they
// are not counted twice. With `cls`, only the results of that class. Throws SQLite::Exception.
std::vector<ReviewableError> reviewable_errors(const DatabaseFile& database, const std::string& student,
                                               const std::optional<std::string>& cls = std::nullopt);

} // namespace velora
