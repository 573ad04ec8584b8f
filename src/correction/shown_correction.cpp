#include "correction/shown_correction.h"

#include <nlohmann/json.hpp>

#include <array>

namespace velora {

namespace {

// Bumped when the stored form changes; a form this version does not know is not read.
constexpr int SHOWN_CORRECTION_FORM = 1;

constexpr std::array<CorrectionTag, 5> TAGS = {CorrectionTag::equal, CorrectionTag::mistake, CorrectionTag::missing,
                                               CorrectionTag::extra, CorrectionTag::space};

std::optional<CorrectionTag> tag_named(std::string_view name) {
    for (const CorrectionTag tag : TAGS) {
        if (correction_tag_name(tag) == name) {
            return tag;
        }
    }
    return std::nullopt;
}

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
    nlohmann::json pieces = nlohmann::json::array();
    for (const TextPiece& piece : report.pieces) {
        nlohmann::json p = {{"tag", correction_tag_name(piece.tag)}, {"text", piece.text}};
        if (!piece.correction.empty()) {
            p["correction"] = piece.correction;
        }
        if (piece.space_before) {
            p["space_before"] = true;
        }
        if (piece.space_after) {
            p["space_after"] = true;
        }
        if (!piece.errors.empty()) {
            p["errors"] = piece.errors;
        }
        if (piece.gap) {
            p["gap"] = true;
        }
        pieces.push_back(std::move(p));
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
            TextPiece piece;
            const std::optional<CorrectionTag> tag = tag_named(p.at("tag").get<std::string>());
            if (!tag) {
                return std::nullopt;
            }
            piece.tag = *tag;
            piece.text = p.at("text").get<std::string>();
            piece.correction = p.value("correction", std::string());
            piece.space_before = p.value("space_before", false);
            piece.space_after = p.value("space_after", false);
            piece.gap = p.value("gap", false);
            if (p.contains("errors")) {
                piece.errors = p["errors"].get<std::vector<int>>();
            }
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
