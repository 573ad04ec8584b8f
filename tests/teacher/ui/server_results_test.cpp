// The teacher area of one PC of a computer room: the results server's rows, every PC's, with
// their poste; this PC's alone, with a notice, when the server cannot be used.
#include "base/ui/qt_text.h"
#include "base/ui/theme.h"
#include "store/database.h"
#include "store/results_sender.h"
#include "store/results_store.h"
#include "support/postgres_server.h"
#include "support/ui/qtest_main.h"
#include "support/ui/teacher_fixture.h"
#include "teacher/result_views.h"
#include "teacher/results_source.h"
#include "teacher/ui/progress_view.h"
#include "teacher/ui/results_panel.h"
#include "teacher/ui/results_table.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

using namespace velora;
using namespace std::chrono_literals;

namespace {

std::string results_table(const std::string& uri, const std::string& poste) {
    return "[results]\nserver = \"" + uri + "\"\nposte = \"" + poste + "\"\n";
}

// One PC's results, sent to the server.
void results_of_a_pc(const std::string& uri, const std::string& poste, const std::vector<std::string>& students,
                     const std::string& dictation = "Le loup") {
    test::TempDir dir;
    const DatabaseFile db(dir / "Velora_Q.db");
    init_db(db);
    for (const std::string& s : students) {
        save_result(db, s, "CM1", dictation, 80, 10, 2, "texte de " + s, {}, {}, poste);
    }
    if (sync_outbox(db, PgResultsServer({uri, {}, RESULTS_SERVER_TIMEOUT}), poste).failed) {
        qFatal("results not sent");
    }
}

QTableView* table(QWidget& app) {
    return test::find<QTableView>(app, "results_tree");
}

ResultsPanel& panel(QWidget& app) {
    return *test::find<ResultsPanel>(app, "results_panel");
}

// Runs posted calls until every read of the server has come back.
bool answered(QWidget& app) {
    return test::TabContext::wait_until([&] { return panel(app).requests().running() == 0; });
}

QStringList column(QWidget& app, int c) {
    QStringList cells;
    const QAbstractItemModel* model = table(app)->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        cells << model->index(r, c).data().toString();
    }
    return cells;
}

// Ticks of a 20 ms timer that came while `waiting` held: the window answered during the wait.
class Ticker {
public:
    explicit Ticker(std::function<bool()> waiting) : waiting_(std::move(waiting)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { ticks_ += waiting_() ? 1 : 0; });
        timer_.start();
    }
    int ticks_while_waiting() const { return ticks_; }

private:
    std::function<bool()> waiting_;
    QTimer timer_;
    int ticks_ = 0;
};

// A paused server answers again when the test ends, however it ends.
struct Resumed {
    test::PostgresServer& pg;
    ~Resumed() { pg.resume(); }
};

enum class Action { filter, sort, select, progress, report, export_csv };

} // namespace

Q_DECLARE_METATYPE(Action)

class ServerResultsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_teacher_sees_every_pcs_results_with_their_poste() {
        test::PostgresServer& pg = test::shared_postgres_server();
        const std::string uri = pg.uri(pg.create_database(), test::PostgresServer::ADMIN_USER, pg.admin_password());
        results_of_a_pc(uri, "PC-A", {"Léa", "Tom"});
        results_of_a_pc(uri, "PC-B", {"Zoé"});
        // This PC's own result waits here (sent by its sender at start).
        test::TeacherFixture f(
            [](const AppPaths& paths) {
                init_db(paths.db_path);
                save_result(paths.db_path, "Hugo", "CE2", "Automne", 60, 10, 4, "h", {}, {}, "PC-C");
            },
            results_table(uri, "PC-C"));
        TeacherTab& app = f.tab();
        QVERIFY(test::log_in_teacher(f));
        QVERIFY(test::TabContext::wait_until([&] { return table(app)->model()->rowCount() >= 3; }));
        // The sender may not have sent Hugo's yet when the table was read: reloading shows it.
        QVERIFY(test::TabContext::wait_until([&] {
            if (table(app)->model()->rowCount() < 4) {
                test::find<QPushButton>(app, "reload_btn")->click();
            }
            return table(app)->model()->rowCount() == 4;
        }));
        QCOMPARE(table(app)->model()->columnCount(), static_cast<int>(RESULT_COLUMN_COUNT) + 1);
        QCOMPARE(table(app)->model()->headerData(POSTE_COLUMN, Qt::Horizontal).toString(), QStringLiteral("Poste"));
        QCOMPARE(column(app, 1), (QStringList{QStringLiteral("Hugo"), QStringLiteral("Zoé"), QStringLiteral("Tom"),
                                              QStringLiteral("Léa")}));
        QCOMPARE(column(app, POSTE_COLUMN), (QStringList{QStringLiteral("PC-C"), QStringLiteral("PC-B"),
                                                         QStringLiteral("PC-A"), QStringLiteral("PC-A")}));
        QVERIFY(test::find<QLabel>(app, "server_notice")->isHidden());

