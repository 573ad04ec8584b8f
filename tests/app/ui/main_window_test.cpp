/*
 * Checks the main window from outside: its tabs, icon, header, status line, posted work and start
 * on a damaged database, plus theme colours and separator bars. Most window tests get a ready
 * window from test::AppFixture and look widgets up by object name. The two database tests need a
 * window that asks a question while it is being built, so they go through window_on with scripted
 * answers. Each test makes its own fixture or temporary folder, so none depends on what another
 * left behind.
 */
#include "app/ui/window_icon.h"
#include "base/install_config.h"
#include "base/ui/separator_bar.h"
#include "base/ui/tab_page.h"
#include "base/ui/tab_titles.h"
#include "base/ui/theme.h"
#include "base/ui/ui_poster.h"
#include "store/results_store.h"
#include "support/damaged_database.h"
#include "support/ui/app_fixture.h"
#include "support/ui/qtest_main.h"
#include "teacher/teacher_access.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <future>

using namespace velora;
namespace fs = std::filesystem;

namespace {

// A window on `root` whose question boxes get `answer`.
std::unique_ptr<DicteeApp> window_on(const fs::path& root, const std::shared_ptr<test::FakeDialogs>& dialogs,
                                     bool answer) {
    // The answer has to be in place before the window is made, because the question about the
    // database is asked during construction. The caller shares the dialogs object, so it can still
    // read the recorded boxes when construction throws.
    dialogs->yes_no_answers = {answer};
    AppContext context;
    context.paths = AppPaths::from_root(root);
    create_data_folders(context.paths);
    context.config = parse_install_config(test::test_config_toml(), root / "velora.toml").config;
    context.dialogs = dialogs;
    return std::make_unique<DicteeApp>(std::move(context));
}

// The files in root that hold a damaged database moved out of the way. They are found by prefix
// because the end of the name varies; the live Velora_Q.db does not match, as its name stops
// before ".endommagé-".
std::vector<fs::path> set_aside_files(const fs::path& root) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(root)) {
        if (entry.path().filename().string().starts_with("Velora_Q.db.endommagé-")) {
            found.push_back(entry.path());
        }
    }
    return found;
}

} // namespace

