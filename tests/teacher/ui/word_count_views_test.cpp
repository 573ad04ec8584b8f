// A result says "N erreurs sur M mots" in the pupil's correction; the teacher's table, the
// listing of velora-cli, the CSV export and the Bilan give the same M, never the comparison's
// token count (which stays the score's denominator).
#include "correction/correction_report.h"
#include "correction/result_recording.h"
#include "store/database.h"
#include "store/results_store.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/ui/qtest_main.h"
#include "support/ui/teacher_fixture.h"
#include "teacher/csv_export.h"
#include "teacher/results_source.h"
#include "teacher/student_report.h"

#include <QTableView>
#include <QtTest>

#include <nlohmann/json.hpp>

#include <sstream>

using namespace velora;

namespace {

namespace fs = std::filesystem;

// One correction to save. Each student appears once in COPIES, because the test expects exactly
// one result in each Bilan.
struct Copy {
    const char* student;
    const char* dictation; // as loaded
    const char* typed;
};

// Dictations whose apostrophes, hyphens and marks make more tokens than words.
const Copy COPIES[] = {
    {"Léa", "Le chat dort sur le tapis.", "Le chat dors sur le tapis"},
    {"Tom", "Aujourd’hui, il va à l’école : peut-être en retard !", "Aujourdhui il va a lécole peut être en retard"},
    {"Zoé", "J’ai un chat.", "Jai un chat."},
};

// Called both to save a copy and to check it. The expected figures come from the correction
// itself, so the test proves that the views agree with it, not that its count is right.
CorrectionReport report_of(const Copy& c) {
    return correct_dictation(c.dictation, c.typed);
}

// The field `column` (from 0) of each record of a CSV export, heading left out.
std::vector<std::string> csv_column(const std::string& csv, std::size_t column) {
    std::vector<std::string> values;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        // Skips one separator per column: for column 1 of "a;b;c", start moves from 0 to 2 and the
        // field is "b". Quotes are not interpreted, so the fields must hold no ';' or line break,
        // and each record must have the column asked for.
        std::size_t start = 0;
        for (std::size_t i = 0; i < column; ++i) {
            start = line.find(';', start) + 1;
        }
        // For the last field no ';' is found, and substr stops at the end of the line.
        values.push_back(line.substr(start, line.find(';', start) - start));
    }
    return values;
}

class WordCountViewsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void every_view_gives_the_words_of_the_pupils_header() {
        std::vector<long long> ids;
        test::TeacherFixture f([&](const AppPaths& paths) {
            // The tables must exist before the first correction is saved.
            init_db(paths.db_path);
            for (const Copy& c : COPIES) {
                // The typed text comes before the dictation here, the reverse of their order in
                // Copy.
                ids.push_back(save_correction(paths.db_path, {c.student, "CM1", "D", c.typed, c.dictation},
                                              report_of(c), "PC-01"));
            }
        });
        QVERIFY(test::log_in_teacher(f));
        QAbstractItemModel* table = f.find<QTableView>("results_tree")->model();
        QCOMPARE(table->rowCount(), int(std::size(COPIES)));

        const test::TempDir out;
        const fs::path config = test::write_test_config(out.path());
        const DatabaseFile& db = f.paths().db_path;
        // The command line gets the fixture's root, so it reads the same results as the teacher's
        // window.
        const test::ProgramRun listing =
            test::run_cli({"--root", f.root().string(), "--config", config.string(), "results"});
        QCOMPARE(listing.code, 0);
        const test::ProgramRun json =
            test::run_cli({"--root", f.root().string(), "--config", config.string(), "results", "--json"});
        QCOMPARE(json.code, 0);
        const nlohmann::json listed = nlohmann::json::parse(json.out);
        std::istringstream lines(listing.out);
        const fs::path csv = out / "résultats.csv";
        QCOMPARE(export_results_csv(csv, db), std::size(COPIES));
        // Columns count from 0, so this is the seventh field.
        const std::vector<std::string> csv_words = csv_column(test::read_file(csv), 6);
        const std::shared_ptr<const ResultsSource> local = local_results_source(db, "PC-01");

        // Newest first everywhere.
        for (std::size_t row = 0; row < std::size(COPIES); ++row) {
            // Copies were saved in list order, so row 0 is the last one: index 3 - 1 - 0 = 2, Zoé.
            const Copy& c = COPIES[std::size(COPIES) - 1 - row];
            const CorrectionReport report = report_of(c);
            const std::string words = std::to_string(report.word_count);
            const std::string errors = std::to_string(report.comparison.mistakes) + "/" + words;
            // The space before the number keeps 6 from matching 16, and "mot" fits both singular
            // and plural.
            QVERIFY2(report.count_line.find(" sur " + words + " mot") != std::string::npos, report.count_line.c_str());
            QVERIFY2(report.word_count != report.comparison.total_words, c.dictation); // else nothing is shown

            QCOMPARE(table->index(int(row), 6).data().toString(), QString::fromStdString(errors));
            // One line is read per turn, so the listing must have no heading and must follow the
            // table's order.
            std::string line;
            QVERIFY(std::getline(lines, line));
            // The tab makes the whole last field match: "1/6" cannot pass for "11/6".
            QVERIFY2(line.ends_with("\t" + errors), line.c_str());
            QCOMPARE(listed[row]["word_count"].get<int>(), report.word_count);
            QCOMPARE(listed[row]["total_words"].get<int>(), report.comparison.total_words); // as it always was
            QCOMPARE(csv_words[row], words);
            const std::optional<StudentReport> bilan = build_student_report(*local, c.student);
            QVERIFY(bilan && bilan->results.size() == 1);
            // Compared as an optional, so a result without a word count fails instead of being
            // read.
            QCOMPARE(bilan->results[0].word_count, std::optional<std::int64_t>(report.word_count));
        }
    }
};

} // namespace

// Kept in this file because the class is in an unnamed namespace and cannot be named from another
// one.
VELORA_QTEST_MAIN(WordCountViewsTest)
#include "word_count_views_test.moc"
