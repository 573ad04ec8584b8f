#pragma once

#include "store/database.h"
#include "store/pg_results_server.h"

#include <cstddef>
#include <string>
#include <vector>

namespace velora {

// The results of this PC that the results server has not committed yet (the `outbox` table).
// save_result puts every new result there, in the transaction that stores it.

// The oldest `limit` waiting results of a local id above `after_id`, oldest first, with their
// errors, as they travel to the server: row.id is the local id; a result of an older version
// without `poste` gets `default_poste`. Read in one transaction. Throws SQLite::Exception.
std::vector<ServerResult> pending_results(const DatabaseFile& database, std::size_t limit,
                                          const std::string& default_poste, long long after_id = 0);

// How many results wait, those in conflict included. Throws SQLite::Exception.
std::size_t pending_result_count(const DatabaseFile& database);

// Marks these waiting results as in conflict with the server (it holds another result under their
// uid), at `when` (UTC text); returns the ids that were not marked yet. They keep waiting.
// Throws SQLite::Exception.
std::vector<long long> mark_in_conflict(const DatabaseFile& database, const std::vector<long long>& result_ids,
                                        const std::string& when);

// How many waiting results are in conflict with the server. Throws SQLite::Exception.
std::size_t conflicting_result_count(const DatabaseFile& database);

// What the teacher area shows while some are: "1 résultat en conflit avec le serveur",
// "2 résultats en conflit avec le serveur"; "" for none.
std::string conflict_notice(std::size_t count);

// Takes these results out of the outbox, once the server has committed them. Throws
// SQLite::Exception, and then none is taken out (they are sent again later, which is harmless).
void remove_from_outbox(const DatabaseFile& database, const std::vector<long long>& result_ids);

} // namespace velora
