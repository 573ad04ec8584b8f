#include "base/dynamic_library.h"
#include "base/paths.h"
#include "cli/commands.h"
#include "cli/teacher_source_cli.h"
#include "correction/result_recording.h"
#include "store/database.h"
#include "teacher/results_source.h"
#include "teacher/student_report.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace velora::cli {

namespace {

// The PDF is drawn by Qt GUI, in a module of its own (cli/report_pdf/) that only this command
// opens: the other commands start without loading Qt.
using WriteReport = bool(const StudentReport&, const char*, std::string&);

int write_report(const Installation& inst, const std::string& student, const std::filesystem::path& target) {
    std::optional<StudentReport> report;
    const DatabaseFile database(inst.paths.db_path);
    // The same source as the teacher area: the room's server when it answers, else this PC.
    const TeacherSource opened = open_teacher_source_for(inst, database);
    try {
        if (!opened.source->is_server()) {
            open_results_database(database);
        }
        report = build_student_report(*opened.source, student);
    } catch (const std::exception& e) {
        return report_results_failure(inst, e);
    }
    if (!report) {
        std::cerr << no_results_for_student(student) << '\n';
        return EXIT_FAILURE_CODE;
    }
    static DynamicLibrary module(ProgramModule{"velora-cli-report.so"});
    WriteReport* write = nullptr;
    if (!module.loaded() || !module.bind(write, "velora_cli_write_report")) {
        std::cerr << "Erreur : " << module.error() << '\n';
        return EXIT_FAILURE_CODE;
    }
    std::string error;
    if (!write(*report, path_to_utf8(target).c_str(), error)) {
        std::cerr << "Erreur : bilan non écrit : " << error << '\n';
        return EXIT_FAILURE_CODE;
    }
    std::cout << nlohmann::json{{"file", path_to_utf8(target)}, {"results", report->results.size()}}.dump() << '\n';
    std::cerr << "Bilan de " << report->name << " écrit : " << path_to_utf8(target) << '\n';
    return EXIT_OK;
}

} // namespace

// The teacher tab's "Bilan PDF" from a script: the same pages.
void add_report_command(CommandRegistry& r) {
    CLI::App* cmd = r.app.add_subcommand("report", "Écrit le bilan PDF d'un élève (résultats, courbe, catégories)");
    auto student = std::make_shared<std::string>();
    auto file = std::make_shared<std::string>();
    cmd->add_option("--pupil", *student, "Prénom de l'élève (sans souci des majuscules ni des accents)")
        ->type_name("NAME")
        ->required();
    cmd->add_option("-o,--output", *file, "Fichier PDF à écrire (remplacé s'il existe)")
        ->type_name("FILE.pdf")
        ->required();
    cmd->callback([&r, student, file] {
        r.action = [&r, student, file] {
            return write_report(load_installation(r.globals), *student,
                                std::filesystem::absolute(path_from_utf8(*file)));
        };
    });
}

} // namespace velora::cli
