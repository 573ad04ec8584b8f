// A saved result on its way to the computer room's results server, as the pupil sees it.
#include "base/ui/qt_text.h"
#include "store/outbox.h"
#include "store/pg_results_server.h"
#include "store/results_sender.h"
#include "support/postgres_server.h"
#include "support/ui/app_fixture.h"
#include "support/ui/qtest_main.h"
#include "support/ui/student_widgets.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QtTest>

using namespace velora;
using namespace std::chrono_literals;

namespace {

std::function<void(const AppPaths&)> one_dictation() {
    return [](const AppPaths& paths) {
        test::write_file(paths.dictees_dir / "CM1" / "Le chat.txt", "Le chat dort.");
    };
}

std::string results_table(const std::string& uri, const std::string& poste) {
    return "[results]\nserver = \"" + uri + "\"\nposte = \"" + poste + "\"\n";
}

void correct(DicteeApp& app) {
    test::student_name_entry(app)->setText(QStringLiteral("Léa"));
    test::dictation_text_entry(app)->setPlainText(QStringLiteral("Le chat dors."));
    test::student_tab(app).update_controls();
    QTest::mouseClick(test::button(app, "correct_button"), Qt::LeftButton);
}

const QString KEPT_HERE = qs(std::string(RESULT_KEPT_ON_THIS_PC));

} // namespace

class ResultsSendingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_corrected_result_reaches_the_server_with_its_poste() {
        test::PostgresServer& pg = test::shared_postgres_server();
        const std::string database = pg.create_database();
        const std::string uri = pg.uri(database, test::PostgresServer::ADMIN_USER, pg.admin_password());
        test::AppFixture f(one_dictation(), results_table(uri, "PC-SALLE-4"));
        correct(f.app());
        const PgResultsServer server({uri, {}, RESULTS_SERVER_TIMEOUT});
        std::vector<ServerResult> rows;
        QVERIFY(test::AppFixture::wait_until([&] {
            try {
                rows = server.list_results({.with_errors = true});
            } catch (const ResultsServerError&) {
                rows.clear(); // the tables come with the first result
            }
            return !rows.empty();
        }));
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].poste, std::string("PC-SALLE-4"));
        QCOMPARE(rows[0].row.student, std::string("Léa"));
        QCOMPARE(rows[0].row.student_text, std::string("Le chat dors."));
        QCOMPARE(rows[0].errors.size(), std::size_t(1));
        QVERIFY(test::AppFixture::wait_until([&] { return pending_result_count(f.paths().db_path) == 0; }));
        QCOMPARE(f.app().status_bar()->text(), QStringLiteral("Correction terminée. Score : 75%"));
    }

    void an_unusable_server_keeps_the_result_here_and_the_window_responds_data() {
        QTest::addColumn<bool>("silent");
        QTest::newRow("wrong password") << false;
        QTest::newRow("a server that never answers") << true;
    }
    void an_unusable_server_keeps_the_result_here_and_the_window_responds() {
        QFETCH(bool, silent);
        test::PostgresServer& pg = test::shared_postgres_server();
        const test::SilentTcpServer silent_server;
        const std::string secret = "Mauvais-Secret-42";
        const std::string uri =
            silent ? "postgresql://velora:" + secret + "@127.0.0.1:" + std::to_string(silent_server.port()) + "/velora"
                   : pg.uri(pg.create_database(), test::PostgresServer::ADMIN_USER, secret);
        constexpr auto TIMEOUT = 1500ms;
        test::AppFixture f(one_dictation(), results_table(uri, "PC-1"), [&](AppContext& c) {
            c.results_server_timeout = TIMEOUT;
            c.results_retry_interval = 1h;
        });
        // The pass at start, with nothing to send, has nothing to say.
        QTest::qWait(100);
        QCOMPARE(f.app().status_bar()->text().contains(KEPT_HERE), false);

        QElapsedTimer clock;
        clock.start();
        correct(f.app());
        QVERIFY2(clock.elapsed() < 500, "the save does not wait for the server");
        QCOMPARE(f.app().status_bar()->text(), QStringLiteral("Correction terminée. Score : 75%"));
        // The window keeps handling events while the sender waits for the server.
        int ticks = 0;
        QElapsedTimer waited;
        waited.start();
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(20);
        QVERIFY(test::AppFixture::wait_until([&] { return f.app().status_bar()->text() == KEPT_HERE; }, 4000));
        QVERIFY2(clock.elapsed() < 1500 + 1000, "within the time-out");
        QVERIFY2(ticks >= waited.elapsed() / 200, "a tick every 20 ms, a few late ones allowed");
        QVERIFY(!f.app().status_bar()->text().contains(qs(secret)));
        QCOMPARE(pending_result_count(f.paths().db_path), std::size_t(1));
    }
};

VELORA_QTEST_MAIN(ResultsSendingTest)
#include "results_sending_test.moc"
