#include "cli/commands.h"
#include "cli/teacher_source_cli.h"
#include "correction/result_recording.h"
#include "store/database.h"
#include "teacher/pdf/student_report_pdf.h"
#include "teacher/results_source.h"
#include "teacher/student_report.h"

#include <QGuiApplication>
#include <nlohmann/json.hpp>

#include <iostream>

namespace velora::cli {

namespace {

// Qt draws the PDF's text with its fonts, which need an application object; no window is shown.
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int argc = 1;
    char name[] = "velora-cli";
    char* argv[] = {name, nullptr};
    const QGuiApplication app(argc, argv);
    try {
        write_student_report_pdf(*report, target);
    } catch (const ReportWriteError& e) {
        std::cerr << "Erreur : bilan non écrit : " << e.what() << '\n';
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
