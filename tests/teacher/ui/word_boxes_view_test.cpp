// The pupil's words in review boxes under the progress charts.
#include "support/ui/qtest_main.h"
#include "teacher/ui/word_boxes_view.h"

#include <QLabel>
#include <QtTest>

using namespace velora;

class WordBoxesViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void each_box_lists_its_words_and_its_first_day_and_none_hides_the_list() {
        QWidget window;
        auto* view = new WordBoxesView(&window);
        window.show();
        QVERIFY(!view->isVisible());

        using namespace std::chrono;
        const ReviewDay d = sys_days(year(2026) / March / 9);
        // Lowest box first, the words in the order given, the soonest day of each box.
        view->show_boxes({{"forêt", 1, d + days(1)}, {"ont", 3, d + days(7)}, {"leurs", 1, d}});
        QVERIFY(view->isVisible());
        QCOMPARE(view->lines(), (QStringList{QStringLiteral("Boîte 1 (dès le 09/03/2026) : forêt, leurs"),
                                             QStringLiteral("Boîte 3 (dès le 16/03/2026) : ont")}));
        QCOMPARE(view->findChild<QLabel*>(QStringLiteral("word_boxes_heading"))->text(),
                 QStringLiteral("Mots à revoir (boîtes de révision) : 3"));

        view->show_boxes({});
        QVERIFY(!view->isVisible());
        QVERIFY(view->lines().isEmpty());
    }
};

VELORA_QTEST_MAIN(WordBoxesViewTest)
#include "word_boxes_view_test.moc"
