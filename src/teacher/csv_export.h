#pragma once

#include "store/results_store.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velora {

// The export file could not be written; what() describes why, in French. The chosen file is then
// as it was before, and no temporary file is left.
class CsvExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One CSV field: between double quotes (inner ones doubled) when it holds ";", '"', CR or LF.
std::string csv_field(std::string_view value);

// A stored ISO 8601 date and time as "YYYY-MM-DD HH:MM:SS" with its own clock fields (no zone
// conversion, no fraction); nullopt when it does not read as a date and time.
std::optional<std::string> csv_date(std::string_view stored);

// The whole export: byte-order mark, header, one record per row in the given order, CR LF ends.
std::string results_csv(const std::vector<ResultRow>& rows);

// Writes results_csv(rows) to `target` through a temporary file in the same folder that is
// renamed over it at the end. Throws CsvExportError.
void export_results_csv(const std::filesystem::path& target, const std::vector<ResultRow>& rows);

} // namespace velora
