/*
 * Serialises a correction's errors, with their weights passed through points_json, and loads typed
 * text ready for correction.
 */
#include "cli/correction_json.h"

#include "base/paths.h"
#include "correction/comparison.h"
#include "text/text_file.h"

#include <string_view>

namespace velora::cli {

nlohmann::ordered_json points_json(double points) {
    // The round trip through an integer tells whole weights apart: 2.0 comes back equal and is
    // stored as 2, while 0.5 becomes 0 and stays a double.
    if (points == static_cast<double>(static_cast<long long>(points))) {
        return static_cast<long long>(points);
    }
    return points;
}

nlohmann::ordered_json errors_json(const CorrectionReport& report) {
    // Starting from array() makes a report without errors give [] instead of null.
    nlohmann::ordered_json errors = nlohmann::ordered_json::array();
    for (const ReportedError& e : report.errors) {
        nlohmann::ordered_json error;
        error["category"] = category_id(e.category);
        error["ref"] = e.ref;
        error["typed"] = e.typed;
        error["points"] = points_json(e.points);
        errors.push_back(std::move(error));
    }
    return errors;
}

std::string read_student_text_file(const std::string& file) {
    std::string text = read_utf8_text_file(path_from_utf8(file));
    // The pupil never typed it.
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    if (text.starts_with(BOM)) {
        text.erase(0, BOM.size());
    }
    return prepare_student_text(text);
}

} // namespace velora::cli
