// A saved result on its way to the computer room's results server, as the pupil sees it.
#include "base/ui/qt_text.h"
#include "store/outbox.h"
#include "store/pg_results_server.h"
#include "store/results_sender.h"
#include "support/postgres_server.h"
#include "support/ui/qtest_main.h"
#include "support/ui/student_widgets.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QScopeGuard>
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

void correct(QWidget& page) {
    test::student_name_entry(page)->setText(QStringLiteral("Léa"));
    test::dictation_text_entry(page)->setPlainText(QStringLiteral("Le chat dors."));
    test::student_tab(page).update_controls();
    QTest::mouseClick(test::button(page, "correct_button"), Qt::LeftButton);
    test::wait_for_correction(page);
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
        test::StudentFixture f(one_dictation(), results_table(uri, "PC-SALLE-4"));
        correct(f.tab());
        const PgResultsServer server({uri, {}, RESULTS_SERVER_TIMEOUT});
        std::vector<ServerResult> rows;
        QVERIFY(test::TabContext::wait_until([&] {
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
        QVERIFY(test::TabContext::wait_until([&] { return pending_result_count(f.paths().db_path) == 0; }));
        QCOMPARE(f.last_status().message, QStringLiteral("Correction terminée. Score : 75%"));
    }

    void an_unusable_server_keeps_the_result_here_and_the_window_responds_data() {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("held"); // the server answers nothing until the test releases it
        QTest::newRow("wrong password") << false << false;
        QTest::newRow("a server that never answers") << true << false;
        QTest::newRow("a server that holds the connection until released") << true << true;
    }
    void an_unusable_server_keeps_the_result_here_and_the_window_responds() {
        QFETCH(bool, silent);
        QFETCH(bool, held);
        test::PostgresServer& pg = test::shared_postgres_server();
        test::SilentTcpServer silent_server;
        const std::string secret = "Mauvais-Secret-42";
        const std::string uri =
            silent ? "postgresql://velora:" + secret + "@127.0.0.1:" + std::to_string(silent_server.port()) + "/velora"
                   : pg.uri(pg.create_database(), test::PostgresServer::ADMIN_USER, secret);
        constexpr auto TIMEOUT = 1500ms;
        test::StudentFixture f(one_dictation(), results_table(uri, "PC-1"), [&](AppContext& c) {
            // Held: no time-out can end the sender's wait before the release.
            c.results_server_timeout = held ? std::chrono::milliseconds(1h) : TIMEOUT;
            c.results_retry_interval = 1h;
        });
        // The window's sender must not be left waiting on a held server when the test ends early.
        const auto release_at_end = qScopeGuard([&] { silent_server.release(); });
        // The pass at start, with nothing to send, has nothing to say.
        QTest::qWait(100);
        QCOMPARE(f.last_status().message.contains(KEPT_HERE), false);

        QElapsedTimer clock;
        clock.start();
        correct(f.tab());
        QCOMPARE(f.last_status().message, QStringLiteral("Correction terminée. Score : 75%"));
        if (held) {
            // The save does not wait for the server: it is done, and the result waits in the
            // outbox, while the server still holds the sender's connection.
            QCOMPARE(pending_result_count(f.paths().db_path), std::size_t(1));
            // The window keeps handling events while the sender waits for the server.
            int ticks = 0;
            QTimer ticker;
            QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
            ticker.start(20);
            QVERIFY(test::TabContext::wait_until([&] { return ticks >= 5; }, 60000));
            QVERIFY(f.last_status().message != KEPT_HERE);
            silent_server.release();
        }
        QVERIFY(test::TabContext::wait_until([&] { return f.last_status().message == KEPT_HERE; }, 60000));
        if (silent && !held) {
            QCOMPARE_GE(clock.elapsed(), TIMEOUT.count()); // ended by the time-out
        }
        QVERIFY(!f.last_status().message.contains(qs(secret)));
        QCOMPARE(pending_result_count(f.paths().db_path), std::size_t(1));
    }
};

VELORA_QTEST_MAIN(ResultsSendingTest)
#include "results_sending_test.moc"
