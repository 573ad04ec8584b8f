/*
 * Checks two tabs of fixed content: the support tab, with its QR image or a placeholder box, and
 * the about tab, with its version and contact details. TabFixture builds each tab, after running a
 * callback that can put files in the application's folders, and the tests then find widgets by
 * object name and compare text, fonts, colours and sizes. The support tab fills its frame only
 * when first shown or when update_coffee_tab is called, so a test must do one of these before it
 * looks for labels.
 */
#include "base/ui/separator_bar.h"
#include "revision/about_info.h"
#include "revision/ui/about_tab.h"
#include "revision/ui/support_tab.h"
#include "support/ui/qtest_main.h"
#include "support/ui/tab_fixture.h"

#include <QFrame>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QtTest>

#include <gtest/gtest.h>

using namespace velora;

namespace {

// The folder is created first because the fixture starts without it. The format is passed
// explicitly, so the bytes written follow the argument and not the extension of the configured
// path. A failed save ends this helper only; the calling test goes on.
void write_qr(const std::filesystem::path& file, int w, int h, const char* format = "JPG") {
    std::filesystem::create_directories(file.parent_path());
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(QStringLiteral("#202020")));
    QVERIFY(image.save(QString::fromStdString(path_to_utf8(file)), format));
}

using SupportFixture = test::TabFixture<SupportTab>;
using AboutFixture = test::TabFixture<AboutTab>;

// The support tab builds its content when first shown.
void show_support_tab(SupportFixture& f) {
    f.show();
    QCoreApplication::processEvents();
}

QFrame* coffee_center_frame(QWidget& app) {
    return test::find<QFrame>(app, "coffee_center_frame");
}

// Null means that no image is on show, which several tests expect. The search stays inside the
// centre frame, so a label elsewhere in the window cannot match.
QLabel* qr_image(QWidget& app) {
    return coffee_center_frame(app)->findChild<QLabel*>(QStringLiteral("qr_image_label"));
}

QLabel* placeholder(QWidget& app) {
    return coffee_center_frame(app)->findChild<QLabel*>(QStringLiteral("qr_placeholder_label"));
}

// Names the missing label in the log, since a null pointer alone would not tell which one was
// absent.
QLabel* about_label(QWidget& app, const char* name) {
    auto* label = app.findChild<QLabel*>(QString::fromLatin1(name));
    if (label == nullptr) {
        qWarning("no label %s", name);
    }
    return label;
}

// WindowText is the palette role that a label draws its text with.
QColor color_of(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

} // namespace

// QtTest runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot of the same name without it. Each test builds its own fixture, so no tab content
// passes from one to the next.
class InfoTabsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void without_support_folder_the_placeholder_shows() {
        SupportFixture f;
        QWidget& app = f.window();
        QVERIFY(!std::filesystem::exists(f.paths().coffee_dir));
        QVERIFY(coffee_center_frame(app) != nullptr);
        // Nothing is built, nor any image read, before the tab is shown.
        QVERIFY(coffee_center_frame(app)->findChild<QLabel*>() == nullptr);
        show_support_tab(f);
        QLabel* title = coffee_center_frame(app)->findChild<QLabel*>(QStringLiteral("coffee_title_label"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("\U0001F496 Soutenez Velora Zivov \U0001F496"));
        QCOMPARE(title->font().pointSize(), 24);
        QVERIFY(title->font().bold());
        QCOMPARE(color_of(title), QColor(QStringLiteral("#F39C12")));
        QLabel* text = coffee_center_frame(app)->findChild<QLabel*>(QStringLiteral("coffee_text_label"));
        QCOMPARE(text->text(), QStringLiteral("Votre soutien aide à maintenir et améliorer l'application."));
        QCOMPARE(text->font().pointSize(), 14);

        // Kept until the end of the test, where the pointer is compared with the box found after
        // the tab has been hidden and shown again.
        QLabel* box = placeholder(app);
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("[ IMAGE QR INDISPONIBLE ]"));
        QCOMPARE(box->size(), QSize(250, 150));
        QCOMPARE(box->font().pointSize(), 18);
        QVERIFY(qr_image(app) == nullptr);

