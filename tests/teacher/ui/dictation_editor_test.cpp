// "Mes dictées": the teacher writes a dictation in the program, sees how the reading will cut it
// and what the voice will say, saves it for the pupils, and deletes to the Corbeille.
#include "base/paths.h"
#include "base/ui/qt_text.h"
#include "dictation/catalogue.h"
#include "dictation/teacher_voice.h"
#include "support/temp_dir.h"
#include "support/ui/app_fixture.h"
#include "support/ui/qtest_main.h"
#include "support/ui/student_widgets.h"
#include "support/ui/teacher_fixture.h"
#include "teacher/ui/dictation_editor.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace velora;
namespace fs = std::filesystem;

namespace {

// Drives the dictation editor through its widgets, found by object name, and checks the result
// both on screen and on disk. A test seeds files if it needs them, logs the teacher in, types or
// selects text, clicks, then reads the lists, the message label and the files. TeacherFixture
// gives the teacher tab alone; AppFixture is used where the student tab's menus must follow. The
// preview list is read by role: UserRole holds the sentence as cut, the next role what the voice
// says, the one after who reads it.
QStringList texts(const QListWidget* list, int role = Qt::DisplayRole) {
    QStringList out;
    for (int k = 0; k < list->count(); ++k) {
        out << list->item(k)->data(role).toString();
    }
    return out;
}

QStringList combo_items(const QComboBox* combo) {
    QStringList out;
    for (int k = 0; k < combo->count(); ++k) {
        out << combo->itemText(k);
    }
    return out;
}

// Typed key by key, accents and French marks included (QTest::keyClicks takes ASCII only).
void type_text(QWidget* widget, const QString& text) {
    // The loop goes by UTF-16 unit, which is enough for the accents, dashes and guillemets typed
    // here; a character outside the basic plane would arrive as two separate events.
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            QTest::keyClick(widget, Qt::Key_Return);
            continue;
        }
        // The key code is left unknown because the widget inserts the event's text, not its code.
        // That is how « or é gets in whatever the keyboard layout.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// The same entry serves for classes and dictations, for new names and renames, so it is emptied
// first: otherwise the new name would be added to the one already there.
void type_name(QWidget& app, const QString& name) {
    auto* entry = test::find<QLineEdit>(app, "editor_name_entry");
    entry->clear();
    type_text(entry, name);
}

void click(QWidget& app, const char* button) {
    auto* b = test::find<QPushButton>(app, button);
    // A click on a disabled button would do nothing and say nothing, so it is made a failure here.
    // The macro returns from this helper only: the calling test goes on to its next line.
    QVERIFY2(b->isEnabled(), button);
    QTest::mouseClick(b, Qt::LeftButton);
}

std::string file_bytes(const fs::path& path) {
    return test::read_file(path);
}

// Every slot builds its own fixture, so no login, text or queued dialog answer passes from one
// test to the next, and they can run in any order.
class DictationEditorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_editor_is_there_only_while_the_teacher_is_logged_in() {
        test::TeacherFixture f;
        auto* pages = test::find<QTabWidget>(f.tab(), "teacher_pages");
        QVERIFY(pages->isHidden());
        QVERIFY(test::log_in_teacher(f));
        QVERIFY(!pages->isHidden());
        QCOMPARE(pages->tabText(1), QStringLiteral("Mes dictées"));
        test::log_out_teacher(f);
        QVERIFY(pages->isHidden());
    }