        // The Poste filter offers every PC.
        auto* poste_filter = test::find<QComboBox>(app, "poste_filter");
        QVERIFY(!poste_filter->isHidden());
        QCOMPARE(poste_filter->count(), 4);
        // With it the filter bar still fits the window: no menu drawn over its neighbour.
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        QCoreApplication::processEvents(); // the layouts' pending requests
        const QList<QWidget*> bar = {test::find<QWidget>(panel(app), "class_filter"),
                                     test::find<QWidget>(panel(app), "dictation_filter"),
                                     poste_filter,
                                     test::find<QWidget>(panel(app), "pupil_filter"),
                                     test::find<QWidget>(panel(app), "from_filter"),
                                     test::find<QWidget>(panel(app), "to_filter"),
                                     test::find<QWidget>(panel(app), "score_filter"),
                                     test::find<QWidget>(panel(app), "clear_filters_btn")};
        const QString fault = test::layout_fault(*test::find<QWidget>(panel(app), "results_filter_bar"), bar);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY(bar.back()->width() >= bar.back()->sizeHint().width());
        poste_filter->setCurrentIndex(poste_filter->findData(QStringLiteral("PC-A")));
        Q_EMIT poste_filter->activated(poste_filter->currentIndex());
        QVERIFY(answered(app));
        QCOMPARE(column(app, 1), (QStringList{QStringLiteral("Tom"), QStringLiteral("Léa")}));
        QCOMPARE(f.last_status().message, QStringLiteral("Affichage de 2/4 résultats."));

        // Sorting by the Poste heading.
        poste_filter->setCurrentIndex(0);
        Q_EMIT poste_filter->activated(0);
        table(app)->horizontalHeader()->setSortIndicator(POSTE_COLUMN, Qt::AscendingOrder);
        QVERIFY(answered(app));
        QCOMPARE(column(app, POSTE_COLUMN), (QStringList{QStringLiteral("PC-A"), QStringLiteral("PC-A"),
                                                         QStringLiteral("PC-B"), QStringLiteral("PC-C")}));

        // A row's detail comes from the server; the server's results are not deleted from here.
        table(app)->selectRow(2);
        QVERIFY(answered(app));
        QVERIFY(test::find<QTextEdit>(app, "detail_text")->toPlainText().contains(QStringLiteral("texte de Zoé")));
        QVERIFY(!test::find<QPushButton>(app, "delete_btn")->isEnabled());

        // The CSV export writes the server's rows.
        const std::filesystem::path csv = f.root() / "salle.csv";
        f.dialogs().save_answers.push_back(qs(path_to_utf8(csv)));
        test::find<QPushButton>(app, "export_btn")->click();
        QVERIFY(answered(app));
        const std::string written = test::read_file(csv);
        for (const char* name : {"Hugo", "Zoé", "Tom", "Léa"}) {
            QVERIFY2(written.find(name) != std::string::npos, name);
        }

