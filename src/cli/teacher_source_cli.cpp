/*
 * Opens the teacher's results for terminal commands and words their failures on stderr. A server
 * that does not answer only adds a notice, because the source opened is returned all the same.
 */
#include "cli/teacher_source_cli.h"

#include "store/pg_results_server.h"

#include <iostream>

namespace velora::cli {

TeacherSource open_teacher_source_for(const Installation& inst, const DatabaseFile& database) {
    TeacherSource opened = open_teacher_source(inst.config.results, database);
    if (opened.server_unreachable) {
        std::cerr << SERVER_UNREACHABLE_NOTICE << '\n' << opened.failure << '\n' << opened.diagnostic << '\n';
    }
    return opened;
}

int report_results_failure(const Installation& inst, const std::exception& e) {
    // Works because the exception arrives by reference, which keeps its real type.
    if (const auto* server = dynamic_cast<const ResultsServerError*>(&e)) {
        std::cerr << "Erreur : " << server->what() << '\n' << server->diagnostic() << '\n';
    } else {
        std::cerr << database_failure_line(inst.paths.db_path, e) << '\n';
    }
    return EXIT_FAILURE_CODE;
}

} // namespace velora::cli
