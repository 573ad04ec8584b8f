#pragma once

#include "store/result_query.h"
#include "store/results_store.h"

#include <filesystem>
#include <functional>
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

// One CSV field: between double quotes (inner ones doubled) when it holds ";", '"', CR or LF; a
// leading apostrophe when it starts with "=", "+", "-", "@", a tab or CR, so that a spreadsheet
// shows it as text instead of running it as a formula.
std::string csv_field(std::string_view value);

// A stored ISO 8601 date and time as "YYYY-MM-DD HH:MM:SS" with its own clock fields (no zone
// conversion, no fraction); nullopt when it does not read as a date and time.
std::optional<std::string> csv_date(std::string_view stored);

// The whole export: byte-order mark, the header "ID;Élève;Classe;Dictée;Date;Score;MotsTotaux;Erreurs;
// Texte de l'Élève;Mode;Essai;Score1erEssai" (the first try's score of a second try, while it is
// stored), one record per row in the given order, CR LF ends. MotsTotaux is the dictation's words,
// as the pupil's correction counted them (shown_word_count: a result stored without its word
// count gives its stored total).
std::string results_csv(const std::vector<ResultRow>& rows);

// Where an export reads its results: it hands each one, in file order, to the function it is
// given, and throws when it cannot read them (a database query). Only the row and the dictation
// text are written.
using ResultRowSource = std::function<void(const std::function<void(const ResultDetail&)>&)>;

// Writes results_csv of the rows `source` yields to `target` as they arrive, through a temporary
// file in the same folder that is renamed over it at the end; the temporary file is only created
// once the first megabyte is ready, so a source that fails early leaves no file at all. Returns
// the number of rows written. Throws CsvExportError when the file cannot be written and whatever
// `source` throws; either way `target` is as it was and no temporary file is left.
std::size_t export_results_csv(const std::filesystem::path& target, const ResultRowSource& source);

// The same, with rows already in memory.
void export_results_csv(const std::filesystem::path& target, const std::vector<ResultRow>& rows);

// Every stored result (query_results' order), read from the database as the file is written.
// Throws CsvExportError, or the database's exception when it cannot be read.
std::size_t export_results_csv(const std::filesystem::path& target, const DatabaseFile& database);

// The error detail export: the heading "ID;Date;Élève;Classe;Dictée;Barème;Ordre;Catégorie;
// Attendu;Écrit;Points", then one record per stored error (for_each_result_error's order; ID is
// the result's, as in the results export), with the conventions of the results export. The
// order is counted from 1, the points written as a French decimal ("0,5"). Records are written as the database yields
// them, through a temporary file renamed over `target` at the end. Returns the number of errors written. Throws
// CsvExportError when the file cannot be written, and the database's exception when it cannot
// be read; either way `target` is as it was.
std::size_t export_error_details_csv(const std::filesystem::path& target, const DatabaseFile& database);

// Where the error detail export reads its errors (the results server's, for instance), in that
// export's order.
using ResultErrorSource = std::function<void(const std::function<void(const ResultErrorRow&)>&)>;
// The same from another source; its failures are thrown as they come.
std::size_t export_error_details_csv(const std::filesystem::path& target, const ResultErrorSource& source);

} // namespace velora
