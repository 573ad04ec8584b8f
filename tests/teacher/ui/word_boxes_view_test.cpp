// The pupil's words in review boxes under the progress charts.
#include "support/ui/qtest_main.h"
#include "teacher/ui/word_boxes_view.h"

#include <QLabel>
#include <QtTest>

using namespace velora;

class WordBoxesViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void each_word_shows_its_box_and_its_day_and_none_hides_the_list() {
        QWidget window;
        auto* view = new WordBoxesView(&window);
        window.show();
        QVERIFY(!view->isVisible());

        using namespace std::chrono;
        const ReviewDay d = sys_days(year(2026) / March / 9);
        view->show_boxes({{"forêt", 1, d}, {"ont", 3, d + days(7)}});
        QVERIFY(view->isVisible());
        QCOMPARE(view->row_count(), 2);
        const QStringList first{view->cell(0, 0), view->cell(0, 1), view->cell(0, 2)};
        const QStringList second{view->cell(1, 0), view->cell(1, 1), view->cell(1, 2)};
        QCOMPARE(first, (QStringList{QStringLiteral("forêt"), QStringLiteral("1"), QStringLiteral("09/03/2026")}));
        QCOMPARE(second, (QStringList{QStringLiteral("ont"), QStringLiteral("3"), QStringLiteral("16/03/2026")}));
        QCOMPARE(view->findChild<QLabel*>(QStringLiteral("word_boxes_heading"))->text(),
                 QStringLiteral("Mots à revoir (boîtes de révision) : 2"));

        view->show_boxes({});
        QVERIFY(!view->isVisible());
        QCOMPARE(view->row_count(), 0);
    }
};

VELORA_QTEST_MAIN(WordBoxesViewTest)
#include "word_boxes_view_test.moc"