    // Saved, the dictation reaches the student tab: the whole window.
    void a_new_dictation_is_previewed_saved_and_listed_for_the_students() {
        test::AppFixture f;
        QVERIFY(test::log_in_teacher(f.app()));
        DicteeApp& app = f.app();
        type_name(app, QStringLiteral("CM1 Les Tilleuls"));
        click(app, "editor_new_class_btn");
        auto* classes = test::find<QListWidget>(app, "editor_class_list");
        QVERIFY(texts(classes).contains(QStringLiteral("CM1 Les Tilleuls")));
        // The new class must become the current one, because the dictation created next is filed
        // under the current class without another selection.
        QCOMPARE(classes->currentItem()->text(), QStringLiteral("CM1 Les Tilleuls"));
        QVERIFY(fs::is_directory(f.paths().dictees_dir / "CM1 Les Tilleuls"));

        type_name(app, QStringLiteral("La chèvre de M. Seguin"));
        click(app, "editor_new_dictation_btn");
        QCOMPARE(texts(test::find<QListWidget>(app, "editor_dictation_list")),
                 QStringList{QStringLiteral("La chèvre de M. Seguin")});

        // The reading's own cut: "M." and "3.5" end no sentence, the guillemets stay with theirs,
        // a dialogue's lines are sentences.
        const QString text = QStringLiteral("M. Seguin avait 3.5 chèvres. « Reste ici ! » dit-il.\n"
                                            "— Non ! répondit Blanquette.\n"
                                            "La {clé|clef} était perdue.");
        auto* area = test::find<QPlainTextEdit>(app, "editor_text");
        type_text(area, text);
        auto* preview = test::find<QListWidget>(app, "editor_preview");
        // The preview may follow the typing with a delay, so this comparison turns the event loop
        // until it matches. The three typed lines give four sentences: two from the first line,
        // one from each of the others, and {clé|clef} is read by its first spelling. The checks
        // below can then read the list directly.
        QTRY_COMPARE(
            texts(preview, Qt::UserRole),
            (QStringList{QStringLiteral("M. Seguin avait 3.5 chèvres."), QStringLiteral("« Reste ici ! » dit-il."),
                         QStringLiteral("— Non ! répondit Blanquette."), QStringLiteral("La clé était perdue.")}));
        const QStringList spoken = texts(preview, Qt::UserRole + 1);
        // Here "M." is spoken as a word, the dot of 3.5 as "point", and the closing full stop is
        // dictated too. Only the start is compared, so what follows the sentence is left free.
        QVERIFY2(spoken[0].startsWith(QStringLiteral("monsieur Seguin avait 3 point 5 chèvres point")),
                 qPrintable(spoken[0]));
        QVERIFY2(spoken[3].startsWith(QStringLiteral("La clé était perdue")), qPrintable(spoken[3]));
        QVERIFY(preview->item(0)->text().contains(QStringLiteral("🔊 monsieur Seguin")));
        // No recordings were put beside this dictation, so all four sentences fall to the
        // synthesised voice.
        QCOMPARE(texts(preview, Qt::UserRole + 2), QStringList(4, QStringLiteral("synthèse")));
        QCOMPARE(test::find<QLabel>(app, "editor_preview_title")->text(),
                 QStringLiteral("Aperçu de la lecture : 4 phrases"));

        // Saved whole, in the catalogue's format, and at once in the pupils' menus.
        click(app, "editor_save_btn");
        const fs::path file = f.paths().dictees_dir / "CM1 Les Tilleuls" / "La chèvre de M. Seguin.txt";
        // The file keeps the teacher's marks: {clé|clef} is saved as typed, not reduced to the
        // spelling the preview reads. The next line checks that the catalogue's own reader gives
        // back the same text.
        QCOMPARE(qs(file_bytes(file)), text);
        QCOMPARE(qs(read_dictation_file(file)), text);
        // Once saved, there is nothing left to save and the button goes grey.
        QVERIFY(!test::find<QPushButton>(app, "editor_save_btn")->isEnabled());
        auto* class_combo = test::find<QComboBox>(app, "class_combo");
        QVERIFY(combo_items(class_combo).contains(QStringLiteral("CM1 Les Tilleuls")));
        // The dictation menu depends on the class chosen, so the class is picked before looking
        // for the new title.
        test::pick(class_combo, QStringLiteral("CM1 Les Tilleuls"));
        QVERIFY(
            combo_items(test::find<QComboBox>(app, "dict_combo")).contains(QStringLiteral("La chèvre de M. Seguin")));
    }

    void selected_words_become_accepted_spellings() {
        test::TeacherFixture f(
            [](const AppPaths& paths) { test::write_file(paths.dictees_dir / "CE2" / "Clés.txt", ""); });
        QVERIFY(test::log_in_teacher(f));
        auto* area = test::find<QPlainTextEdit>(f.tab(), "editor_text");
        // Nothing is selected in the lists first: after login the seeded dictation is already open
        // for typing.
        type_text(area, QStringLiteral("La clé/clef tourne."));
        QTextCursor cursor = area->textCursor();
        // Positions 3 to 11 cover "clé/clef"; the slash is what separates the two spellings and
        // becomes the bar between the braces.
        cursor.setPosition(3);
        cursor.setPosition(11, QTextCursor::KeepAnchor);
        area->setTextCursor(cursor);
        click(f.tab(), "editor_variants_btn");
        QCOMPARE(area->toPlainText(), QStringLiteral("La {clé|clef} tourne."));
        // One word alone: the cursor waits where the other spelling goes.
        cursor = area->textCursor();
        // The braces and the bar have moved the text on: "tourne" now runs from 14 to 20, its full
        // stop left out.
        cursor.setPosition(14);
        cursor.setPosition(20, QTextCursor::KeepAnchor);
        area->setTextCursor(cursor);
        click(f.tab(), "editor_variants_btn");
        QTest::keyClicks(area, QStringLiteral("tourn"));
        QCOMPARE(area->toPlainText(), QStringLiteral("La {clé|clef} {tourne|tourn}."));
    }