// Qt Test runs each private slot as a test of its own, so a new case only has to be added below as
// a slot.
class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void window_has_title_sizes_and_six_tabs_in_order() {
        test::AppFixture f;
        DicteeApp& app = f.app();
        QCOMPARE(app.windowTitle(), QStringLiteral("Velora Zivov - Pro"));
        QCOMPARE(app.size(), QSize(1150, 760));
        QCOMPARE(app.minimumSize(), QSize(1000, 650));
        QCOMPARE(app.tabs()->count(), 6);
        // The emoji are written as UTF-8 bytes, so a lost or added character that cannot be seen
        // on screen still fails the comparison.
        const QString expected[] = {
            QString::fromUtf8("Mode Élève \xF0\x9F\xA7\x91\xE2\x80\x8D\xF0\x9F\x8E\x93"),
            QString::fromUtf8("Mode Révision \xF0\x9F\x93\x96"),
            QString::fromUtf8("Mode Professeur \xF0\x9F\xA7\x91\xE2\x80\x8D\xF0\x9F\x8F\xAB"),
            QString::fromUtf8("Paramètres \xE2\x9A\x99\xEF\xB8\x8F"),
            QString::fromUtf8("Offrir un Café \xE2\x98\x95"),
            QString::fromUtf8("À Propos \xE2\x84\xB9\xEF\xB8\x8F"),
        };
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(app.tabs()->tabText(i), expected[i]);
        }
        QCOMPARE(app.tabs()->currentIndex(), 0);
        // Compares pointers, so the page itself must sit at index 2; a matching title would not be
        // enough.
        QVERIFY(test::find<QWidget>(app, "teacher_tab") == app.tabs()->widget(2));
    }

    // Only the tab shown at start is built with the window; every other tab gets its page, in its
    // place and under its title, when it is first brought to the front or needed by the window,
    // and a page built late still follows what happened before it (the teacher area opened).
    void only_the_first_tab_is_built_at_start_and_the_others_when_first_shown() {
        test::AppFixture f;
        DicteeApp& app = f.app();
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QTabWidget* tabs = app.tabs();
        // The pages in the tab bar, in its order, "-" for a tab whose page is not built.
        const auto pages = [tabs] {
            // A tab counts as built when its widget is a TabPage. Whatever holds the place of an
            // unbuilt one fails the cast and reads "-", so one string shows both which pages exist
            // and where they are.
            QStringList names;
            for (int i = 0; i < tabs->count(); ++i) {
                names << (qobject_cast<TabPage*>(tabs->widget(i)) ? tabs->widget(i)->objectName()
                                                                  : QStringLiteral("-"));
            }
            return names.join(u' ');
        };
        const auto titles = [tabs] {
            QStringList texts;
            for (int i = 0; i < tabs->count(); ++i) {
                texts << tabs->tabText(i);
            }
            return texts;
        };
        const QStringList all_titles = {student_tab_title(),  revision_tab_title(), teacher_tab_title(),
                                        settings_tab_title(), coffee_tab_title(),   about_tab_title()};
        QCOMPARE(pages(), QStringLiteral("student_tab - - - - -"));
        QCOMPARE(titles(), all_titles);
        // These widgets belong to pages that are not built yet, so finding one here would mean its
        // page was created too early.
        QVERIFY(app.findChild<QWidget*>(QStringLiteral("teacher_password_entry")) == nullptr);
        QVERIFY(app.findChild<QWidget*>(QStringLiteral("pdf_combo")) == nullptr);

        // A click on the teacher tab builds it, and only it, and shows it.
        QTabBar* bar = tabs->tabBar();
        // Clicks the real tab bar at the middle of the third tab, so building is triggered the way
        // a user does it and not by a direct call.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
        QCOMPARE(tabs->currentIndex(), 2);
        QCOMPARE(pages(), QStringLiteral("student_tab - teacher_tab - - -"));
        QVERIFY(tabs->currentWidget()->isVisible());
        QCOMPARE(titles(), all_titles);

        // The teacher logs in; the settings tab, reached by Ctrl+Tab and built only now, is open to them.
        tabs->findChild<QLineEdit*>(QStringLiteral("teacher_password_entry"))
            ->setText(QString::fromStdString(app.config().default_password));
        // The login uses the configured default password typed in above, and the next line
        // confirms it worked; otherwise the checks on the settings tab would say nothing about a
        // page built after login.
        QTest::mouseClick(tabs->findChild<QPushButton*>(QStringLiteral("teacher_login_btn")), Qt::LeftButton);
        QVERIFY(app.teacher_access().is_open());
        QTest::keyClick(bar, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), 3);
        QCOMPARE(pages(), QStringLiteral("student_tab - teacher_tab settings_tab - -"));
        QVERIFY(tabs->findChild<QWidget*>(QStringLiteral("settings_teacher_section"))->isEnabled());
        // isVisible is also false for a child of a hidden page. The check has meaning here because
        // the settings tab is the current one, so only the banner's own state can hide it.
        QVERIFY(!tabs->findChild<QWidget*>(QStringLiteral("settings_lock_banner"))->isVisible());

        // The window's refresh of a tab not built yet builds it, without leaving the tab on show.
        app.update_coffee_tab();
        QCOMPARE(app.status_bar()->text(), QStringLiteral("Onglet 'Offrir un Café' actualisé."));
        // The coffee tab's page has the object name "support_tab", and it appears here although
        // the tab was never brought to the front.
        QCOMPARE(pages(), QStringLiteral("student_tab - teacher_tab settings_tab support_tab -"));
        QCOMPARE(tabs->currentIndex(), 3);
        QVERIFY(tabs->currentWidget()->isVisible());

        // The teacher's logout reaches the settings tab built after the login, and shows the student tab.
        QTest::mouseClick(tabs->findChild<QPushButton*>(QStringLiteral("logout_btn")), Qt::LeftButton);
        QCOMPARE(tabs->currentIndex(), 0);
        // isEnabled can be read while the page is hidden, so the settings tab need not be brought
        // back to see that it was locked again.
        QVERIFY(!tabs->findChild<QWidget*>(QStringLiteral("settings_teacher_section"))->isEnabled());

        // Going back from index 0 wraps round to the last tab, 5, which is built on arrival. The
        // revision tab, never visited, is still "-".
        QTest::keyClick(bar, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(tabs->currentIndex(), 5);
        QCOMPARE(pages(), QStringLiteral("student_tab - teacher_tab settings_tab support_tab about_tab"));
        // Only the revision page is left to build. It must land at index 1 without moving the
        // current tab away from 5.
        app.build_every_tab();
        QCOMPARE(pages(), QStringLiteral("student_tab revision_tab teacher_tab settings_tab support_tab about_tab"));
        QCOMPARE(titles(), all_titles);
        QCOMPARE(tabs->currentIndex(), 5);
    }

    // The icon ships with the installation, not with the data: a --root elsewhere still has it.
    void window_icon_comes_from_the_installation_whatever_the_root() {
        test::AppFixture f;
        // The data root has no resources folder, so an icon found below cannot have been read from
        // there.
        QVERIFY(!fs::exists(f.root() / "resources"));
        QVERIFY(!f.app().windowIcon().isNull());
        QVERIFY(!f.app().windowIcon().availableSizes().isEmpty());
        // The same icon when its images were decoded ahead, on another thread, as the program does.
        const QList<QImage> images =
            std::async(std::launch::async, [] { return read_icon_images(window_icon_file()); }).get();
        // The worker only decodes QImage objects, which Qt allows outside the GUI thread; the icon
        // is made from them here, on the main thread. Equal size lists show that no image was lost
        // on the way.
        QCOMPARE(icon_from_images(images).availableSizes(), QIcon(window_icon_file()).availableSizes());
    }

    // The window's refresh of the support tab once that tab is gone: a warning, nothing rebuilt.
    void update_without_the_support_tab_only_warns() {
        test::AppFixture f;
        DicteeApp& app = f.app();
        // Deleting the page also takes it out of the tab widget, so the update finds no support
        // tab to refresh.
        delete test::find<QWidget>(app, "support_tab");
        app.update_coffee_tab();
        QCOMPARE(app.status_bar()->text(),
                 QStringLiteral("Avertissement : L'onglet Café n'est pas encore initialisé."));
        // The warning has the ordinary status colour, not the red that set_status gives to errors.
        QCOMPARE(app.status_bar()->palette().color(QPalette::WindowText), QColor(QStringLiteral("#9CCCF6")));
        QVERIFY(app.findChild<QLabel*>(QStringLiteral("coffee_title_label")) == nullptr); // nothing rebuilt
    }

    void header_shows_title_and_subtitle() {
        test::AppFixture f;
        auto* title = f.app().findChild<QLabel*>(QStringLiteral("header_title"));
        auto* subtitle = f.app().findChild<QLabel*>(QStringLiteral("header_subtitle"));
        QVERIFY(title && subtitle);
        QCOMPARE(title->text(), QString::fromUtf8("\xF0\x9F\x8E\x93 Velora Zivov"));
        QVERIFY(title->font().bold());
        QCOMPARE(title->font().pointSize(), 22);
        QCOMPARE(title->palette().color(QPalette::WindowText), QColor(QStringLiteral("#BFE1FF")));
        QCOMPARE(subtitle->text(), QStringLiteral("Écoutez. Écrivez. Maîtrisez ..."));
    }

    // An error colour must not stick: the second message leaves out the error flag and has to
    // bring the normal colour back.
    void status_line_colours_follow_is_error() {
        test::AppFixture f;
        DicteeApp& app = f.app();
        QCOMPARE(app.status_bar()->height(), 28);
        app.set_status(QStringLiteral("Oups"), true);
        QCOMPARE(app.status_bar()->text(), QStringLiteral("Oups"));
        QCOMPARE(app.status_bar()->palette().color(QPalette::WindowText), QColor(QStringLiteral("#FF6B6B")));
        app.set_status(QStringLiteral("Bien"));
        QCOMPARE(app.status_bar()->textFormat(), Qt::PlainText); // "<b>" in a file name stays as typed
        QCOMPARE(app.status_bar()->palette().color(QPalette::WindowText), QColor(QStringLiteral("#9CCCF6")));
    }

    void posts_run_in_order_and_are_dropped_after_the_window_is_gone() {
        // Both are declared outside the inner block so that they outlive the window. The last post
        // below needs a poster that still exists, and the callbacks hold a reference to order.
        std::vector<int> order;
        std::shared_ptr<UiPoster> poster;
        {
            test::AppFixture f;
            poster = f.app().poster();
            std::thread worker([&] {
                for (int i = 0; i < 100; ++i) {
                    // i is captured by value, as each callback may run after the loop has moved
                    // on; order is captured by reference to collect the results.
                    poster->post([&order, i] { order.push_back(i); });
                }
            });
            // Joining first means that the worker is finished before this thread reads order, and
            // that all 100 posts have been made before the wait starts.
            worker.join();
            QVERIFY(test::AppFixture::wait_until([&] { return order.size() == 100; }));
            for (int i = 0; i < 100; ++i) {
                QCOMPARE(order[static_cast<size_t>(i)], i);
            }
        }
        // The fixture is gone by now. Events are processed once more so that a callback wrongly
        // kept in the queue would run and make the size 101.
        poster->post([&order] { order.push_back(-1); });
        QCoreApplication::processEvents();
        QCOMPARE(order.size(), size_t(100));
    }

    void damaged_database_is_set_aside_when_the_teacher_says_so() {
        test::TempDir root;
        const fs::path db = root / "Velora_Q.db";
        test::write_database_with_a_damaged_schema(db);
        // The bytes are read before the window starts, to be compared later with the file that was
        // set aside.
        const std::string damaged = test::read_file(db);
        auto dialogs = std::make_shared<test::FakeDialogs>();

        const auto app = window_on(root.path(), dialogs, true);

        QCOMPARE(dialogs->boxes.size(), size_t(1));
        QCOMPARE(dialogs->boxes[0].kind, QStringLiteral("question"));
        QCOMPARE(dialogs->boxes[0].title, QStringLiteral("Base de données endommagée"));
        // Exactly one file must appear: none would mean the damaged data was lost, and two that it
        // was moved twice.
        const std::vector<fs::path> aside = set_aside_files(root.path());
        QCOMPARE(aside.size(), size_t(1));
        const QString text = dialogs->boxes[0].text;
        QVERIFY2(text.startsWith(QStringLiteral("Le fichier des résultats « ") + QString::fromStdString(db.string()) +
                                 QStringLiteral(" » est endommagé")),
                 qPrintable(text));
        // The question already names the file that the damaged database ends up in, so the name
        // announced and the name used must be the same one.
        QVERIFY2(text.contains(QString::fromStdString("« " + aside[0].filename().string() + " »")), qPrintable(text));
        QCOMPARE(test::read_file(aside[0]), damaged); // kept as it was
        // Saving a result and reading it back at the original path shows that a usable database
        // took the place of the damaged one.
        save_result(db, "Léa", "CM1", "Dictée 1", 90, 10, 1, "Le chat dort.");
        QCOMPARE(query_results(db).size(), size_t(1)); // a new, working database
    }

    void damaged_database_is_left_alone_when_the_teacher_says_no() {
        test::TempDir root;
        const fs::path db = root / "Velora_Q.db";
        test::write_file(db, test::not_a_database());
        auto dialogs = std::make_shared<test::FakeDialogs>();
        // Refusing makes construction throw, so there is no window to inspect; what is left to
        // check is the recorded box and the files in root.
        QVERIFY_THROWS_EXCEPTION(StartupDeclined, window_on(root.path(), dialogs, false));
        QCOMPARE(dialogs->boxes.size(), size_t(1));
        QCOMPARE(test::read_file(db), test::not_a_database());
        // Nothing may be set aside after a refusal, not even as a copy next to the untouched
        // original.
        QVERIFY(set_aside_files(root.path()).empty());
        QVERIFY(!fs::exists(root / "VLrun.lock")); // the lock is given back
    }

    // Fixes the exact value behind each colour name. The default separator bar in the next test is
    // expected to have the same value as "fg_color".
    void theme_color_names() {
        QCOMPARE(theme_color(QStringLiteral("fg_color")), QColor(QStringLiteral("#2B2B2B")));
        QCOMPARE(theme_color(QStringLiteral("bg_color")), QColor(QStringLiteral("#242424")));
        QCOMPARE(theme_color(QStringLiteral("bg_color_text")), QColor(QStringLiteral("#1D1E1E")));
        QCOMPARE(theme_color(QStringLiteral("text_color")), QColor(QStringLiteral("#DCE4EE")));
        QCOMPARE(theme_color(QStringLiteral("border_color")), QColor(Qt::white));
    }

    void separator_bar_thickness_follows_orientation() {
        QWidget parent;
        auto* layout = new QVBoxLayout(&parent);
        auto* horizontal = new SeparatorBar(&parent);
        // The first bar takes every default, which gives a horizontal bar 2 pixels thick; this one
        // sets orientation, colour and thickness itself.
        auto* vertical = new SeparatorBar(&parent, QStringLiteral("vertical"), QColor(Qt::red), 5);
        layout->addWidget(horizontal);
        layout->addWidget(vertical);
        parent.resize(300, 200);
        // The layout gives the bars their sizes when the parent is shown; read earlier, they would
        // not yet reflect the 300 by 200 window.
        parent.show();
        QCOMPARE(horizontal->height(), 2);
        // A lower bound and not 300, because the layout's margins take part of the width.
        QVERIFY(horizontal->width() > 200);
        QCOMPARE(vertical->width(), 5);
        QCOMPARE(vertical->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(horizontal->palette().color(QPalette::Window), QColor(QStringLiteral("#2B2B2B")));
        QCOMPARE(vertical->palette().color(QPalette::Window), QColor(Qt::red));
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included after it for its
// Q_OBJECT code to be compiled in.
VELORA_QTEST_MAIN(MainWindowTest)

#include "main_window_test.moc"
