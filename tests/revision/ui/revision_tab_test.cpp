/*
 * Drives the revision tab the way a pupil does: choose a course in the menu, click the open
 * button, then look at the page column, its images and the status line. Courses are written into
 * the fixture's folder either before the tab is built or later, followed by load_pdf_list. Pages
 * are drawn by a worker and applied through the event loop, so a test has to wait until
 * display_under_way() is false, and for pages further down until their image is no longer null.
 * The first show opens a course by itself, and that display must be over before a test clicks.
 */
#include "base/ui/tab_titles.h"
#include "base/ui/theme.h"
#include "revision/pdf_builder.h"
#include "revision/ui/pdf_canvas.h"
#include "revision/ui/revision_tab.h"
#include "support/ui/qtest_main.h"
#include "support/ui/tab_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <QtTest>
#include <algorithm>

#include <gtest/gtest.h>

using namespace velora;
using velora::test::build_course_pdf;
using velora::test::build_pdf;

namespace {

// The status line takes this colour for every failure tested here, including a click with no
// course chosen.
const QColor ERROR_COLOR(QStringLiteral("#FF6B6B"));
// Used for the empty status line at the start and for the success message.
const QColor NORMAL_COLOR(QStringLiteral("#9CCCF6"));
const std::string SQUARE = "0 0 1 rg 50 50 100 100 re f";

RevisionTab& revision(QWidget& app) {
    return *test::find<RevisionTab>(app, "revision_tab");
}
QComboBox* pdf_combo(QWidget& app) {
    return test::find<QComboBox>(app, "pdf_combo");
}
QPushButton* pdf_open_btn(QWidget& app) {
    return test::find<QPushButton>(app, "pdf_open_btn");
}
QLabel* revision_status(QWidget& app) {
    return test::find<QLabel>(app, "revision_status");
}
QScrollArea* pdf_canvas(QWidget& app) {
    return test::find<QScrollArea>(app, "pdf_canvas");
}
QWidget* pdf_frame(QWidget& app) {
    return test::find<QWidget>(app, "pdf_frame");
}
// One entry for each page in the column, with a null image while that page is not drawn. This is a
// reference to the tab's own list, so its contents change as pages are drawn and dropped.
const std::vector<QImage>& pdf_images(QWidget& app) {
    return revision(app).page_images();
}

QColor color_of(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

QStringList menu_entries(const QComboBox* combo) {
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i) {
        entries << combo->itemText(i);
    }
    return entries;
}

// How long a page may take to render on a loaded machine before a test gives up: a bound on
// waiting, never a check of speed.
constexpr int PAGE_WAIT_MS = 30000;

// The tab on screen, as a pupil sees it, once the first course it opens on its first show is on show.
void show_revision_tab(QWidget& app) {
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    // Runs what the first show has posted, so that the wait below does not look before the
    // automatic opening has begun.
    QCoreApplication::processEvents();
    // A click during a display is ignored, so a test that went on too early would lose its own
    // opening. With no course in the folder nothing is under way and the wait ends at once.
    QVERIFY(test::wait_until([&] { return !revision(app).display_under_way(); }, PAGE_WAIT_MS));
    QCoreApplication::sendPostedEvents();
}

void choose(QWidget& app, const QString& entry) {
    const int index = pdf_combo(app)->findText(entry);
    // An entry missing from the menu ends this helper only; the calling test continues with the
    // previous choice.
    QVERIFY2(index >= 0, qPrintable(entry));
    pdf_combo(app)->setCurrentIndex(index);
    // The menu and the tab hold the choice separately, and they must agree before the course is
    // opened.
    QCOMPARE(revision(app).chosen_course(), entry);
}

// A click on the open button, then the wait until the pages (or the failure) are on show, laid
// out in the column (the layout follows through events of its own).
void open_chosen(QWidget& app) {
    QTest::mouseClick(pdf_open_btn(app), Qt::LeftButton);
    QVERIFY(test::TabContext::wait_until([&] { return !revision(app).display_under_way(); }, PAGE_WAIT_MS));
    QCoreApplication::sendPostedEvents();
}

int page_labels(QWidget& app) {
    int count = 0;
    for (QLabel* label : pdf_frame(app)->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        // isVisibleTo asks whether the label would show if the frame did, so the count does not
        // depend on the window being on screen. Hidden labels are left out.
        count += label->isVisibleTo(pdf_frame(app)) ? 1 : 0;
    }
    return count;
}

// The three shapes make the zoom differ from page to page. At a display width of 595 the pages
// would be 842, 421 and about 420 pixels tall.
void write_mixed_course(const AppPaths& paths, const std::string& name) {
    // A4, twice as wide, A4 turned a quarter.
    test::write_file(paths.cours_dir / name,
                     build_pdf({{595, 842, 0, SQUARE}, {1190, 842, 0, SQUARE}, {595, 842, 90, SQUARE}}));
}

} // namespace

