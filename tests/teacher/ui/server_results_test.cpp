// The teacher area of one PC of a computer room: the results server's rows, every PC's, with
// their poste; this PC's alone, with a notice, when the server cannot be used.
#include "app/ui/qt_text.h"
#include "app/ui/theme.h"
#include "store/database.h"
#include "store/results_sender.h"
#include "store/results_store.h"
#include "support/postgres_server.h"
#include "support/ui/app_fixture.h"
#include "support/ui/qtest_main.h"
#include "teacher/results_source.h"
#include "teacher/ui/results_panel.h"
#include "teacher/ui/results_table.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace velora;
using namespace std::chrono_literals;

namespace {

std::string results_table(const std::string& uri, const std::string& poste) {
    return "[results]\nserver = \"" + uri + "\"\nposte = \"" + poste + "\"\n";
}

// One PC's results, sent to the server.
void results_of_a_pc(const std::string& uri, const std::string& poste, const std::vector<std::string>& students) {
    test::TempDir dir;
    const DatabaseFile db(dir / "Velora_Q.db");
    init_db(db);
    for (const std::string& s : students) {
        save_result(db, s, "CM1", "Le loup", 80, 10, 2, "texte de " + s, {}, {}, poste);
    }
    if (sync_outbox(db, PgResultsServer({uri, {}, RESULTS_SERVER_TIMEOUT}), poste).failed) {
        qFatal("results not sent");
    }
}

QTableView* table(DicteeApp& app) {
    return test::find<QTableView>(app, "results_tree");
}

QStringList column(DicteeApp& app, int c) {
    QStringList cells;
    const QAbstractItemModel* model = table(app)->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        cells << model->index(r, c).data().toString();
    }
    return cells;
}

} // namespace

class ServerResultsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_teacher_sees_every_pcs_results_with_their_poste() {
        test::PostgresServer& pg = test::shared_postgres_server();
        const std::string uri = pg.uri(pg.create_database(), test::PostgresServer::ADMIN_USER, pg.admin_password());
        results_of_a_pc(uri, "PC-A", {"Léa", "Tom"});
        results_of_a_pc(uri, "PC-B", {"Zoé"});
        // This PC's own result waits here (sent by its sender at start).
        test::AppFixture f(
            [](const AppPaths& paths) {
                init_db(paths.db_path);
                save_result(paths.db_path, "Hugo", "CE2", "Automne", 60, 10, 4, "h", {}, {}, "PC-C");
            },
            results_table(uri, "PC-C"));
        DicteeApp& app = f.app();
        QVERIFY(test::log_in_teacher(app));
        QVERIFY(test::AppFixture::wait_until([&] { return table(app)->model()->rowCount() >= 3; }));
        // The sender may not have sent Hugo's yet when the table was read: reloading shows it.
        QVERIFY(test::AppFixture::wait_until([&] {
            if (table(app)->model()->rowCount() < 4) {
                test::find<QPushButton>(app, "reload_btn")->click();
            }
            return table(app)->model()->rowCount() == 4;
        }));
        QCOMPARE(table(app)->model()->columnCount(), 8);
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
        poste_filter->setCurrentIndex(poste_filter->findData(QStringLiteral("PC-A")));
        Q_EMIT poste_filter->activated(poste_filter->currentIndex());
        QCOMPARE(column(app, 1), (QStringList{QStringLiteral("Tom"), QStringLiteral("Léa")}));
        QCOMPARE(app.status_bar()->text(), QStringLiteral("Affichage de 2/4 résultats."));

        // Sorting by the Poste heading.
        poste_filter->setCurrentIndex(0);
        Q_EMIT poste_filter->activated(0);
        table(app)->horizontalHeader()->setSortIndicator(POSTE_COLUMN, Qt::AscendingOrder);
        QCOMPARE(column(app, POSTE_COLUMN), (QStringList{QStringLiteral("PC-A"), QStringLiteral("PC-A"),
                                                         QStringLiteral("PC-B"), QStringLiteral("PC-C")}));

