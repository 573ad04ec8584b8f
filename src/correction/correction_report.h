#pragma once

#include "correction/comparison.h"
#include "correction/error_categories.h"
#include "correction/french_dictionary.h"
#include "store/marking_scheme.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velora {

struct ResultMarking;

// How a piece of the pupil's text is shown: as typed, a mistake, a missing word, an extra one, or
// the pupil's own white space between words.
enum class CorrectionTag { equal, mistake, missing, extra, space };

// "equal", "mistake", "missing", "extra" or "space".
std::string_view correction_tag_name(CorrectionTag tag);

// The longest pupil's text the correction takes, in UTF-8 bytes (about 10,000 words): past it the
// alignment's time and memory grow beyond what a class's PC can give (a 5 MB paste took seconds
// and gigabytes). Dictation files have their own limit, MAX_DICTATION_BYTES.
inline constexpr std::size_t MAX_STUDENT_TEXT_BYTES = std::size_t{64} * 1024;

// Why a longer text is not corrected, as the pupil reads it.
inline constexpr std::string_view STUDENT_TEXT_TOO_LONG =
    "Texte trop long pour être corrigé (plus de 64 Kio, environ 10 000 mots) : raccourcis-le.";

struct CorrectionOptions {
    MarkingScheme marking_scheme = DEFAULT_MARKING_SCHEME;
    // The reading voice's language code: homophones are words this voice says alike.
    std::string lang_code = "fr";
    std::filesystem::path dictionary_path = default_french_dictionary_path();
    // Where the dictionary's compiled readings are kept (the data root's cache folder); empty:
    // none, the dictionary itself is loaded.
    std::filesystem::path cache_dir;
};

// One counted error with its weight under the marking scheme.
struct ReportedError {
    ErrorCategory category = ErrorCategory::usage;
    std::string ref;   // "" for a token added
    std::string typed; // "" for a token left out
    double points = 1.0;
    int ref_index = -1;
    int stu_index = -1;
};

struct CategoryTally {
    ErrorCategory category = ErrorCategory::usage;
    int errors = 0;
    double points = 0.0;
};

// A stretch of the pupil's text as typed (words whole, the pupil's spacing), or of the dictation
// for a missing piece. Every piece but the missing ones, in order, gives back the pupil's text.
// Its tag: equal (typed as in the dictation), mistake (typed otherwise: `correction` holds the
// dictation's form), missing (left out: `text` holds the dictation's words, to be shown
// inserted), extra (typed but not in the dictation, to be shown struck through) or space (the
// pupil's own white space between words, line breaks included).
struct TextPiece {
    CorrectionTag tag = CorrectionTag::equal;
    std::string text;
    std::string correction;
    // Missing pieces only: whether a space must be shown before or after the inserted words so
    // that they do not run into the pupil's.
    bool space_before = false;
    bool space_after = false;
    std::vector<int> errors; // indices into CorrectionReport::errors
    bool gap = false;        // a gap's answer in a dictation with gaps (shown apart when right)
};

// Everything the correction of one copy shows and stores.
struct CorrectionReport {
    // The comparison (its mistakes, total_words and standard score are what is stored).
    ComparisonResult comparison;
    MarkingScheme marking_scheme = DEFAULT_MARKING_SCHEME;
    std::vector<ReportedError> errors;      // text order; as many as comparison.mistakes
    double points = 0.0;                    // the weighted sum of errors
    int score = 100;                        // the comparison's formula on `points`
    int word_count = 0;                     // the dictation's words (count_words) ...
    int mark_count = 0;                     // ... and its punctuation marks, counted apart
    std::vector<CategoryTally> by_category; // categories with errors, most errors first
    std::vector<TextPiece> pieces;          // the pupil's text, annotated
    std::string count_line;                 // "2 erreurs sur 30 mots et 6 signes de ponctuation"
    std::string category_line;              // "Accents : 2 · Accords : 1"
    std::string encouragement;              // "Bravo !" and the like, by score band
    // Why the copy was not corrected, in French for the pupil (STUDENT_TEXT_TOO_LONG); empty when
    // it was. A refused report holds nothing else, and save_correction refuses to store it.
    std::string refusal;
};

// The correction of a copy: `reference` is the dictation text as loaded, `student` the pupil's
// text as prepare_student_text gives it; both are compared as compare_for_correction does, each
// group of accepted spellings of the reference ("{clé|clef}") counting right in any of them. The
// pieces are cut from the pupil's text in its compared form (NFC, typographic apostrophes), which
// looks the same as what was typed. Never fails: without the dictionary the categories are the
// letter-based ones, and a pupil's text longer than MAX_STUDENT_TEXT_BYTES gives a report whose
// `refusal` says so.
CorrectionReport correct_dictation(std::string_view reference, std::string_view student,
                                   const CorrectionOptions& options = {});

// The same with the language data given (tests give a damaged dictionary or none).
CorrectionReport correct_dictation(std::string_view reference, std::string_view student, MarkingScheme marking_scheme,
                                   const LanguageData& data);

// Makes ready what the correction of a copy of this dictation reads, so that it need not wait:
// the dictionary's readings (compiled into options.cache_dir on the first use of a dictionary) and
// the sounds of the dictation's words with the voice of options.lang_code. Takes tens of
// milliseconds the first time, to run on a worker when a dictation is chosen; never fails.
void prepare_correction(std::string_view reference, const CorrectionOptions& options);

// Fills the report's by_category and category_line from its errors.
void tally_by_category(CorrectionReport& report);

// What is stored with the result of a correction: its scheme's id and its errors, in text order.
ResultMarking result_marking(const CorrectionReport& report);

// The encouraging line for a score: "Bravo !" from 90, "Très bien !" from 75 to 89,
// "Continue, tu progresses !" below 75.
std::string_view encouragement_for(int score);

} // namespace velora