    // A word becomes a gap, then a gap with choices asked in a small dialog; cancelled, nothing changes.
    void selected_words_become_gaps_and_gaps_with_choices() {
        test::TeacherFixture f(
            [](const AppPaths& paths) { test::write_file(paths.dictees_dir / "CE2" / "Trous.txt", ""); });
        QVERIFY(test::log_in_teacher(f));
        auto* area = test::find<QPlainTextEdit>(f.tab(), "editor_text");
        type_text(area, QStringLiteral("Le saut est haut."));
        const auto select = [&](int from, int to) {
            QTextCursor cursor = area->textCursor();
            cursor.setPosition(from);
            cursor.setPosition(to, QTextCursor::KeepAnchor);
            area->setTextCursor(cursor);
        };
        select(2, 8); // " saut " with its spaces, which stay outside
        click(f.tab(), "editor_gap_btn");
        QCOMPARE(area->toPlainText(), QStringLiteral("Le [[saut]] est haut."));
        // Positions 3 to 11 cover the whole mark, brackets included. The button adds choices to
        // that gap instead of nesting a new one inside it.
        select(3, 11);
        // The answers are used in order, one for each dialog. The first is split at its commas,
        // trimmed, and its empty last piece dropped, giving seau and sot; nullopt stands for a
        // cancelled dialog.
        f.dialogs().text_answers = {QStringLiteral("seau, sot ,"), std::nullopt};
        click(f.tab(), "editor_choices_btn");
        QCOMPARE(f.dialogs().boxes.back().kind, QStringLiteral("text"));
        QVERIFY(f.dialogs().boxes.back().text.contains(QStringLiteral("« saut »")));
        QCOMPARE(area->toPlainText(), QStringLiteral("Le [[saut|seau|sot]] est haut."));
        select(21, 25);
        click(f.tab(), "editor_choices_btn"); // cancelled
        QCOMPARE(area->toPlainText(), QStringLiteral("Le [[saut|seau|sot]] est haut."));
        // The preview reads the answer in its place.
        QTRY_COMPARE(texts(test::find<QListWidget>(f.tab(), "editor_preview"), Qt::UserRole),
                     QStringList{QStringLiteral("Le saut est haut.")});
        // Moving to the end drops the selection. With no word to work on, the button only shows a
        // message, and the text saved below is the same as before.
        area->moveCursor(QTextCursor::End);
        click(f.tab(), "editor_gap_btn");
        QVERIFY(test::find<QLabel>(f.tab(), "editor_message")->text().startsWith(QStringLiteral("Sélectionnez")));

        // Saved and opened again, the gaps are still there to edit: never flattened to their answers.
        click(f.tab(), "editor_save_btn");
        const fs::path file = f.paths().dictees_dir / "CE2" / "Trous.txt";
        QCOMPARE(qs(file_bytes(file)), QStringLiteral("Le [[saut|seau|sot]] est haut."));
        // A second fixture starts from the very bytes the first one saved, so the text it shows
        // comes from reading the file and not from what an editor still held.
        test::TeacherFixture again([&](const AppPaths& paths) {
            test::write_file(paths.dictees_dir / "CE2" / "Trous.txt", file_bytes(file));
        });
        QVERIFY(test::log_in_teacher(again));
        QCOMPARE(test::find<QPlainTextEdit>(again.tab(), "editor_text")->toPlainText(),
                 QStringLiteral("Le [[saut|seau|sot]] est haut."));
    }

    void wrong_names_are_refused_in_french() {
        test::TeacherFixture f;
        QVERIFY(test::log_in_teacher(f));
        // The folder may not be empty at the start, so the count is compared with this one and not
        // with zero.
        const std::vector<fs::path> before = {fs::directory_iterator(f.paths().dictees_dir), {}};
        // In turn: an empty name, a path that climbs out of the folder, a leading dot, and a
        // backslash, which Windows takes as a separator.
        for (const QString& name :
             {QString(), QStringLiteral("../CM1"), QStringLiteral(".cachée"), QStringLiteral("CM1\\CM2")}) {
            type_name(f.tab(), name);
            QTest::mouseClick(test::find<QPushButton>(f.tab(), "editor_new_class_btn"), Qt::LeftButton);
            QVERIFY2(test::find<QLabel>(f.tab(), "editor_message")->text().startsWith(QStringLiteral("Le nom")),
                     qPrintable(name));
        }
        QCOMPARE((std::vector<fs::path>{fs::directory_iterator(f.paths().dictees_dir), {}}).size(), before.size());
    }