        // The server stops while the teacher works: the next query shows this PC's results.
        pg.kill_hard();
        auto* student = test::find<QLineEdit>(app, "pupil_filter");
        student->setText(QStringLiteral("hu"));
        Q_EMIT student->returnPressed();
        QVERIFY(answered(app));
        pg.start();
        QVERIFY(!test::find<QLabel>(app, "server_notice")->isHidden());
        QCOMPARE(f.last_status().message, QStringLiteral("Serveur injoignable : résultats de ce poste seulement."));
        QCOMPARE(column(app, 1), QStringList{QStringLiteral("Hugo")});
        QCOMPARE(table(app)->model()->columnCount(), static_cast<int>(RESULT_COLUMN_COUNT));
        QVERIFY(test::find<QComboBox>(app, "poste_filter")->isHidden());
        // Reloading asks the server again.
        test::find<QPushButton>(app, "reload_btn")->click();
        QVERIFY(test::TabContext::wait_until(
            [&] { return table(app)->model()->columnCount() == static_cast<int>(RESULT_COLUMN_COUNT) + 1; }));
        QVERIFY(test::find<QLabel>(app, "server_notice")->isHidden());
        QCOMPARE(column(app, POSTE_COLUMN), QStringList{QStringLiteral("PC-C")});
    }

    void a_server_that_goes_silent_leaves_the_window_responsive_then_gives_this_pcs_results_data() {
        QTest::addColumn<Action>("action");
        QTest::newRow("a filter change") << Action::filter;
        QTest::newRow("a sort by a heading") << Action::sort;
        QTest::newRow("a row selected for its detail") << Action::select;
        QTest::newRow("a pupil's progress") << Action::progress;
        QTest::newRow("the Bilan PDF") << Action::report;
        QTest::newRow("the CSV export") << Action::export_csv;
    }
    void a_server_that_goes_silent_leaves_the_window_responsive_then_gives_this_pcs_results() {
        QFETCH(Action, action);
        test::PostgresServer& pg = test::shared_postgres_server();
        const std::string uri = pg.uri(pg.create_database(), test::PostgresServer::ADMIN_USER, pg.admin_password());
        results_of_a_pc(uri, "PC-A", {"Léa", "Tom"});
        test::TeacherFixture f(
            [](const AppPaths& paths) {
                init_db(paths.db_path);
                save_result(paths.db_path, "Hugo", "CE2", "Automne", 60, 10, 4, "h", {}, {}, "PC-C");
            },
            results_table(uri, "PC-C"), [](AppContext& c) { c.results_server_timeout = 1s; });
        TeacherTab& app = f.tab();
        QVERIFY(test::log_in_teacher(f));
        // Every PC's results, this one's included once its sender has sent it.
        QVERIFY(test::TabContext::wait_until([&] {
            if (!answered(app)) {
                return false;
            }
            if (table(app)->model()->rowCount() < 3) {
                test::find<QPushButton>(app, "reload_btn")->click();
            }
            return table(app)->model()->rowCount() == 3 && answered(app);
        }));
        const std::filesystem::path csv = f.root() / "salle.csv";
        test::write_file(csv, "déjà là");

        const Resumed resumed{pg};
        pg.pause();
        // Counted only while a read is still out: a window that waited for it could not tick then.
        const Ticker ticker([&] { return panel(app).requests().running() > 0; });
        auto* count_label = test::find<QLabel>(app, "results_count_label");
        auto* detail = test::find<QTextEdit>(app, "detail_text");
        auto* export_btn = test::find<QPushButton>(app, "export_btn");
        auto* report_btn = test::find<QPushButton>(app, "report_btn");
        auto* progress = test::find<ProgressView>(app, "progress_view");
        switch (action) {
        case Action::filter: {
            auto* cls = test::find<QComboBox>(app, "class_filter");
            cls->setCurrentIndex(cls->findData(QStringLiteral("CM1")));
            Q_EMIT cls->activated(cls->currentIndex());
            break;
        }
        case Action::sort:
            table(app)->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
            break;
        case Action::select:
            table(app)->selectRow(1);
            break;
        case Action::progress:
            Q_EMIT table(app)->doubleClicked(
                table(app)->model()->index(static_cast<int>(column(app, 1).indexOf(QStringLiteral("Hugo"))), 1));
            break;
        case Action::report:
            test::find<QLineEdit>(app, "pupil_filter")->setText(QStringLiteral("Hugo"));
            report_btn->click();
            break;
        case Action::export_csv:
            f.dialogs().save_answers.push_back(qs(path_to_utf8(csv)));
            export_btn->click();
            break;
        }
        // While the server is asked, the table keeps its rows and says what it waits for.
        QCOMPARE(table(app)->model()->rowCount(), 3);
        switch (action) {
        case Action::filter:
        case Action::sort:
            QCOMPARE(count_label->text(), QStringLiteral("Chargement des résultats…"));
            QCOMPARE(table(app)->viewport()->cursor().shape(), Qt::BusyCursor);
            break;
        case Action::select:
            QCOMPARE(detail->toPlainText(), QStringLiteral("Chargement du résultat…"));
            break;
        case Action::progress:
            QCOMPARE(progress->title(), QStringLiteral("Chargement des résultats…"));
            break;
        case Action::report:
            QCOMPARE(f.last_status().message, QStringLiteral("Lecture des résultats de Hugo pour le bilan…"));
            QVERIFY(!report_btn->isEnabled());
            break;
        case Action::export_csv:
            QCOMPARE(f.last_status().message, QStringLiteral("Export CSV en cours…"));
            QVERIFY(!export_btn->isEnabled());
            break;
        }
        auto* notice = test::find<QLabel>(app, "server_notice");
        QVERIFY(test::TabContext::wait_until([&] { return !notice->isHidden(); }, 60000));
        QVERIFY2(ticker.ticks_while_waiting() > 0, "the window answers while the server is asked");

        QCOMPARE(f.last_status().message, QStringLiteral("Serveur injoignable : résultats de ce poste seulement."));
        QCOMPARE(notice->palette().color(QPalette::WindowText), tone_color(StatusTone::error));
        QCOMPARE(column(app, 1), QStringList{QStringLiteral("Hugo")});
        QCOMPARE(table(app)->model()->columnCount(), static_cast<int>(RESULT_COLUMN_COUNT));
        QCOMPARE(table(app)->viewport()->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!detail->toPlainText().contains(QStringLiteral("Chargement")));
        if (action == Action::progress) {
            // Asked again of this PC's results.
            QVERIFY2(progress->title().startsWith(QStringLiteral("Progression de Hugo")),
                     qPrintable(progress->title()));
        }
        if (action == Action::report) {
            QVERIFY(!f.dialogs().boxes.empty());
            QCOMPARE(f.dialogs().boxes.back().title, QStringLiteral("Erreur bilan"));
            QVERIFY(f.dialogs().boxes.back().text.startsWith(QStringLiteral("Lecture des résultats impossible : ")));
            QVERIFY(report_btn->isEnabled());
        }
        if (action == Action::export_csv) {
            // Nothing written over the chosen file; the teacher is told why.
            QCOMPARE(test::read_file(csv), std::string("déjà là"));
            QVERIFY(!f.dialogs().boxes.empty());
            QCOMPARE(f.dialogs().boxes.back().kind, QStringLiteral("error"));
            QVERIFY(f.dialogs().boxes.back().text.startsWith(QStringLiteral("Lecture des résultats impossible : ")));
            QVERIFY(export_btn->isEnabled());
        }
    }

    // The server sleeps on each row it reads for a query by dictation: that query's answer
    // comes back well after the one asked after it.
    void a_newer_query_is_never_replaced_by_an_older_ones_late_answer() {
        test::PostgresServer& pg = test::shared_postgres_server();
        const std::string database = pg.create_database();
        results_of_a_pc(pg.uri(database, test::PostgresServer::ADMIN_USER, pg.admin_password()), "PC-A", {"Léa", "Tom"},
                        "Le loup");
        results_of_a_pc(pg.uri(database, test::PostgresServer::ADMIN_USER, pg.admin_password()), "PC-B", {"Zoé"},
                        "Automne");
        const std::string reader = "lecteur_" + database;
        pg.create_role(reader, "lecteur-secret");
        pg.exec(database, "GRANT SELECT ON results, result_errors TO " + reader + R"(;
            CREATE FUNCTION slow_by_dictation() RETURNS boolean LANGUAGE plpgsql VOLATILE AS $body$
            BEGIN
                IF current_query() LIKE '%dictation = $1%' THEN
                    PERFORM pg_sleep(0.3);
                END IF;
                RETURN true;
            END $body$;
            ALTER TABLE results ENABLE ROW LEVEL SECURITY;
            CREATE POLICY slow_reads ON results FOR SELECT TO )" +
                              reader + " USING (slow_by_dictation())");
        test::TeacherFixture f({}, results_table(pg.uri(database, reader, "lecteur-secret"), "PC-C"));
        TeacherTab& app = f.tab();
        QVERIFY(test::log_in_teacher(f));
        QVERIFY(test::TabContext::wait_until([&] { return answered(app) && table(app)->model()->rowCount() == 3; }));

        // "Le loup" asked, then every result before its answer came.
        auto* dictation = test::find<QComboBox>(app, "dictation_filter");
        dictation->setCurrentIndex(dictation->findData(QStringLiteral("Le loup")));
        Q_EMIT dictation->activated(dictation->currentIndex());
        QCOMPARE(panel(app).requests().running(), std::size_t{1});
        test::find<QPushButton>(app, "clear_filters_btn")->click();
        QVERIFY(test::TabContext::wait_until(
            [&] { return !panel(app).requests().waiting(SourceRequests::Channel::table); }));
        QCOMPARE(panel(app).requests().running(), std::size_t{1}); // the older answer is still on its way
        QCOMPARE(column(app, 1), (QStringList{QStringLiteral("Zoé"), QStringLiteral("Tom"), QStringLiteral("Léa")}));
        QVERIFY(answered(app));
        QCOMPARE(column(app, 1), (QStringList{QStringLiteral("Zoé"), QStringLiteral("Tom"), QStringLiteral("Léa")}));
        QCOMPARE(test::find<QLabel>(app, "results_count_label")->text(), QStringLiteral("Affichage de 3/3 résultats."));
        QCOMPARE(f.last_status().message, QStringLiteral("Affichage de 3/3 résultats."));
        QVERIFY(test::find<QLabel>(app, "server_notice")->isHidden());
    }

    void what_the_server_answers_after_a_logout_is_dropped() {
        const test::SilentTcpServer silent_server;
        test::TeacherFixture f(
            [](const AppPaths& paths) {
                init_db(paths.db_path);
                save_result(paths.db_path, "Hugo", "CE2", "Automne", 60, 10, 4, "h", {}, {}, "PC-C");
            },
            results_table("postgresql://velora:x@127.0.0.1:" + std::to_string(silent_server.port()) + "/velora",
                          "PC-C"),
            [](AppContext& c) { c.results_server_timeout = 300ms; });
        TeacherTab& app = f.tab();
        QVERIFY(test::log_in_teacher(f));
        QCOMPARE(panel(app).requests().running(), std::size_t{1});
        test::log_out_teacher(f);
        QVERIFY(answered(app));
        QVERIFY(test::find<QLabel>(app, "server_notice")->isHidden());
        QCOMPARE(table(app)->model()->rowCount(), 0);
        QVERIFY(f.last_status().message != QStringLiteral("Serveur injoignable : résultats de ce poste seulement."));
        // The next login asks again, and that answer counts.
        QVERIFY(test::log_in_teacher(f));
        QVERIFY(answered(app));
        QVERIFY(!test::find<QLabel>(app, "server_notice")->isHidden());
        QCOMPARE(column(app, 1), QStringList{QStringLiteral("Hugo")});
    }

    void an_unusable_server_gives_this_pcs_results_with_a_notice_data() {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("held"); // the server answers nothing until the test releases it
        QTest::newRow("wrong password") << false << false;
        QTest::newRow("a server that never answers") << true << false;
        QTest::newRow("a server that holds the connection until released") << true << true;
    }
    void an_unusable_server_gives_this_pcs_results_with_a_notice() {
        QFETCH(bool, silent);
        QFETCH(bool, held);
        test::PostgresServer& pg = test::shared_postgres_server();
        test::SilentTcpServer silent_server;
        const std::string uri =
            silent ? "postgresql://velora:x-secret-x@127.0.0.1:" + std::to_string(silent_server.port()) + "/velora"
                   : pg.uri(pg.create_database(), test::PostgresServer::ADMIN_USER, "x-secret-x");
        test::TeacherFixture f(
            [](const AppPaths& paths) {
                init_db(paths.db_path);
                save_result(paths.db_path, "Hugo", "CE2", "Automne", 60, 10, 4, "h", {}, {}, "PC-C");
            },
            results_table(uri, "PC-C"),
            [held](AppContext& c) { c.results_server_timeout = held ? std::chrono::milliseconds(1h) : 1000ms; });
        // No read may be left waiting on a held server when the test ends early.
        const auto release_at_end = qScopeGuard([&] { silent_server.release(); });
        TeacherTab& app = f.tab();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(test::log_in_teacher(f));
        auto* notice = test::find<QLabel>(app, "server_notice");
        if (held) {
            // The login does not wait for the server: it is open while the server holds the read.
            QCOMPARE(panel(app).requests().running(), std::size_t{1});
            QVERIFY(notice->isHidden());
            silent_server.release();
        }
        QVERIFY(test::TabContext::wait_until([&] { return !notice->isHidden(); }, 60000));
        if (silent && !held) {
            QCOMPARE_GE(clock.elapsed(), 1000); // ended by the time-out
        }
        QCOMPARE(notice->text(), QStringLiteral("Serveur injoignable : résultats de ce poste seulement."));
        QCOMPARE(notice->palette().color(QPalette::WindowText), tone_color(StatusTone::error));
        QCOMPARE(f.last_status().message, notice->text());
        QCOMPARE(column(app, 1), QStringList{QStringLiteral("Hugo")});
        QCOMPARE(table(app)->model()->columnCount(), static_cast<int>(RESULT_COLUMN_COUNT));
        QVERIFY(test::find<QComboBox>(app, "poste_filter")->isHidden());
    }
};

VELORA_QTEST_MAIN(ServerResultsTest)
#include "server_results_test.moc"
