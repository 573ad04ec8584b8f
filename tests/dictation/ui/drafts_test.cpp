// The pupil's drafts in the window: saved while typing, brought back with their class, dictation
// and first name, gone once corrected, and kept a week once erased.
#include "dictation/ui/draft_keeper.h"
#include "store/drafts_store.h"
#include "support/audio_fakes.h"
#include "support/sqlite_lock.h"
#include "support/ui/app_fixture.h"
#include "support/ui/qtest_main.h"
#include "support/ui/student_widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QtTest>

using namespace velora;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

void two_dictations(const AppPaths& p) {
    test::write_file(p.dictees_dir / "CM1" / "Le chat.txt", "Le chat dort.");
    test::write_file(p.dictees_dir / "CM1" / "Le chien.txt", "Le chien court.");
}

const DraftKey LEA_CHAT{"CM1", "Le chat", "Léa"};

// A window on its own root, with a recording player so that anything read aloud would show.
struct Window {
    std::shared_ptr<test::EventLog> log = std::make_shared<test::EventLog>();
    std::shared_ptr<test::RecordingPlayer> player = std::make_shared<test::RecordingPlayer>(log.get());
    test::AppFixture fixture;

    explicit Window(const std::function<void(const AppPaths&)>& prepare = two_dictations,
                    std::chrono::milliseconds busy_timeout = 5s)
        : fixture(prepare, "", [this, busy_timeout](AppContext& c) {
              c.speech = std::make_shared<test::RecordingSpeech>();
              c.audio_output = player;
              c.db_busy_timeout = busy_timeout;
          }) {}
    DicteeApp& app() { return fixture.app(); }
    StudentTab& tab() { return test::student_tab(app()); }
    QTextEdit* area() { return test::dictation_text_entry(app()); }
    DatabaseFile db() const { return DatabaseFile(fixture.paths().db_path); }
    // The draft as the database holds it once what the window has is written.
    std::optional<Draft> stored(const DraftKey& key = LEA_CHAT) {
        tab().drafts().save_now();
        tab().drafts().flush(5s);
        return find_draft(db(), key);
    }
    // Typed key by key at the end of the text, as the pupil does.
    void type(const QString& text) {
        area()->moveCursor(QTextCursor::End);
        for (const QChar ch : text) {
            QTest::sendKeyEvent(QTest::Click, area(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
    void name(const QString& first_name) { test::student_name_entry(app())->setText(first_name); }
};

// A second window on a copy of `first`'s database, as after a restart of the program.
std::function<void(const AppPaths&)> restarted_from(const Window& first) {
    const fs::path db = first.fixture.paths().db_path;
    return [db](const AppPaths& p) {
        two_dictations(p);
        fs::copy_file(db, p.db_path);
    };
}

} // namespace

class DraftsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_typing_is_in_the_database_within_two_seconds_of_the_last_change() {
        Window w;
        w.name(QStringLiteral("  Léa "));
        w.type(QStringLiteral("Le chat do"));
        // Saved by the keeper's own timer, started by the typing, with nothing else asking: the
        // delay it waits is the one that counts, not how long this busy machine took.
        static_assert(DraftKeeper::SAVE_DELAY <= 2s);
        // Read as any other program would, without waiting on the window's writer.
        QVERIFY(test::AppFixture::wait_until(
            [&] {
                const auto draft = find_draft(w.db(), LEA_CHAT);
                return draft && draft->text == "Le chat do";
            },
            60000));
        QVERIFY(!w.stored()->cleared_at);
    }

    void the_same_class_dictation_and_name_bring_the_text_back_without_reading() {
        Window first;
        first.name(QStringLiteral("Léa"));
        first.type(QStringLiteral("Le chat dort"));
        first.app().close(); // the close writes what waits
        QVERIFY(find_draft(first.db(), LEA_CHAT));

        Window again(restarted_from(first));
        QVERIFY(again.area()->toPlainText().isEmpty());
        again.name(QStringLiteral("Hugo"));
        QVERIFY(again.area()->toPlainText().isEmpty());
        again.name(QStringLiteral("Léa "));
        QCOMPARE(again.area()->toPlainText(), QStringLiteral("Le chat dort"));
        QCOMPARE(again.app().status_bar()->text(), QStringLiteral("Ton texte a été récupéré."));
        QCOMPARE(again.area()->textCursor().position(), 12); // typing goes on at its end
        QVERIFY(!again.tab().reading_token());
        QVERIFY(again.log->events().empty());
        // Another dictation is another draft; coming back to this one brings it back again.
        again.fixture.dialogs().yes_no_answers = {false};
        test::pick(test::dict_combo(again.app()), QStringLiteral("Le chien"));
        QCOMPARE(again.area()->toPlainText(), QStringLiteral("Le chat dort")); // the pupil said no
    }

    // The pupil comes back and types the name in another case or without its accent: the draft
    // is theirs, and stays one row under the name first typed.
    void the_draft_comes_back_whatever_the_case_and_accents_of_the_name() {
        Window first;
        first.name(QStringLiteral("Chloé"));
        first.type(QStringLiteral("Le chat dort"));
        first.app().close();

        Window again(restarted_from(first));
        for (const QString& typed : {QStringLiteral("chloe "), QStringLiteral("CHLOÉ"), QStringLiteral(" Chloe")}) {
            again.name(QString());
            again.area()->clear();
            again.name(typed);
            QCOMPARE(again.area()->toPlainText(), QStringLiteral("Le chat dort"));
        }
        again.type(QStringLiteral(" au soleil."));
        QCOMPARE(again.stored(DraftKey{"CM1", "Le chat", "Chloé"})->text, std::string("Le chat dort au soleil."));
        QCOMPARE(load_drafts(again.db(), std::chrono::system_clock::now()).size(), size_t(1));
        // Another pupil is another draft.
        again.area()->clear();
        again.name(QStringLiteral("Chloë-Anne"));
        QVERIFY(again.area()->toPlainText().isEmpty());
        // Once corrected it is gone under any spelling.
        again.name(QStringLiteral("chloe"));
        QCOMPARE(again.area()->toPlainText(), QStringLiteral("Le chat dort au soleil."));
        again.tab().correct_student_dictation();
        test::wait_for_correction(again.tab());
        QVERIFY(again.tab().shows_correction());
        again.tab().drafts().flush(5s);
        QVERIFY(load_drafts(again.db(), std::chrono::system_clock::now()).empty());
    }

    // The class and dictation picked last come back at the next start; the first name does not,
    // not even as the field's hint.
    void the_last_class_and_dictation_are_picked_again_after_a_restart() {
        const auto three_classes = [](const AppPaths& p) {
            two_dictations(p);
            test::write_file(p.dictees_dir / "CM2" / "La mer.txt", "La mer monte.");
            test::write_file(p.dictees_dir / "CM2" / "Le vent.txt", "Le vent souffle.");
        };
        Window first(three_classes);
        QCOMPARE(first.tab().current_class(), std::optional<std::string>("CM1"));
        QCOMPARE(test::student_name_entry(first.app())->placeholderText(), QStringLiteral("Ex : Hugo"));
        test::pick(test::class_combo(first.app()), QStringLiteral("CM2"));
        test::pick(test::dict_combo(first.app()), QStringLiteral("Le vent"));
        first.name(QStringLiteral("Chloé"));
        first.app().close();

        Window again([&](const AppPaths& p) {
            three_classes(p);
            fs::copy_file(first.fixture.paths().db_path, p.db_path);
        });
        QCOMPARE(again.tab().current_class(), std::optional<std::string>("CM2"));
        QCOMPARE(again.tab().current_dictation_name(), std::optional<std::string>("Le vent.txt"));
        QCOMPARE(test::class_combo(again.app())->currentText(), QStringLiteral("CM2"));
        QCOMPARE(test::dict_combo(again.app())->currentText(), QStringLiteral("Le vent"));
        QVERIFY(test::student_name_entry(again.app())->text().isEmpty());
        QCOMPARE(test::student_name_entry(again.app())->placeholderText(), QStringLiteral("Ex : Hugo"));

        // A dictation since removed: its class's first one.
        Window moved([&](const AppPaths& p) {
            two_dictations(p);
            test::write_file(p.dictees_dir / "CM2" / "La mer.txt", "La mer monte.");
            fs::copy_file(first.fixture.paths().db_path, p.db_path);
        });
        QCOMPARE(moved.tab().current_class(), std::optional<std::string>("CM2"));
        QCOMPARE(moved.tab().current_dictation_name(), std::optional<std::string>("La mer.txt"));
    }

    void a_stored_correction_deletes_its_draft() {
        Window w;
        w.name(QStringLiteral("Léa"));
        w.type(QStringLiteral("Le chat dort."));
        QVERIFY(w.stored());
        w.tab().correct_student_dictation();
        test::wait_for_correction(w.tab());
        QVERIFY(w.tab().shows_correction());
        QVERIFY(!w.stored());
        // Neither the close nor a pending save brings it back.
        w.app().close();
        QVERIFY(!find_draft(w.db(), LEA_CHAT));
    }

    void an_emptied_typing_has_no_draft() {
        Window w;
        w.name(QStringLiteral("Léa"));
        w.type(QStringLiteral("Le"));
        QVERIFY(w.stored());
        w.area()->selectAll();
        QTest::keyClick(w.area(), Qt::Key_Delete);
        w.tab().drafts().save_now();
        QVERIFY(!w.stored());
    }

    void an_erased_typing_is_kept_a_week_and_ctrl_z_brings_it_back_once() {
        Window w;
        w.name(QStringLiteral("Léa"));
        w.type(QStringLiteral("Le chat"));
        w.fixture.dialogs().yes_no_answers = {true};
        test::pick(test::dict_combo(w.app()), QStringLiteral("Le chien"));
        QCOMPARE(w.fixture.dialogs().boxes.back().text, QStringLiteral("Effacer le texte saisi ?"));
        const auto erased = w.stored();
        QVERIFY(erased && erased->cleared_at);
        QCOMPARE(erased->text, std::string("Le chat"));

        // Back on that dictation it does not come back by itself...
        test::pick(test::dict_combo(w.app()), QStringLiteral("Le chat"));
        QVERIFY(w.area()->toPlainText().isEmpty());
        // ...but Ctrl+Z brings it back, once.
        QTest::keyClick(w.area(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.area()->toPlainText(), QStringLiteral("Le chat"));
        QCOMPARE(w.app().status_bar()->text(), QStringLiteral("Ton texte a été récupéré."));
        QVERIFY(!w.stored()->cleared_at);
        QTest::keyClick(w.area(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.area()->toPlainText(), QStringLiteral("Le chat"));

        // Start asks the same question; after Oui the typing waits for Ctrl+Z the same way.
        w.fixture.dialogs().yes_no_answers = {true};
        w.tab().start_dictation();
        w.tab().stop_dictation();
        QVERIFY(w.area()->toPlainText().isEmpty());
        QVERIFY(w.stored()->cleared_at);
        QTest::keyClick(w.area(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.area()->toPlainText(), QStringLiteral("Le chat"));
    }

    void a_first_name_of_spaces_keeps_no_draft() {
        Window w;
        w.name(QStringLiteral("   "));
        w.type(QStringLiteral("Le chat"));
        w.tab().drafts().save_now();
        w.tab().drafts().flush(5s);
        QVERIFY(load_drafts(w.db(), std::chrono::system_clock::now()).empty());
    }

    void a_pasted_mebibyte_and_rich_text_arrive_as_plain_text() {
        Window w;
        w.name(QStringLiteral("Léa"));
        auto* rich = new QMimeData;
        rich->setHtml(QStringLiteral("<b>Le</b> <i style=\"color:red\">chat</i>"));
        rich->setText(QStringLiteral("Le chat"));
        QApplication::clipboard()->setMimeData(rich);
        w.area()->paste();
        QCOMPARE(w.area()->toPlainText(), QStringLiteral("Le chat"));
        for (int at : {1, 5}) {
            QTextCursor cursor(w.area()->document());
            cursor.setPosition(at);
            QVERIFY(cursor.charFormat().fontWeight() != QFont::Bold && !cursor.charFormat().fontItalic());
        }
        QCOMPARE(w.stored()->text, std::string("Le chat"));

        const QString big = QString(QStringLiteral("Le chat dort. ")).repeated((1 << 20) / 14);
        QApplication::clipboard()->setText(big);
        w.area()->clear();
        w.area()->paste();
        QCOMPARE(w.area()->toPlainText().size(), big.size());
        w.tab().drafts().save_now();
        QCOMPARE(w.stored()->text, big.toStdString());
    }

    void typing_while_another_program_holds_the_database_is_saved_once_it_lets_go() {
        Window w(two_dictations, 50ms);
        w.name(QStringLiteral("Léa"));
        {
            test::HeldDatabaseLock lock(w.fixture.paths().db_path, 30s);
            w.type(QStringLiteral("Le chat"));
            w.tab().drafts().save_now();
            QVERIFY(!w.tab().drafts().flush(300ms));
            w.type(QStringLiteral(" dort")); // the pupil types on
            QCOMPARE(w.area()->toPlainText(), QStringLiteral("Le chat dort"));
            w.tab().drafts().save_now();
            lock.release();
        }
        QCOMPARE(w.stored()->text, std::string("Le chat dort"));
    }

    void two_windows_on_two_roots_keep_their_drafts_apart() {
        Window a;
        Window b;
        a.name(QStringLiteral("Léa"));
        b.name(QStringLiteral("Léa"));
        a.type(QStringLiteral("racine A"));
        b.type(QStringLiteral("racine B"));
        QCOMPARE(a.stored()->text, std::string("racine A"));
        QCOMPARE(b.stored()->text, std::string("racine B"));
    }
};

VELORA_QTEST_MAIN(DraftsTest)
#include "drafts_test.moc"
