#include "correction/shown_correction.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace velora {

namespace {

// Bumped when the stored form changes; a form this version does not know is not read.
constexpr int SHOWN_CORRECTION_FORM = 1;

// A piece stores its tag as its place here: fixed, whatever the enum becomes.
constexpr std::array<CorrectionTag, 5> TAGS = {CorrectionTag::equal, CorrectionTag::mistake, CorrectionTag::missing,
                                               CorrectionTag::extra, CorrectionTag::space};

int stored_tag(CorrectionTag tag) {
    return static_cast<int>(std::find(TAGS.begin(), TAGS.end(), tag) - TAGS.begin());
}

// A piece's flags.
constexpr int SPACE_BEFORE = 1;
constexpr int SPACE_AFTER = 2;
constexpr int GAP = 4;

// A category id a later version added reads as the most general one.
ErrorCategory category_of(std::string_view id) {
    for (const ErrorCategory category : ALL_ERROR_CATEGORIES) {
        if (category_id(category) == id) {
            return category;
        }
    }
    return ErrorCategory::usage;
}

} // namespace

std::string shown_correction_json(const CorrectionReport& report) {
    // Each piece as a short array, [tag, text, correction, flags, errors], read back in that
    // order: a 600-word copy has some 300 pieces, so names repeated in each would double the text.
    nlohmann::json pieces = nlohmann::json::array();
    for (const TextPiece& piece : report.pieces) {
        const int flags =
            (piece.space_before ? SPACE_BEFORE : 0) | (piece.space_after ? SPACE_AFTER : 0) | (piece.gap ? GAP : 0);
        pieces.push_back(nlohmann::json::array(
            {stored_tag(piece.tag), piece.text, piece.correction, flags, nlohmann::json(piece.errors)}));
    }
    const nlohmann::json shown = {
        {"form", SHOWN_CORRECTION_FORM},         {"score", report.score},           {"points", report.points},
        {"word_count", report.word_count},       {"mark_count", report.mark_count}, {"count_line", report.count_line},
        {"encouragement", report.encouragement}, {"pieces", std::move(pieces)}};
    // A pupil's text is UTF-8 once prepared; a stray byte is shown as U+FFFD rather than lost.
    return shown.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<CorrectionReport> shown_correction_report(std::string_view json, const ResultRow& row,
                                                        const std::optional<std::string>& marking_scheme,
                                                        const std::vector<ResultError>& errors) {
    const nlohmann::json shown = nlohmann::json::parse(json, nullptr, false);
    if (!shown.is_object() || shown.value("form", 0) != SHOWN_CORRECTION_FORM || !shown.contains("pieces") ||
        !shown["pieces"].is_array()) {
        return std::nullopt;
    }
    try {
        CorrectionReport report;
        report.marking_scheme = marking_scheme
                                    ? marking_scheme_from_id(*marking_scheme).value_or(DEFAULT_MARKING_SCHEME)
                                    : DEFAULT_MARKING_SCHEME;
        for (const ResultError& e : errors) {
            report.errors.push_back({category_of(e.category), e.ref, e.typed, e.points, -1, -1});
        }
        report.comparison.mistakes = static_cast<int>(row.mistakes.value_or(static_cast<std::int64_t>(errors.size())));
        report.comparison.total_words = static_cast<int>(row.total_words.value_or(0));
        report.comparison.score = static_cast<int>(row.score.value_or(0));
        report.score = shown.at("score").get<int>();
        report.points = shown.at("points").get<double>();
        report.word_count = shown.at("word_count").get<int>();
        report.mark_count = shown.at("mark_count").get<int>();
        report.count_line = shown.at("count_line").get<std::string>();
        report.encouragement = shown.at("encouragement").get<std::string>();
        for (const nlohmann::json& p : shown["pieces"]) {
            const int tag = p.at(0).get<int>();
            if (tag < 0 || static_cast<std::size_t>(tag) >= TAGS.size()) {
                return std::nullopt;
            }
            TextPiece piece;
            piece.tag = TAGS[static_cast<std::size_t>(tag)];
            piece.text = p.at(1).get<std::string>();
            piece.correction = p.at(2).get<std::string>();
            const int flags = p.at(3).get<int>();
            piece.space_before = (flags & SPACE_BEFORE) != 0;
            piece.space_after = (flags & SPACE_AFTER) != 0;
            piece.gap = (flags & GAP) != 0;
            piece.errors = p.at(4).get<std::vector<int>>();
            for (const int e : piece.errors) {
                if (e < 0 || static_cast<std::size_t>(e) >= report.errors.size()) {
                    return std::nullopt; // errors deleted by hand: the pieces would point nowhere
                }
            }
            report.pieces.push_back(std::move(piece));
        }
        tally_by_category(report);
        return report;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt; // a field missing or of another type
    }
}

} // namespace velora