        // A row's detail comes from the server; the server's results are not deleted from here.
        table(app)->selectRow(2);
        QVERIFY(test::find<QTextEdit>(app, "detail_text")->toPlainText().contains(QStringLiteral("texte de Zoé")));
        QVERIFY(!test::find<QPushButton>(app, "delete_btn")->isEnabled());

        // The CSV export writes the server's rows.
        const std::filesystem::path csv = f.root() / "salle.csv";
        f.dialogs().save_answers.push_back(qs(path_to_utf8(csv)));
        test::find<QPushButton>(app, "export_btn")->click();
        const std::string written = test::read_file(csv);
        for (const char* name : {"Hugo", "Zoé", "Tom", "Léa"}) {
            QVERIFY2(written.find(name) != std::string::npos, name);
        }

        // The server stops while the teacher works: the next query shows this PC's results.
        pg.kill_hard();
        auto* pupil = test::find<QLineEdit>(app, "pupil_filter");
        pupil->setText(QStringLiteral("hu"));
        Q_EMIT pupil->returnPressed();
        pg.start();
        QVERIFY(!test::find<QLabel>(app, "server_notice")->isHidden());
        QCOMPARE(app.status_bar()->text(), QStringLiteral("Serveur injoignable : résultats de ce poste seulement."));
        QCOMPARE(column(app, 1), QStringList{QStringLiteral("Hugo")});
        QCOMPARE(table(app)->model()->columnCount(), 7);
        QVERIFY(test::find<QComboBox>(app, "poste_filter")->isHidden());
        // Reloading asks the server again.
        test::find<QPushButton>(app, "reload_btn")->click();
        QVERIFY(test::AppFixture::wait_until([&] { return table(app)->model()->columnCount() == 8; }));
        QVERIFY(test::find<QLabel>(app, "server_notice")->isHidden());
        QCOMPARE(column(app, POSTE_COLUMN), QStringList{QStringLiteral("PC-C")});
    }

    void an_unusable_server_gives_this_pcs_results_with_a_notice_data() {
        QTest::addColumn<bool>("silent");
        QTest::newRow("wrong password") << false;
        QTest::newRow("a server that never answers") << true;
    }
    void an_unusable_server_gives_this_pcs_results_with_a_notice() {
        QFETCH(bool, silent);
        test::PostgresServer& pg = test::shared_postgres_server();
        const test::SilentTcpServer silent_server;
        const std::string uri =
            silent ? "postgresql://velora:x-secret-x@127.0.0.1:" + std::to_string(silent_server.port()) + "/velora"
                   : pg.uri(pg.create_database(), test::PostgresServer::ADMIN_USER, "x-secret-x");
        test::AppFixture f(
            [](const AppPaths& paths) {
                init_db(paths.db_path);
                save_result(paths.db_path, "Hugo", "CE2", "Automne", 60, 10, 4, "h", {}, {}, "PC-C");
            },
            results_table(uri, "PC-C"), [](AppContext& c) { c.results_server_timeout = 1s; });
        DicteeApp& app = f.app();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(test::log_in_teacher(app));
        QVERIFY2(clock.elapsed() < 500, "the login does not wait for the server");
        auto* notice = test::find<QLabel>(app, "server_notice");
        QVERIFY(test::AppFixture::wait_until([&] { return !notice->isHidden(); }, 4000));
        QVERIFY(clock.elapsed() < 3000);
        QCOMPARE(notice->text(), QStringLiteral("Serveur injoignable : résultats de ce poste seulement."));
        QCOMPARE(notice->palette().color(QPalette::WindowText), tone_color(StatusTone::error));
        QCOMPARE(app.status_bar()->text(), notice->text());
        QCOMPARE(column(app, 1), QStringList{QStringLiteral("Hugo")});
        QCOMPARE(table(app)->model()->columnCount(), 7);
        QVERIFY(test::find<QComboBox>(app, "poste_filter")->isHidden());
    }
};

VELORA_QTEST_MAIN(ServerResultsTest)
#include "server_results_test.moc"