    // What goes is gone from the student tab too: the whole window.
    void rename_and_delete_go_to_the_corbeille_after_a_question() {
        test::AppFixture f([](const AppPaths& paths) {
            test::write_file(paths.dictees_dir / "CM2" / "Le loup.txt", "Le loup court.");
            test::write_file(paths.dictees_dir / "CM2" / "Le loup.voix" / "index.json", "[]");
        });
        DicteeApp& app = f.app();
        QVERIFY(test::log_in_teacher(app));
        auto* classes = test::find<QListWidget>(app, "editor_class_list");
        // Choosing the class is enough to open its only dictation, as the next check shows.
        classes->setCurrentItem(classes->findItems(QStringLiteral("CM2"), Qt::MatchExactly).front());
        QCOMPARE(test::find<QPlainTextEdit>(app, "editor_text")->toPlainText(), QStringLiteral("Le loup court."));
        type_name(app, QStringLiteral("Le grand loup"));
        click(app, "editor_rename_dictation_btn");
        const fs::path cm2 = f.paths().dictees_dir / "CM2";
        QVERIFY(fs::exists(cm2 / "Le grand loup.txt"));
        // The recordings' folder carries the dictation's name, so a rename has to move both; left
        // behind, the recordings would no longer go with their text.
        QVERIFY(fs::exists(cm2 / "Le grand loup.voix" / "index.json"));
        QVERIFY(!fs::exists(cm2 / "Le loup.txt"));

        // Answered no: nothing moves.
        f.dialogs().yes_no_answers = {false};
        click(app, "editor_delete_dictation_btn");
        QVERIFY(fs::exists(cm2 / "Le grand loup.txt"));
        f.dialogs().yes_no_answers = {true};
        click(app, "editor_delete_dictation_btn");
        QVERIFY(!fs::exists(cm2 / "Le grand loup.txt"));
        const fs::path trash = f.root() / "Corbeille" / "CM2";
        QCOMPARE(file_bytes(trash / "Le grand loup.txt"), std::string("Le loup court."));
        QVERIFY(fs::exists(trash / "Le grand loup.voix" / "index.json"));
        QCOMPARE(test::find<QListWidget>(app, "editor_dictation_list")->count(), 0);
        QVERIFY(!combo_items(test::find<QComboBox>(app, "dict_combo")).contains(QStringLiteral("Le grand loup")));

        // A class goes whole, beside what was put there before.
        f.dialogs().yes_no_answers = {true};
        click(app, "editor_delete_class_btn");
        QVERIFY(!fs::exists(cm2));
        // Deleting the dictation already made Corbeille/CM2, so the class arriving under the same
        // name takes the suffix (2) and the earlier deletion stays untouched.
        QVERIFY(fs::is_directory(f.root() / "Corbeille" / "CM2 (2)"));
        QVERIFY(!texts(classes).contains(QStringLiteral("CM2")));
        QVERIFY(!combo_items(test::find<QComboBox>(app, "class_combo")).contains(QStringLiteral("CM2")));
    }
    void the_preview_says_which_sentences_the_teachers_voice_reads() {
        test::TeacherFixture f([](const AppPaths& paths) {
            // One sentence for each state. The first matches its index entry; the second now says
            // "nuit" where the entry says "noir"; the third has no entry.
            test::write_file(paths.dictees_dir / "CE2" / "Le loup.txt", "Le loup court. Il fait nuit. La lune brille.");
            const fs::path voices = paths.dictees_dir / "CE2" / "Le loup.voix";
            // The sound files are named from the sentence's text. The a.mp3 and b.mp3 named in the
            // index are not written by this test, yet the first sentence still counts as recorded.
            test::write_file(voices / recording_file_name("Le loup court."), "ID3");
            test::write_file(voices / recording_file_name("Il fait noir."), "ID3");
            test::write_file(voices / "index.json", R"([{"phrase":1,"texte":"Le loup court.","fichier":"a.mp3"},)"
                                                    R"({"phrase":2,"texte":"Il fait noir.","fichier":"b.mp3"}])");
        });
        QVERIFY(test::log_in_teacher(f));
        auto* preview = test::find<QListWidget>(f.tab(), "editor_preview");
        // The preview is already filled when the dictation opens at login, so no waiting is needed
        // here, unlike after typing.
        QCOMPARE(texts(preview, Qt::UserRole + 2),
                 (QStringList{QStringLiteral("enregistrée"), QStringLiteral("à refaire"), QStringLiteral("synthèse")}));
        QVERIFY(preview->item(0)->text().endsWith(QStringLiteral("🎙 voix de l’enseignant")));
        QVERIFY(preview->item(1)->text().contains(QStringLiteral("enregistrement à refaire")));
    }
};

} // namespace

// The .moc include below is needed because the Q_OBJECT class is declared in this .cpp and not in
// a header.
VELORA_QTEST_MAIN(DictationEditorTest)
#include "dictation_editor_test.moc"