        // Shown again later: the content built the first time stays.
        f.tab().hide();
        f.tab().show();
        QCoreApplication::processEvents();
        // Pointers are compared, not texts: a rebuilt box would look the same but be another
        // object.
        QCOMPARE(coffee_center_frame(app)->findChild<QLabel*>(QStringLiteral("qr_placeholder_label")), box);
    }

    void an_update_that_brings_the_image_replaces_the_placeholder() {
        SupportFixture f;
        QWidget& app = f.window();
        write_qr(f.paths().coffee_qr_code, 500, 300);
        // The tab has not been shown yet, so this call has to build the content as well as read
        // the image.
        f.tab().update_coffee_tab();
        QCOMPARE(f.last_status().message, QStringLiteral("Onglet 'Offrir un Café' actualisé."));
        QVERIFY(!f.last_status().is_error);
        QVERIFY(placeholder(app) == nullptr);
        QLabel* image = qr_image(app);
        QVERIFY(image);
        QCOMPARE(image->text(), QString());
        // The limit is a square of 250: 500x300 is halved to 250x150, and the label takes the size
        // of its picture.
        QCOMPARE(image->size(), QSize(250, 150));
        QCOMPARE(image->pixmap().size(), QSize(250, 150));
        // One set of content, not one per refresh.
        f.tab().update_coffee_tab();
        // The three labels are the title, the text and the image. A second set left in the frame
        // would raise the count.
        QCOMPARE(coffee_center_frame(app)->findChildren<QLabel*>().size(), 3);
    }

    void the_image_is_scaled_into_its_square_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QSize>("shown");
        QTest::addRow("500x300") << 500 << 300 << QSize(250, 150);
        // The longer side decides: 1000 becomes 250, a factor of a quarter, so 300 becomes 75.
        QTest::addRow("300x1000") << 300 << 1000 << QSize(75, 250);
        // Small images are enlarged as well: 100x50 grows 2.5 times to 250x125.
        QTest::addRow("100x50") << 100 << 50 << QSize(250, 125);
        // The expected side is 249, one short of the limit, so a change in how the scaled size is
        // rounded shows up here.
        QTest::addRow("333x333") << 333 << 333 << QSize(249, 249);
    }
    void the_image_is_scaled_into_its_square() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QSize, shown);
        // The callback writes the image before the tab is built, yet the next line finds no label:
        // a file that is already there does not make the tab load early.
        SupportFixture f([&](const AppPaths& p) { write_qr(p.coffee_qr_code, w, h, "PNG"); });
        QVERIFY(qr_image(f.window()) == nullptr);
        show_support_tab(f);
        QLabel* image = qr_image(f.window());
        QVERIFY(image);
        QCOMPARE(image->size(), shown);
        QCOMPARE(image->pixmap().size(), shown);
    }

    void an_image_that_cannot_be_shown_gives_the_placeholder_and_one_line() {
        for (const char* kind : {"text", "thin"}) {
            // Started before the fixture is built, so a line printed either while building or on
            // the first show is counted.
            testing::internal::CaptureStdout();
            SupportFixture f([&](const AppPaths& p) {
                if (std::string(kind) == "text") {
                    test::write_file(p.coffee_qr_code, "pas une image");
                } else {
                    // Fitting a height of 1000 into 250 divides the width of 1 by four, which
                    // leaves less than one pixel to show. The file is a valid image, unlike the
                    // text one.
                    write_qr(p.coffee_qr_code, 1, 1000, "PNG");
                }
            });
            show_support_tab(f);
            // The capture ends before the first check, because a failing QVERIFY returns from the
            // test and would leave standard output captured.
            const std::string printed = testing::internal::GetCapturedStdout();
            QVERIFY2(placeholder(f.window()) != nullptr, kind);
            QVERIFY(qr_image(f.window()) == nullptr);
            const std::string prefix = "[⚠️] Image QR non affichée (";
            QVERIFY2(printed.find(prefix) != std::string::npos, printed.c_str());
            // The first and last occurrences are at the same place, so the line was printed
            // exactly once.
            QCOMPARE(printed.find(prefix), printed.rfind(prefix));
        }
    }

    void about_tab_shows_the_version_information() {
        const int year_before = local_year_now();
        AboutFixture f;
        const int year_after = local_year_now();
        QWidget& app = f.window();
        const struct {
            const char* name;
            QString text;
            int size;
            bool bold;
        } cases[] = {
            {"about_title_label", QStringLiteral("À Propos de Velora Zivov - Pro"), 24, true},
            {"about_subtitle_label",
             QStringLiteral("Application de dictée optimisée pour une pratique scolaire efficace."), 12, false},
            {"about_key_0", QStringLiteral("Version :"), 12, true},
            {"about_value_0", QStringLiteral("2.0"), 12, false},
            {"about_key_1", QStringLiteral("Dernière Mise à Jour :"), 12, true},
            {"about_value_1", QStringLiteral("26/10/2025"), 12, false},
            {"about_key_2", QStringLiteral("Développé par :"), 12, true},
            {"about_value_2", QString::fromStdString(f.config().developer), 12, false},
            {"about_support_title_label", QStringLiteral("\U0001F4AC Support & Questions"), 16, true},
            {"about_email_label",
             QStringLiteral("E-mail de Support : ") + QString::fromStdString(f.config().support_email), 12, false},
            {"about_legal_title_label", QStringLiteral("\u2696\uFE0F Informations Légales"), 16, true},
            {"about_privacy_label",
             QStringLiteral("Politique de Confidentialité : ") + QString::fromStdString(f.config().conf_url), 12,
             false},
        };
        for (const auto& c : cases) {
            QLabel* label = about_label(app, c.name);
            QVERIFY2(label, c.name);
            QCOMPARE(label->text(), c.text);
            QCOMPARE(label->font().pointSize(), c.size);
            QCOMPARE(label->font().bold(), c.bold);
        }
        // With an empty developer name, the comparisons with the configuration above would hold
        // even for a blank label.
        QVERIFY(!f.config().developer.empty());
        QCOMPARE(color_of(about_label(app, "about_title_label")), QColor(QStringLiteral("#BFE1FF")));
        QLabel* privacy = about_label(app, "about_privacy_label");
        QVERIFY(privacy->font().underline());
        QCOMPARE(color_of(privacy), QColor(QStringLiteral("#1F75FE")));

        const QString copyright = about_label(app, "about_copyright_label")->text();
        QVERIFY2(copyright ==
                         QStringLiteral("© %1 %2").arg(year_before).arg(QString::fromStdString(f.config().developer)) ||
                     copyright ==
                         QStringLiteral("© %1 %2").arg(year_after).arg(QString::fromStdString(f.config().developer)),
                 qPrintable(copyright));

        auto* info = test::find<QFrame>(app, "about_info_frame");
        auto* grid = qobject_cast<QGridLayout*>(info->layout());
        QVERIFY(grid);
        QCOMPARE(grid->rowCount(), 3);
        QCOMPARE(grid->columnCount(), 2);
        // The stretches 1 and 3 give the values three quarters of the shared width and the keys
        // one quarter.
        QCOMPARE(grid->columnStretch(0), 1);
        QCOMPARE(grid->columnStretch(1), 3);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 2; ++c) {
                // Each of the six cells must hold an item, and its alignment must be exactly left,
                // with no vertical flag added.
                QCOMPARE(grid->itemAtPosition(r, c)->alignment(), Qt::AlignLeft);
            }
        }
        auto* rule = test::find<SeparatorBar>(app, "about_separator");
        QVERIFY(rule);
        QCOMPARE(rule->maximumHeight(), 1);
        QCOMPARE(rule->palette().color(QPalette::Window), QColor(QStringLiteral("#2B2B2B")));

        // The rule spans the column, as the information frame does.
        app.show();
        // Widths are meaningful only once the window is up and its layouts have run.
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QCOMPARE(rule->width(), info->width());
    }

    void the_privacy_label_does_nothing_on_click() {
        AboutFixture f;
        QWidget& app = f.window();
        f.show();
        QLabel* privacy = about_label(app, "about_privacy_label");
        // Without interaction flags the label neither follows links nor lets its text be selected,
        // and as plain text the address is not turned into a link.
        QCOMPARE(privacy->textInteractionFlags(), Qt::NoTextInteraction);
        QCOMPARE(privacy->textFormat(), Qt::PlainText);
        QCOMPARE(privacy->openExternalLinks(), false);
        QSignalSpy links(privacy, &QLabel::linkActivated);
        QTest::mouseClick(privacy, Qt::LeftButton);
        // The simulated click is delivered before mouseClick returns, so the counts can be read at
        // once. A click must leave no link signal, no status message and no dialog.
        QCOMPARE(links.count(), 0);
        QVERIFY(f.statuses().empty());
        QVERIFY(f.dialogs().boxes.empty());
    }
};

// The .moc file included below holds the meta-object code for the class. It is needed because
// Q_OBJECT appears in a source file and not in a header.
VELORA_QTEST_MAIN(InfoTabsTest)

#include "info_tabs_test.moc"