// Each test makes its own TabFixture, with its own course folder, choice and status line. Tests
// that look at the column's layout or at pixels show the window first; those about the menu can
// leave it hidden, and the automatic opening then stays out of the way.
class RevisionTabTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void with_no_course_the_menu_holds_one_empty_entry() {
        test::TabFixture<RevisionTab> f;
        QWidget& app = f.window();
        // A list made while the tab is built has one empty entry when there is no course. The text
        // "(Aucun PDF)" appears only after a reload.
        QCOMPARE(menu_entries(pdf_combo(app)), QStringList{QString()});
        QCOMPARE(revision(app).chosen_course(), QString());
        QCOMPARE(revision(app).course_folder(), QString::fromStdString(path_to_utf8(f.paths().cours_dir)));
        QCOMPARE(pdf_open_btn(app)->text(), QStringLiteral("\U0001F4C4 Ouvrir "));
        QCOMPARE(pdf_open_btn(app)->width(), 200);
        QCOMPARE(revision_status(app)->text(), QString());
        QCOMPARE(color_of(revision_status(app)), NORMAL_COLOR);

        // An empty choice ends in the status line straight away, with no file looked for.
        open_chosen(app);
        QCOMPARE(revision_status(app)->text(), QStringLiteral("Aucun PDF sélectionné."));
        QCOMPARE(color_of(revision_status(app)), ERROR_COLOR);
    }

    // The revision tab is never a blank page: its first show opens the first course, on the theme's
    // colour around the white pages; without a course it says so, in the theme's colours.
    void the_first_show_opens_the_first_course() {
        test::TabFixture<RevisionTab> f([](const AppPaths& p) {
            write_mixed_course(p, "accords.pdf");
            test::write_file(p.cours_dir / "une.pdf", build_pdf({{420, 595, 0, SQUARE}}));
        });
        QWidget& app = f.window();
        // Read from the tab instead of being written out, so the test does not depend on the order
        // of the two courses.
        const QString first = revision(app).chosen_course();
        QCOMPARE(revision(app).column_message(), QStringLiteral("Choisis un cours, puis clique sur « Ouvrir »."));
        app.show();
        // Waits for the success text, not for display_under_way() to turn false, which could
        // already be so before the opening starts. No button has been clicked, so the text can
        // only come from the first show.
        QVERIFY(test::wait_until(
            [&] { return revision_status(app)->text() == first + QStringLiteral(" affiché avec succès ✅"); },
            PAGE_WAIT_MS));
        QCoreApplication::sendPostedEvents();
        QVERIFY(page_labels(app) > 0);
        QVERIFY(!pdf_images(app).front().isNull());
        QCOMPARE(revision(app).column_message(), QString());
        const QImage shot = pdf_canvas(app)->viewport()->grab().toImage();
        // The pages are drawn 20 pixels narrower than the view, so a point 3 pixels from the edge
        // falls on the column's background.
        QCOMPARE(shot.pixelColor(3, 3), theme_color(ThemeRole::text_box));  // beside the first page
        QCOMPARE(shot.pixelColor(shot.width() / 2, 40), QColor(Qt::white)); // on its white paper

        // Shown again later, it keeps the course the pupil chose.
        choose(app, first == QStringLiteral("une.pdf") ? QStringLiteral("accords.pdf") : QStringLiteral("une.pdf"));
        open_chosen(app);
        const QString chosen = revision(app).chosen_course();
        f.tab().hide(); // the pupil goes to another tab, and comes back
        f.tab().show();
        QCoreApplication::processEvents();
        // Coming back to the tab starts no new display. Were the first course opened again, the
        // pupil's own choice would be lost.
        QVERIFY(!revision(app).display_under_way());
        QCOMPARE(revision_status(app)->text(), chosen + QStringLiteral(" affiché avec succès ✅"));
    }

    void without_a_course_the_first_show_says_so() {
        test::TabFixture<RevisionTab> f;
        QWidget& app = f.window();
        show_revision_tab(app);
        // Without a course the message says that none has arrived, instead of inviting the pupil
        // to click.
        QCOMPARE(revision(app).column_message(),
                 QStringLiteral("Aucun cours pour l'instant.\nLes cours PDF de ton enseignant apparaîtront ici."));
        QCOMPARE(revision_status(app)->text(), QString()); // nothing was opened, so nothing failed
        QCOMPARE(color_of(test::find<QLabel>(app, "revision_column_message")), theme_color(ThemeRole::muted));
        const QImage shot = pdf_canvas(app)->viewport()->grab().toImage();
        // The bottom corner is checked because an empty column must still be painted down to the
        // end of the view.
        QCOMPARE(shot.pixelColor(3, shot.height() - 3), theme_color(ThemeRole::text_box));

        // The first course arrives with a reload: the column says how to open it.
        test::write_file(f.paths().cours_dir / "une.pdf", build_pdf({{420, 595, 0, SQUARE}}));
        // The reload changes the message but opens nothing: the automatic opening belongs to the
        // first show, which has passed.
        f.tab().load_pdf_list();
        QCOMPARE(revision(app).column_message(), QStringLiteral("Choisis un cours, puis clique sur « Ouvrir »."));
    }

    void the_build_time_list_has_no_placeholder_and_picks_the_first_course() {
        test::TabFixture<RevisionTab> f([](const AppPaths& p) {
            // The extension counts in capitals too, while a text file and a folder named like a
            // PDF are left out. The content is a single letter because listing does not need a
            // readable document.
            test::write_file(p.cours_dir / "Homophones.PDF", "x");
            test::write_file(p.cours_dir / "notes.txt", "x");
            std::filesystem::create_directories(p.cours_dir / "Anciens.pdf");
        });
        QCOMPARE(menu_entries(pdf_combo(f.window())), QStringList{QStringLiteral("Homophones.PDF")});
        QCOMPARE(revision(f.window()).chosen_course(), QStringLiteral("Homophones.PDF"));
    }

    void reloads_follow_the_placeholder_rules() {
        test::TabFixture<RevisionTab> f;
        QWidget& app = f.window();
        // The first reload replaces the empty entry from the build with the placeholder, and the
        // choice follows it.
        f.tab().load_pdf_list(); // still no course
        QCOMPARE(menu_entries(pdf_combo(app)), QStringList{QStringLiteral("(Aucun PDF)")});
        QCOMPARE(revision(app).chosen_course(), QStringLiteral("(Aucun PDF)"));
        QCOMPARE(pdf_combo(app)->currentText(), QStringLiteral("(Aucun PDF)"));

        // The placeholder stays chosen when courses arrive: it is still an entry.
        test::write_file(f.paths().cours_dir / "accords.pdf", "x");
        f.tab().load_pdf_list();
        QCOMPARE(menu_entries(pdf_combo(app)),
                 (QStringList{QStringLiteral("(Aucun PDF)"), QStringLiteral("accords.pdf")}));
        QCOMPARE(revision(app).chosen_course(), QStringLiteral("(Aucun PDF)"));
        // The placeholder is a menu entry but not a course: opening it gives the same message as
        // an empty choice.
        open_chosen(app);
        QCOMPARE(revision_status(app)->text(), QStringLiteral("Aucun PDF sélectionné."));

        choose(app, QStringLiteral("accords.pdf"));
        test::write_file(f.paths().cours_dir / "zèbre.pdf", "x");
        f.tab().load_pdf_list();
        // A reload keeps the current choice as long as its file is still listed, even when other
        // courses have arrived.
        QCOMPARE(revision(app).chosen_course(), QStringLiteral("accords.pdf")); // still listed: kept
        QCOMPARE(pdf_combo(app)->currentText(), QStringLiteral("accords.pdf"));

        std::filesystem::remove(f.paths().cours_dir / "accords.pdf");
        // The chosen file has left the list, so the choice moves to the first course and not back
        // to the placeholder.
        f.tab().load_pdf_list();
        QCOMPARE(revision(app).chosen_course(), QStringLiteral("zèbre.pdf")); // gone: the first course

        // The course folder itself disappears: the placeholder alone, and no error.
        std::filesystem::remove_all(f.paths().cours_dir);
        // Counted just before the reload, so that only a message sent by the reload itself would
        // make the comparison fail.
        const std::size_t statuses_before = f.statuses().size();
        f.tab().load_pdf_list();
        QCOMPARE(menu_entries(pdf_combo(app)), QStringList{QStringLiteral("(Aucun PDF)")});
        QCOMPARE(revision(app).chosen_course(), QStringLiteral("(Aucun PDF)"));
        QCOMPARE(f.statuses().size(), statuses_before); // nothing on the status line
    }

    void after_the_first_courses_arrive_the_first_one_is_chosen() {
        test::TabFixture<RevisionTab> f;
        test::write_file(f.paths().cours_dir / "Fiche.pdf", "x");
        // Here the choice before the reload is the empty entry, which is not in the new list, so
        // the first course is taken. Had a reload run earlier with no course, "(Aucun PDF)" would
        // have been the choice and would have stayed.
        f.tab().load_pdf_list();
        QCOMPARE(menu_entries(pdf_combo(f.window())),
                 (QStringList{QStringLiteral("(Aucun PDF)"), QStringLiteral("Fiche.pdf")}));
        QCOMPARE(revision(f.window()).chosen_course(), QStringLiteral("Fiche.pdf"));
    }

    void a_viewer_built_without_its_folder_says_so_once_a_course_is_chosen() {
        testing::internal::CaptureStdout();
        // The folder is removed before the tab is built. The capture starts earlier still, because
        // the message is printed during the construction.
        test::TabFixture<RevisionTab> f([](const AppPaths& p) { std::filesystem::remove_all(p.cours_dir); });
        const std::string printed = testing::internal::GetCapturedStdout();
        QVERIFY(printed.find("ERREUR : Dossier de cours non défini, introuvable ou inaccessible.\n"
                             "-----------------------------------\n\n") != std::string::npos);
        QWidget& app = f.window();
        QCOMPARE(revision(app).course_folder(), QString());

        // The course is now on disk and the reload lists it, but the viewer still has the empty
        // folder it was given when built. Opening therefore fails on the folder and not on the
        // file.
        write_mixed_course(f.paths(), "cours.pdf");
        f.tab().load_pdf_list();
        QCOMPARE(revision(app).chosen_course(), QStringLiteral("cours.pdf"));
        open_chosen(app);
        QCOMPARE(revision_status(app)->text(),
                 QStringLiteral("Erreur : Chemin du dossier (COURS_DIR) non initialisé."));
        QCOMPARE(color_of(revision_status(app)), ERROR_COLOR);
        QVERIFY(pdf_images(app).empty());
    }

    void every_page_comes_out_at_the_display_width_and_the_column_follows_the_canvas() {
        test::TabFixture<RevisionTab> f([](const AppPaths& p) { write_mixed_course(p, "Participe passé.pdf"); });
        QWidget& app = f.window();
        show_revision_tab(app);

        // The loading text is on screen before the pages are drawn.
        QString seen_while_loading;
        // A zero timer fires on the first turn of the event loop, which happens inside the wait in
        // open_chosen, after the click has set the loading text. The local string outlives the
        // timer because open_chosen returns only after that wait.
        QTimer::singleShot(0, &app, [&] { seen_while_loading = revision_status(app)->text(); });
        open_chosen(app);
        QCOMPARE(seen_while_loading, QStringLiteral("Chargement de Participe passé.pdf..."));

        QCOMPARE(revision_status(app)->text(), QStringLiteral("Participe passé.pdf affiché avec succès ✅"));
        QCOMPARE(color_of(revision_status(app)), NORMAL_COLOR);
        const int canvas_width = pdf_canvas(app)->viewport()->width();
        QCOMPARE(pdf_images(app).size(), size_t(3));
        // The column fills the view and the pages leave 20 pixels of it free. This width is worked
        // out from the view, so it changes with the window.
        QCOMPARE(revision(app).display_width(), canvas_width - 20);
        // The first page is in view: drawn before the display ends. The others come as the view
        // gets near them; each is drawn at the display width.
        QCOMPARE(pdf_images(app)[0].width(), canvas_width - 20);
        // Brings the lower pages near the view, which is what gets them drawn. With only three
        // pages, the first one is still held at the bottom.
        pdf_canvas(app)->verticalScrollBar()->setValue(pdf_canvas(app)->verticalScrollBar()->maximum());
        for (std::size_t i = 0; i < 3; ++i) {
            // The images arrive from the worker through the event loop, so the check is repeated
            // until they do.
            QTRY_VERIFY(!pdf_images(app)[i].isNull());
            QCOMPARE(pdf_images(app)[i].width(), canvas_width - 20);
            QVERIFY(!pdf_images(app)[i].hasAlphaChannel());
        }
        // The page twice as wide came out at half the zoom: half as tall as the first one.
        QVERIFY(std::abs(pdf_images(app)[1].height() * 2 - pdf_images(app)[0].height()) <= 2);
        QCOMPARE(page_labels(app), 3);
        QCOMPARE(pdf_frame(app)->width(), canvas_width);
        QVERIFY(pdf_frame(app)->height() > pdf_canvas(app)->viewport()->height());
        // The scroll range is just the part of the column that does not fit, so the last page can
        // reach the bottom of the view with no empty space after it.
        QCOMPARE(pdf_canvas(app)->verticalScrollBar()->maximum(),
                 pdf_frame(app)->height() - pdf_canvas(app)->viewport()->height());
        QCOMPARE(pdf_canvas(app)->horizontalScrollBar()->isVisible(), false);

        // A wider window widens the white column, and the pages in view are drawn again at the
        // new width (none stays cropped or narrow), taller in proportion.
        const int first_height = pdf_images(app)[0].height();
        app.resize(app.width() + 200, app.height());
        QTRY_COMPARE(pdf_frame(app)->width(), pdf_canvas(app)->viewport()->width());
        QCOMPARE(pdf_canvas(app)->viewport()->width(), canvas_width + 200);
        // The view gains the whole 200 pixels and the margin stays at 20, so the display width is
        // 200 - 20 = 180 above the old view width.
        QCOMPARE(revision(app).display_width(), canvas_width + 180);
        // Only pages near the view are drawn again, so the view goes back to the top before the
        // first page is checked.
        pdf_canvas(app)->verticalScrollBar()->setValue(0);
        QTRY_COMPARE(pdf_images(app)[0].width(), canvas_width + 180);
        QVERIFY(pdf_images(app)[0].height() > first_height);
        // The label is resized by the layout, which may run after the new image is in place.
        QTRY_COMPARE(pdf_frame(app)->findChildren<PdfPageLabel*>().front()->height(), pdf_images(app)[0].height());
    }

    // A long course holds only the pages near the view, whatever the scroll: far ones are dropped
    // and drawn again when the view comes back.
    void a_long_course_holds_only_the_pages_near_the_view() {
        test::TabFixture<RevisionTab> f(
            [](const AppPaths& p) { test::write_file(p.cours_dir / "long.pdf", build_course_pdf(40)); });
        QWidget& app = f.window();
        show_revision_tab(app);
        open_chosen(app);
        // The list has its full length from the start; only the images are held back, so the
        // length says nothing about how much is drawn.
        QCOMPARE(pdf_images(app).size(), size_t(40));
        QScrollBar* bar = pdf_canvas(app)->verticalScrollBar();
        const auto held = [&] {
            // Counts the pages that hold an image at this moment, which is what the limit of 8
            // applies to.
            return std::count_if(pdf_images(app).begin(), pdf_images(app).end(),
                                 [](const QImage& image) { return !image.isNull(); });
        };
        QVERIFY(held() >= 1);
        // Steps of half a view bring every page into sight at least once. Events are run after
        // each step so that pages can be requested, applied and dropped as they would be in real
        // scrolling.
        for (int value = 0; value <= bar->maximum(); value += pdf_canvas(app)->viewport()->height() / 2) {
            bar->setValue(value);
            QCoreApplication::processEvents();
            QVERIFY2(held() <= 8, qPrintable(QString::number(held())));
        }
        bar->setValue(bar->maximum());
        QTRY_VERIFY(!pdf_images(app).back().isNull());
        // Read after the last page has arrived: the first is by then far from the view and must
        // have been let go. The same is checked the other way round after scrolling back up.
        QVERIFY(pdf_images(app).front().isNull());
        bar->setValue(0);
        QTRY_VERIFY(!pdf_images(app).front().isNull());
        QVERIFY(pdf_images(app).back().isNull());
        QCOMPARE(revision_status(app)->text(), QStringLiteral("long.pdf affiché avec succès ✅"));
    }

    // The click returns before any page is drawn: the pages come from a worker, through posts
    // that only the event loop applies, so the window answers meanwhile.
    void pages_are_drawn_while_the_window_goes_on() {
        test::TabFixture<RevisionTab> f([](const AppPaths& p) { write_mixed_course(p, "cours.pdf"); });
        QWidget& app = f.window();
        show_revision_tab(app);
        // A plain click instead of open_chosen, which would wait and hide the state between the
        // click and the first page.
        QTest::mouseClick(pdf_open_btn(app), Qt::LeftButton);
        QVERIFY(revision(app).display_under_way());
        // The first show had already put three pages in the column. They are gone as soon as the
        // new opening starts, and none of the new ones can appear until the event loop runs.
        QCOMPARE(page_labels(app), 0);
        QTest::mouseClick(pdf_open_btn(app), Qt::LeftButton); // a second click meanwhile changes nothing
        QVERIFY(test::TabContext::wait_until([&] { return !revision(app).display_under_way(); }, PAGE_WAIT_MS));
        // Three labels and not six: the ignored click has not added a second set.
        QCOMPARE(page_labels(app), 3);
        QCOMPARE(revision_status(app)->text(), QStringLiteral("cours.pdf affiché avec succès ✅"));
    }

    void a_course_name_that_looks_like_markup_is_shown_as_it_is() {
        // The unclosed tag is enough for a label that detects its format by itself to take the
        // name for rich text.
        test::TabFixture<RevisionTab> f([](const AppPaths& p) { write_mixed_course(p, "Les <b>accords.pdf"); });
        QWidget& app = f.window();
        show_revision_tab(app);
        open_chosen(app);
        QLabel* status = revision_status(app);
        QCOMPARE(status->text(), QStringLiteral("Les <b>accords.pdf affiché avec succès ✅"));
        // Drawn as plain text: the same pixels as the label forced to plain text.
        const QImage shown = status->grab().toImage();
        status->setTextFormat(Qt::PlainText);
        QCOMPARE(shown, status->grab().toImage());
    }

    void a_page_that_fails_leaves_the_pages_before_it_on_show() {
        test::TabFixture<RevisionTab> f([](const AppPaths& p) {
            test::write_file(p.cours_dir / "cassé.pdf", build_pdf({{595, 842, 0, SQUARE}, {595, 842, 0, SQUARE}}, 3));
        });
        QWidget& app = f.window();
        show_revision_tab(app);
        open_chosen(app);
        // The reason is the one PdfError carries for that page, placed after the tab's own prefix.
        QCOMPARE(revision_status(app)->text(),
                 QStringLiteral("Erreur d'affichage PDF : cannot find page 3 in page tree"));
        QCOMPARE(color_of(revision_status(app)), ERROR_COLOR);
        // The file declares three pages but only two can be loaded. The list stops at those two
        // instead of keeping an empty place for the third.
        QCOMPARE(pdf_images(app).size(), size_t(2));
        QCOMPARE(page_labels(app), 2);
    }

    void a_document_without_pages_says_so() {
        test::TabFixture<RevisionTab> f(
            [](const AppPaths& p) { test::write_file(p.cours_dir / "vide.pdf", build_pdf({})); });
        QWidget& app = f.window();
        show_revision_tab(app);
        open_chosen(app);
        // A page tree with no kids and a count of 0 opens without an error, so this case has its
        // own message and not the display error prefix.
        QCOMPARE(revision_status(app)->text(), QStringLiteral("vide.pdf ne contient aucune page."));
        QCOMPARE(color_of(revision_status(app)), ERROR_COLOR);
        QCOMPARE(page_labels(app), 0);
    }

    void unreadable_files_report_the_reason_and_show_no_page() {
        test::TabFixture<RevisionTab> f([](const AppPaths& p) {
            test::write_file(p.cours_dir / "vide.pdf", "");
            // A name made of the extension alone is still listed and can be chosen.
            test::write_file(p.cours_dir / ".pdf", "Ceci n'est pas un PDF.");
            std::filesystem::copy_file(std::filesystem::path(VELORA_FIXTURES_DIR) / "revision" /
                                           "EncryptedWithUserPassword.pdf",
                                       p.cours_dir / "protégé.pdf");
            write_mixed_course(p, "bon.pdf");
        });
        QWidget& app = f.window();
        show_revision_tab(app);
        for (const QString& name :
             {QStringLiteral("vide.pdf"), QStringLiteral(".pdf"), QStringLiteral("protégé.pdf")}) {
            // A readable course is opened before each bad one, so that there are three pages on
            // show for the failure to remove.
            choose(app, QStringLiteral("bon.pdf"));
            open_chosen(app);
            QCOMPARE(pdf_images(app).size(), size_t(3));

            choose(app, name);
            open_chosen(app);
            const QString status = revision_status(app)->text();
            // Only the prefix and the presence of a reason are checked, because the wording
            // differs from one kind of bad file to another.
            QVERIFY2(status.startsWith(QStringLiteral("Erreur d'affichage PDF : ")), qPrintable(status));
            QVERIFY2(status.size() > QStringLiteral("Erreur d'affichage PDF : ").size(), qPrintable(status));
            QCOMPARE(color_of(revision_status(app)), ERROR_COLOR);
            // A file that exists but cannot be opened clears the column, so the pages of the
            // previous course are not left under an error about another one.
            QVERIFY(pdf_images(app).empty());
            QCOMPARE(page_labels(app), 0);
        }
    }

    void a_file_gone_since_the_listing_leaves_the_pages_on_show() {
        test::TabFixture<RevisionTab> f([](const AppPaths& p) {
            write_mixed_course(p, "a.pdf");
            write_mixed_course(p, "b.pdf");
        });
        QWidget& app = f.window();
        show_revision_tab(app);
        choose(app, QStringLiteral("a.pdf"));
        open_chosen(app);
        QCOMPARE(pdf_images(app).size(), size_t(3));
        // The copy shares its pixel buffer with the page on show and keeps it alive, which makes
        // the address comparison at the end meaningful.
        const QImage first = pdf_images(app)[0];

        // The list is not reloaded, so the menu still offers the file after it has gone.
        std::filesystem::remove(f.paths().cours_dir / "b.pdf");
        choose(app, QStringLiteral("b.pdf"));
        open_chosen(app);
        QCOMPARE(revision_status(app)->text(), QStringLiteral("Fichier introuvable."));
        QCOMPARE(color_of(revision_status(app)), ERROR_COLOR);
        QCOMPARE(pdf_images(app).size(), size_t(3));
        // The same buffer address means that the page was left alone, not cleared and drawn again
        // with equal pixels. A missing file is noticed before the column is touched.
        QVERIFY(pdf_images(app)[0].constBits() == first.constBits());
        QCOMPARE(page_labels(app), 3);
    }

    void the_next_document_replaces_the_pages_of_the_last() {
        test::TabFixture<RevisionTab> f([](const AppPaths& p) {
            write_mixed_course(p, "trois.pdf");
            test::write_file(p.cours_dir / "une.pdf", build_pdf({{420, 595, 0, SQUARE}}));
        });
        QWidget& app = f.window();
        show_revision_tab(app);
        choose(app, QStringLiteral("trois.pdf"));
        open_chosen(app);
        QCOMPARE(page_labels(app), 3);
        choose(app, QStringLiteral("une.pdf"));
        open_chosen(app);
        QCOMPARE(revision_status(app)->text(), QStringLiteral("une.pdf affiché avec succès ✅"));
        QCOMPARE(pdf_images(app).size(), size_t(1));
        // The old labels must be gone along with the old images, otherwise this would count up to
        // four.
        QCOMPARE(page_labels(app), 1);
    }

    void wheel_notches_scroll_whole_units_of_a_tenth_of_the_view() {
        test::TabFixture<RevisionTab> f([](const AppPaths& p) { write_mixed_course(p, "long.pdf"); });
        QWidget& app = f.window();
        show_revision_tab(app);
        open_chosen(app);
        QScrollBar* bar = pdf_canvas(app)->verticalScrollBar();
        // A tenth of the view in whole pixels: a view 605 pixels tall gives a unit of 60.
        const int unit = pdf_canvas(app)->viewport()->height() / 10;
        QVERIFY(unit > 0);
        // The test goes down two units at most, so the lower end of the bar cannot affect the
        // values compared.
        QVERIFY(bar->maximum() > 3 * unit);

        // Synthesised wheel events do not travel up from a page to its parents (real ones do), so
        // they go to the canvas's view.
        QWidget* view = pdf_canvas(app)->viewport();
        // Builds a wheel event with the given vertical angle, where 120 is one notch and a
        // negative value scrolls down. sendEvent delivers it before returning, so the bar can be
        // read straight after each call.
        auto wheel = [&](int delta) {
            const QPointF pos(10, 10);
            QWheelEvent event(pos, view->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(view, &event);
        };
        QCOMPARE(bar->value(), 0);
        wheel(60);
        QCOMPARE(bar->value(), 0);
        // Two notches down move exactly two units. The half notch sent before is not carried over:
        // with it the total would be -180, which is only one whole notch.
        wheel(-240);
        QCOMPARE(bar->value(), 2 * unit);
        wheel(-60);
        QCOMPARE(bar->value(), 2 * unit);
        // One notch up moves one unit back. Had the last -60 been kept, the sum would be 60 and
        // the bar would not move.
        wheel(120);
        QCOMPARE(bar->value(), unit);
        // Three notches up with one unit left to go: the value stops at 0.
        wheel(360);
        QCOMPARE(bar->value(), 0);
    }
};

VELORA_QTEST_MAIN(RevisionTabTest)

#include "revision_tab_test.moc"
