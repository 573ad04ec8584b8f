#pragma once

#include "correction/correction_report.h"
#include "store/database.h"
#include "store/results_store.h"

#include <string>
#include <vector>

namespace velora {

// One corrected copy as the correction action stores it.
struct CorrectedCopy {
    std::string student;      // the first name, trimmed
    std::string cls;          // the class, "" when none was chosen
    std::string dictation;    // the dictation's name as the menu shows it (no ".txt")
    std::string student_text; // as prepare_student_text gave it, as it was compared
    std::string reference;    // the dictation text it was compared with, stored with the result
    std::string mode = std::string(RESULT_MODE_DICTATION); // what the pupil did (RESULT_MODE_...)
    // A review: the words it reviewed, whose boxes the correction moves (record_review).
    std::vector<std::string> reviewed_words = {};
    std::string voice = {};     // the reading voice's language code in use
    std::int64_t attempt = 1;   // 2: the pupil's own text corrected again
    std::string first_uid = {}; // a second try: the first try's uid
};

// Stores the result of `report` for `copy`: its score and counts, its marking, what it was made
// with (the voice, CORRECTION_RULES_VERSION, the try and the correction as shown), a new uid and
// `poste`, in the outbox for the results server (save_result). The window and velora-cli store a
// correction through this alone. Throws SQLite::Exception, or std::invalid_argument with the
// report's refusal for a copy that was not corrected; then nothing is stored. A review's words
// then change boxes; should that fail, the result stays stored and the failure is only logged.
// Returns the id.
long long save_correction(const DatabaseFile& database, const CorrectedCopy& copy, const CorrectionReport& report,
                          const std::string& poste, const ResultClock& clock = {});

// Results stored before their word count was (NULL word_count, with the dictation text they
// were corrected against): counted with the correction's own counting, so that the teacher reads
// the number the pupil read; each distinct text is counted once, and a count once written is never
// made again. Those stored without their text keep NULL, and the views show their stored total.
// Throws SQLite::Exception.
void fill_result_word_counts(const DatabaseFile& database);

// init_db, then fill_result_word_counts: how the window and velora-cli open the results file.
void open_results_database(const DatabaseFile& database);

} // namespace velora
