// The pupil tab's layout at the window sizes pupils have: every reading button in view without
// scrolling down to 1000 × 650, the class and dictation menus opening without scroll arrows, and
// the current tab keeping its fill while the tab bar has the keyboard.
#include "base/ui/theme.h"
#include "dictation/ui/reading_controls.h"
#include "dictation/ui/student_tab.h"
#include "support/audio_fakes.h"
#include "support/ui/app_fixture.h"
#include "support/ui/qtest_main.h"
#include "support/ui/student_widgets.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <string>

using namespace velora;

namespace {

// Six classes, six dictations in the first: menus as long as a school's.
void six_of_each(const AppPaths& p) {
    for (int i = 1; i <= 6; ++i) {
        test::write_file(p.dictees_dir / "CE1" / ("Dictée " + std::to_string(i) + ".txt"),
                         "Un. Deux. Trois. Quatre. Cinq.");
        if (i > 1) {
            test::write_file(p.dictees_dir / ("Classe " + std::to_string(i)) / "Le chat.txt", "Le chat dort.");
        }
    }
}

const char* const READING_BUTTONS[] = {"listen_full_btn", "start_btn",    "restart_btn", "stop_btn",
                                       "repeat_btn",      "previous_btn", "next_btn",    "pause_btn"};

struct Window {
    test::AppFixture fixture;

    Window()
        : fixture(six_of_each, "", [](AppContext& c) {
              c.speech = std::make_shared<test::ToneSpeech>(0.25);
              c.pause_unit_seconds = 0.02;
          }) {
        app().live_settings().set_read_repetitions(1);
        app().live_settings().set_pause_seconds(12);
        app().show();
        QApplication::setActiveWindow(&app());
        if (!QTest::qWaitForWindowActive(&app())) {
            qFatal("window not active");
        }
    }
    ~Window() {
        if (tab().reading_token()) {
            tab().stop_dictation();
            const WorkerHandle reading = tab().reading_worker();
            test::AppFixture::wait_until([&] { return !reading.alive(); }, 3000);
        }
    }
    DicteeApp& app() { return fixture.app(); }
    StudentTab& tab() { return test::student_tab(app()); }
    QScrollArea* left_scroll() { return test::find<QScrollArea>(app(), "student_left_scroll"); }

    void resize(const QSize& size) {
        app().resize(size);
        QTRY_COMPARE(app().size(), size);
        settle();
    }
    // The panel's layout follows a change through posted layout requests, a few rounds deep.
    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // The panel keeps one layout from one pass of the event loop to the next.
    void verify_settled() {
        QPushButton* start = test::button(app(), "start_btn");
        const int settled = start->height();
        for (int pass = 0; pass < 4; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QCOMPARE(start->height(), settled);
        }
    }

    // Every reading button on show lies whole inside the left panel's visible part, unscrolled,
    // with its whole label.
    void verify_reading_buttons_in_view(const QString& when) {
        QWidget* view = left_scroll()->viewport();
        QCOMPARE(left_scroll()->verticalScrollBar()->value(), 0);
        for (const char* name : READING_BUTTONS) {
            QPushButton* button = test::button(app(), name);
            if (!button->isVisibleTo(&app())) {
                continue;
            }
            const QRect shown(button->mapTo(view, QPoint(0, 0)), button->size());
            QVERIFY2(view->rect().contains(shown), qPrintable(QStringLiteral("%1, %2: %3,%4 %5×%6 in %7 px")
                                                                  .arg(when, QLatin1String(name))
                                                                  .arg(shown.x())
                                                                  .arg(shown.y())
                                                                  .arg(shown.width())
                                                                  .arg(shown.height())
                                                                  .arg(view->height())));
            QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(when + QLatin1String(name)));
        }
    }
};

// The colour of the current tab's face, in from its left edge, and of its edge.
struct TabLook {
    QColor face;
    QColor edge;
};
TabLook current_tab_look(QTabBar* bar) {
    const QImage shot = bar->grab().toImage();
    const QRect tab = bar->tabRect(bar->currentIndex());
    const int y = tab.center().y();
    return {shot.pixelColor(tab.left() + 6, y), shot.pixelColor(tab.left() + 2, y)};
}

} // namespace

class StudentLayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void every_reading_button_is_in_view_at_each_window_size_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1000×650, the smallest") << QSize(1000, 650);
        QTest::newRow("1150×760, the first size") << QSize(1150, 760);
        QTest::newRow("1400×900") << QSize(1400, 900);
    }
    void every_reading_button_is_in_view_at_each_window_size() {
        QFETCH(QSize, size);
        Window window;
        Window::settle();
        window.verify_settled(); // as the window first shows
        window.resize(size);
        window.verify_settled();
        // No first name yet: the hint under the buttons is on show.
        QVERIFY(test::find<QLabel>(window.app(), "name_hint_label")->isVisibleTo(&window.app()));
        window.verify_reading_buttons_in_view(QStringLiteral("sans prénom"));

        // A run stopped at its second sentence: Reprendre and "Recommencer depuis le début" on show.
        test::student_name_entry(window.app())->setText(QStringLiteral("Léa"));
        window.tab().start_dictation();
        QLabel* indicator = test::find<QLabel>(window.app(), "reading_indicator");
        QVERIFY2(
            test::AppFixture::wait_until([&] { return indicator->text().startsWith(QStringLiteral("Phrase 2 / 5")); }),
            qPrintable(indicator->text()));
        window.tab().stop_dictation();
        QTRY_VERIFY(test::button(window.app(), "restart_btn")->isVisibleTo(&window.app()));
        window.settle();
        window.verify_settled();
        window.verify_reading_buttons_in_view(QStringLiteral("arrêtée"));

        // Where there is room, Répéter has a row of its own, the widest button of the four.
        const int repeat_width = test::button(window.app(), "repeat_btn")->width();
        const int previous_width = test::button(window.app(), "previous_btn")->width();
        QCOMPARE(repeat_width > previous_width, size.height() >= 760);
    }

    // Down to the smallest window and back: the roomy layout comes back once there is room. At
    // every height in between the panel settles on one layout (it does not flip between the two on
    // each layout pass) and keeps every button in view.
    void a_taller_window_gets_the_roomy_layout_back() {
        Window window;
        QPushButton* start = test::button(window.app(), "start_btn");
        window.resize(QSize(1400, 900));
        const int roomy_start_height = start->height();
        window.resize(QSize(1000, 650));
        QVERIFY(start->height() < roomy_start_height);
        for (int height = 650; height <= 900; height += 4) {
            window.resize(QSize(1000, height));
            window.verify_settled();
            window.verify_reading_buttons_in_view(QStringLiteral("hauteur %1").arg(height));
        }
        QCOMPARE(start->height(), roomy_start_height);
    }

    void the_menus_open_whole_without_scroll_arrows() {
        Window window;
        window.resize(QSize(1000, 650));
        for (QComboBox* combo : {test::class_combo(window.app()), test::dict_combo(window.app())}) {
            QCOMPARE(combo->count(), 7); // "(Aucune)" or its like, then six
            combo->showPopup();
            QAbstractItemView* list = combo->view();
            QTRY_VERIFY(list->isVisible());
            QVERIFY2(!list->verticalScrollBar()->isVisible(), qPrintable(combo->objectName()));
            for (int row = 0; row < combo->count(); ++row) {
                const QRect item = list->visualRect(list->model()->index(row, 0));
                QVERIFY2(list->viewport()->rect().contains(item), qPrintable(combo->itemText(row)));
            }
            // A menu-like popup adds arrows above and below the list when it does not fit.
            for (QWidget* part : list->parentWidget()->findChildren<QWidget*>()) {
                QVERIFY2(!(QByteArray(part->metaObject()->className()).contains("Scroller") && part->isVisible()),
                         qPrintable(combo->objectName()));
            }
            combo->hidePopup();
            QTRY_VERIFY(!list->isVisible());
        }
    }

    void the_current_tab_keeps_its_fill_while_the_tab_bar_has_the_keyboard() {
        Window window;
        QTabBar* bar = window.app().tabs()->tabBar();
        const TabLook unfocused = current_tab_look(bar);
        QCOMPARE(unfocused.face, theme_color(ThemeRole::accent));
        bar->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(bar->hasFocus());
        const TabLook focused = current_tab_look(bar);
        QCOMPARE(focused.face, theme_color(ThemeRole::accent));
        // The focus shows as a ring in the text colour around the face.
        QCOMPARE(focused.edge, theme_color(ThemeRole::text));
        QVERIFY(unfocused.edge != focused.edge);
    }
};

VELORA_QTEST_MAIN(StudentLayoutTest)
#include "student_layout_test.moc"
