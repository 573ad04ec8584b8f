/*
 * Marks a gap dictation one gap at a time and builds the report from the results. Each expected
 * and typed answer is normalised and compared; where they differ, the categoriser's verdict
 * decides the kind of error and so its points. Meanwhile a position moves through the dictation
 * text, so that the pieces alternate the text between gaps with the answers. Scores, tallies and
 * the summary line come after the loop, since they need the errors and points it has gathered.
 */
#include "correction/gap_correction.h"

#include "correction/error_points.h"

namespace velora {

namespace {

std::string counted(int n, const char* singular, const char* plural) {
    return std::to_string(n) + " " + (n >= 2 ? plural : singular); // French: 0 and 1 take the singular
}

// The kind of error of a wrong answer: the first error the categoriser finds between the right
// spelling and the pupil's, each as a text of its own. None when they differ only in spacing.
std::optional<ErrorCategory> answer_error(const std::string& answer, const std::string& given,
                                          const LanguageData& data) {
    // Settled without a comparison: an unfilled gap is an omission whatever word it asked for.
    if (given.empty()) {
        return ErrorCategory::omission;
    }
    const ComparisonResult comparison = compare_texts(answer, given);
    // No category means right to the caller, even though the two strings are not identical.
    if (comparison.mistakes == 0) {
        return std::nullopt;
    }
    // Only the first error sets the category, so an answer with two faults is charged once. When
    // mistakes were counted but no error is listed, usage stands in, because returning nothing
    // would mark the answer right.
    const ErrorAnalysis analysis = analyse_errors(comparison, answer, given, data);
    return analysis.errors.empty() ? ErrorCategory::usage : analysis.errors.front().category;
}

// An empty equal piece is dropped, so a gap at the very start or two adjacent gaps leave no blank
// piece between them. `error` is an index into the report's errors; -1 attaches none.
void add_piece(std::vector<TextPiece>& pieces, CorrectionTag tag, std::string text, std::string correction = {},
               int error = -1, bool gap = false) {
    if (text.empty() && tag == CorrectionTag::equal) {
        return;
    }
    TextPiece piece;
    piece.tag = tag;
    piece.gap = gap;
    piece.text = std::move(text);
    piece.correction = std::move(correction);
    if (error >= 0) {
        piece.errors.push_back(error);
    }
    pieces.push_back(std::move(piece));
}

} // namespace

GapCorrection correct_gaps(const GapDictation& dictation, const std::vector<std::string>& answers,
                           MarkingScheme marking_scheme, const LanguageData& data) {
    GapCorrection out;
    CorrectionReport& report = out.report;
    report.marking_scheme = marking_scheme;
    const int count = static_cast<int>(dictation.gaps.size());
    std::size_t from = 0;
    for (int i = 0; i < count; ++i) {
        const DictationGap& gap = dictation.gaps[static_cast<std::size_t>(i)];
        GapOutcome outcome;
        outcome.answer = prepare_for_comparison(gap.answer);
        // Fewer answers than gaps is accepted: the gaps without one count as empty. Extra answers
        // are ignored.
        const std::string typed = i < static_cast<int>(answers.size()) ? answers[static_cast<std::size_t>(i)] : "";
        outcome.given = prepare_for_comparison(prepare_student_text(typed));
        const std::optional<ErrorCategory> category =
            outcome.given == outcome.answer ? std::nullopt : answer_error(outcome.answer, outcome.given, data);
        outcome.right = !category.has_value();
        // Gaps must come in text order without overlapping, because the unsigned length gap.begin
        // - from would wrap otherwise. With gaps at 3-6 and 10-14 in a text of 20, the text pieces
        // cover 0-3, 6-10 and 14-20.
        add_piece(report.pieces, CorrectionTag::equal, dictation.text.substr(from, gap.begin - from));
        if (outcome.right) {
            add_piece(report.pieces, CorrectionTag::equal, outcome.given, {}, -1, true);
        } else {
            const double points = error_points(*category, marking_scheme);
            // Taken before the push, so it is the index the new error is about to get: with two
            // errors already stored, 2.
            outcome.error = static_cast<int>(report.errors.size());
            report.errors.push_back({*category, outcome.answer, outcome.given, points, i, -1});
            report.points += points;
            if (outcome.given.empty()) {
                add_piece(report.pieces, CorrectionTag::missing, outcome.answer, {}, outcome.error, true);
            } else {
                add_piece(report.pieces, CorrectionTag::mistake, outcome.given, outcome.answer, outcome.error, true);
            }
        }
        from = gap.end;
        out.gaps.push_back(std::move(outcome));
    }
    // substr throws when it starts past the end, hence the min. When the last gap closes the text,
    // the remainder is empty and add_piece drops it.
    add_piece(report.pieces, CorrectionTag::equal, dictation.text.substr(std::min(from, dictation.text.size())));

    report.comparison.total_words = count;
    report.comparison.mistakes = static_cast<int>(report.errors.size());
    report.comparison.score = score_from_counts(report.comparison.mistakes, count);
    // Unlike comparison.score, which counts wrong gaps alike, this score uses their weighted
    // points.
    report.score = score_from_points(report.points, count);
    report.word_count = count;
    tally_by_category(report);
    // One wrong answer in eight gaps gives "1 erreur sur 8 mots à écrire".
    report.count_line = counted(report.comparison.mistakes, "erreur", "erreurs") + " sur " +
                        counted(count, "mot à écrire", "mots à écrire");
    report.encouragement = std::string(encouragement_for(report.score));
    return out;
}

GapCorrection correct_gaps(const GapDictation& dictation, const std::vector<std::string>& answers,
                           const CorrectionOptions& options) {
    return correct_gaps(dictation, answers, options.marking_scheme,
                        french_language_data(options.dictionary_path, options.lang_code, options.cache_dir));
}

} // namespace velora
