// The teacher sees, above the results, how many of this PC's results the room's server holds
// another result for: they wait here, nothing is lost, and the teacher is told.
#include "store/database.h"
#include "store/outbox.h"
#include "store/results_store.h"
#include "support/ui/qtest_main.h"
#include "support/ui/teacher_fixture.h"

#include <QLabel>
#include <QtTest>

using namespace velora;

namespace {

// Runs one scenario three times, with 0, 1 and 2 marked results. The database is filled through
// the fixture's callback, then the label is read before login, after login and after logout. Each
// row gives both the count to mark and the exact French text expected, so singular and plural are
// both pinned.
class ConflictNoticeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_notice_counts_results_in_conflict_while_logged_in_data() {
        QTest::addColumn<int>("in_conflict");
        QTest::addColumn<QString>("notice");
        QTest::addRow("none") << 0 << QString();
        QTest::addRow("one") << 1 << QStringLiteral("1 résultat en conflit avec le serveur");
        QTest::addRow("two") << 2 << QStringLiteral("2 résultats en conflit avec le serveur");
    }
    void the_notice_counts_results_in_conflict_while_logged_in() {
        QFETCH(int, in_conflict);
        QFETCH(QString, notice);
        test::TeacherFixture f([&](const AppPaths& paths) {
            init_db(paths.db_path);
            std::vector<long long> ids;
            for (const char* student : {"Léa", "Hugo", "Zoé"}) {
                ids.push_back(save_result(paths.db_path, student, "CM1", "Le loup", 80, 10, 2, "texte"));
            }
            // Three results are saved and only the first in_conflict ids are kept. With 2, one
            // result stays unmarked, so a notice that counted every saved result would say 3 and
            // fail.
            ids.resize(static_cast<std::size_t>(in_conflict));
            mark_in_conflict(paths.db_path, ids, "2027-01-04T10:00:00+00:00");
        });
        auto* label = f.find<QLabel>("conflict_notice");
        QVERIFY(label->isHidden());
        QVERIFY(test::log_in_teacher(f));
        // The row with 0 expects the label to stay hidden even after login, with an empty text.
        QCOMPARE(!label->isHidden(), in_conflict > 0);
        QCOMPARE(label->text(), notice);
        test::log_out_teacher(f);
        QVERIFY(label->isHidden());
    }
};

} // namespace

VELORA_QTEST_MAIN(ConflictNoticeTest)
#include "conflict_notice_test.moc"
