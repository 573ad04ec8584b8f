// The teacher's own voice in "Mes dictées": each sentence recorded from the microphone (SDL's disk
// driver reads a generated file as the microphone and writes what is heard), imported from a WAV
// or an OGG file, heard, deleted; marked "à refaire" once its text changes; and one recording of
// the whole text cut at its pauses on the waveform, the cuts dragged, one piece kept per sentence.
#include "base/paths.h"
#include "base/ui/qt_text.h"
#include "dictation/audio_decoding.h"
#include "dictation/teacher_voice.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tone_audio.h"
#include "support/ui/qtest_main.h"
#include "support/ui/teacher_fixture.h"
#include "teacher/ui/waveform_view.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using namespace velora;
namespace fs = std::filesystem;

namespace {

// Three sentences, so the preview has three rows and a full list of states has three entries. The
// tests find recordings by a sentence's exact wording ("Le loup court.", "Il fait nuit."), so a
// change here must be carried into those names.
const std::string TEXT = "Le loup court. Il fait nuit. La lune brille.";

// The microphone and the loudspeaker of the whole program, set before SDL starts.
struct DiskAudio {
    // Declared first because members are initialised in this order and both paths below are built
    // from it.
    test::TempDir dir;
    fs::path microphone = dir / "micro.raw";
    fs::path heard = dir / "entendu.raw";
    DiskAudio() {
        // The paths stay the same for the whole run. A test changes what the microphone hears by
        // rewriting or removing the file, not by touching these variables.
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", QByteArray::fromStdString(heard.string()));
        qputenv("SDL_DISKAUDIOFILEIN", QByteArray::fromStdString(microphone.string()));
    }
};

test::TeacherFixture open_dictation() {
    return test::TeacherFixture(
        [](const AppPaths& paths) { test::write_file(paths.dictees_dir / "CE2" / "Le loup.txt", TEXT); });
}

// Rows count from 1, as in their object names, while the list from states() counts from 0:
// states(f)[1] is row 2.
QWidget* voice_row(test::TeacherFixture& f, int number) {
    return f.find<QWidget>(qPrintable(QStringLiteral("voice_row_%1").arg(number)));
}

// Reads the label's property, not its visible text, and looks the rows up afresh at each call, so
// QTRY_COMPARE can poll it. One entry per preview item means that comparing with a three-entry
// list also checks the number of sentences.
QStringList states(test::TeacherFixture& f) {
    QStringList out;
    const auto* preview = f.find<QListWidget>("editor_preview");
    for (int k = 1; k <= preview->count(); ++k) {
        out << voice_row(f, k)->findChild<QLabel*>(QStringLiteral("voice_state"))->property("voice_state").toString();
    }
    return out;
}

QPushButton* row_button(test::TeacherFixture& f, int number, const char* name) {
    return voice_row(f, number)->findChild<QPushButton*>(QString::fromLatin1(name));
}

// A click on a disabled button would do nothing, hence the check, which names the button. QVERIFY2
// returns from this helper only: the test is marked failed, but its following lines still run.
void click_row(test::TeacherFixture& f, int number, const char* name) {
    QPushButton* b = row_button(f, number, name);
    QVERIFY2(b->isEnabled(), name);
    QTest::mouseClick(b, Qt::LeftButton);
}

// The recordings' folder sits beside the dictation's text file and has the same stem. Files inside
// are named by recording_file_name() from the sentence's words.
fs::path voices(test::TeacherFixture& f) {
    return f.paths().dictees_dir / "CE2" / "Le loup.voix";
}

// The seconds a recording button or level meter shows ("■ Arrêter (3,8 s)", "1.2 s"); 0 for none.
double shown_seconds(const QString& text) {
    // Accepts a comma or a point and one decimal: "3,8 s" gives 3 + 8 / 10 = 3.8. A text with no
    // figure yet gives 0, so the waiting loops simply go on polling.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("([0-9]+)[.,]([0-9]) s")).match(text);
    return m.hasMatch() ? m.captured(1).toDouble() + m.captured(2).toDouble() / 10.0 : 0.0;
}

QString message(test::TeacherFixture& f) {
    return f.find<QLabel>("editor_message")->text();
}

// One DiskAudio serves all the tests, so its files outlive each of them. A test that uses the
// microphone therefore sets its file first, while the program's fixture is made anew in each test.
class TeacherVoiceTest : public QObject {
    Q_OBJECT

    DiskAudio audio_;

private Q_SLOTS:
    void imported_files_are_recorded_until_the_text_changes_and_can_be_heard_and_deleted() {
        auto f = open_dictation();
        QVERIFY(test::log_in_teacher(f));
        QCOMPARE(states(f), QStringList(3, QStringLiteral("synthèse")));
        QVERIFY(!row_button(f, 1, "voice_play_btn")->isEnabled());
        QVERIFY(!row_button(f, 1, "voice_delete_btn")->isEnabled());

        const fs::path wav = audio_.dir / "phrase 1.wav";
        test::write_file(wav, test::wav_bytes(test::tones(1.0, {{0.1, 0.9}})));
        const fs::path ogg = audio_.dir / "phrase 2.ogg";
        // sox picks the output format from the .ogg suffix, so the second import has the same
        // sound as the first in another format. The test needs sox at this path.
        QCOMPARE(test::run_program("/usr/bin/sox", {wav.string(), ogg.string()}).code, 0);
        // One answer for each of the three import clicks below, in order; nullopt stands for a
        // dialog closed without a choice.
        f.dialogs().open_answers = {qs(path_to_utf8(wav)), qs(path_to_utf8(ogg)), std::nullopt};
        click_row(f, 1, "voice_import_btn");
        click_row(f, 2, "voice_import_btn");
        click_row(f, 3, "voice_import_btn"); // cancelled: nothing changes
        // The last dialog seen is the cancelled one, which proves that the third click did open it
        // and that the unchanged third state comes from cancelling.
        QCOMPARE(f.dialogs().boxes.back().kind, QStringLiteral("open"));
        QVERIFY(f.dialogs().boxes.back().text.contains(QStringLiteral("*.ogg")));
        QCOMPARE(states(f), (QStringList{QStringLiteral("enregistrée"), QStringLiteral("enregistrée"),
                                         QStringLiteral("synthèse")}));
        // The preview item carries the same state as the row's label; item(1) is the second
        // sentence.
        QCOMPARE(f.find<QListWidget>("editor_preview")->item(1)->data(Qt::UserRole + 2).toString(),
                 QStringLiteral("enregistrée"));

        // Heard through the program's output: the disk driver writes what the speakers would play.
        click_row(f, 1, "voice_play_btn");
        QCOMPARE(row_button(f, 1, "voice_play_btn")->text(), QStringLiteral("■ Arrêter l’écoute"));
        // The button going back to its first label marks the end of playback. Only then is the
        // output file read, and its size is compared in bytes.
        QTRY_COMPARE_WITH_TIMEOUT(row_button(f, 1, "voice_play_btn")->text(), QStringLiteral("▶ Écouter"), 20000);
        QVERIFY(test::read_file(audio_.heard).size() > 44100);

        // The second sentence edited: its recording is to be made again.
        auto* area = f.find<QPlainTextEdit>("editor_text");
        // The whole text is replaced, but only the middle sentence differs, so the first must keep
        // its recording.
        area->setPlainText(QStringLiteral("Le loup court. Il fait noir. La lune brille."));
        QTRY_COMPARE(states(f), (QStringList{QStringLiteral("enregistrée"), QStringLiteral("à refaire"),
                                             QStringLiteral("synthèse")}));
        QVERIFY(!row_button(f, 2, "voice_play_btn")->isEnabled());

        // Deleted after a question: answered no, it stays; yes, the sentence is synthesised.
        f.dialogs().yes_no_answers = {false, true};
        click_row(f, 2, "voice_delete_btn");
        QCOMPARE(states(f)[1], QStringLiteral("à refaire"));
        click_row(f, 2, "voice_delete_btn");
        QCOMPARE(states(f)[1], QStringLiteral("synthèse"));
        // The recording was filed under the words it was made for, so the old sentence is looked
        // up, not "Il fait noir.", which never had a file.
        QVERIFY(!fs::exists(voices(f) / recording_file_name("Il fait nuit.")));
        QVERIFY(fs::exists(voices(f) / recording_file_name("Le loup court.")));
    }

    void a_sentence_is_recorded_from_the_microphone_with_its_level_shown() {
        // Raw samples without a WAV header, as the disk driver takes the file's bytes as sound.
        // The tone fills all 1.2 s, so any stretch of it is loud.
        test::write_file(audio_.microphone, test::raw_bytes(test::tones(1.2, {{0.0, 1.2}})));
        auto f = open_dictation();
        QVERIFY(test::log_in_teacher(f));
        click_row(f, 2, "voice_record_btn");
        QCOMPARE(row_button(f, 2, "voice_record_btn")->text(), QStringLiteral("■ Arrêter"));
        // Nothing else starts while the microphone is open.
        QVERIFY(!row_button(f, 1, "voice_record_btn")->isEnabled());
        QVERIFY(!f.find<QPushButton>("editor_import_whole_btn")->isEnabled());
        auto* meter = voice_row(f, 2)->findChild<QProgressBar*>(QStringLiteral("voice_level"));
        QVERIFY(!meter->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(meter->value() > 20, 20000);
        // Waiting until a full second is shown leaves ample sound for the half second required at
        // the end. The wait also runs the event loop, which lets the recording advance.
        QTRY_VERIFY_WITH_TIMEOUT(shown_seconds(meter->format()) >= 1.0, 20000);
        click_row(f, 2, "voice_record_btn");
        QCOMPARE(states(f),
                 (QStringList{QStringLiteral("synthèse"), QStringLiteral("enregistrée"), QStringLiteral("synthèse")}));
        QVERIFY2(message(f).startsWith(QStringLiteral("Phrase 2 enregistrée")), qPrintable(message(f)));
        const PcmAudio stored = decode_audio_file(voices(f) / recording_file_name("Il fait nuit."));
        // Half the sample rate is half a second of samples: at 44100 Hz, more than 22050 must be
        // loud. Decoding the stored file checks what is on disk, not just the state shown.
        QVERIFY(test::loud_count(stored) > static_cast<std::size_t>(stored.sample_rate / 2));
    }

    // A microphone that hears nothing, or none at all: told, and nothing is stored.
    void a_silent_or_missing_microphone_stores_nothing_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("told");
        QTest::addRow("silent") << true << QStringLiteral("Le microphone n’a rien entendu");
        QTest::addRow("missing") << false << QStringLiteral("Microphone indisponible");
    }
    void a_silent_or_missing_microphone_stores_nothing() {
        QFETCH(bool, present);
        QFETCH(QString, told);
        // An earlier test or row may have left its file here; without this, the "missing" row
        // would find a microphone.
        fs::remove(audio_.microphone);
        if (present) {
            test::write_file(audio_.microphone, test::raw_bytes(test::tones(0.5, {})));
        }
        auto f = open_dictation();
        QVERIFY(test::log_in_teacher(f));
        QTest::mouseClick(row_button(f, 1, "voice_record_btn"), Qt::LeftButton);
        // A silent microphone still opens and its time advances, so the recording must be stopped
        // by a second click. A missing one fails at the first click, and there is nothing to stop.
        if (present) {
            QTRY_VERIFY_WITH_TIMEOUT(
                shown_seconds(voice_row(f, 1)->findChild<QProgressBar*>(QStringLiteral("voice_level"))->format()) >=
                    0.3,
                20000);
            click_row(f, 1, "voice_record_btn");
        }
        QVERIFY2(message(f).startsWith(told), qPrintable(message(f)));
        QCOMPARE(states(f)[0], QStringLiteral("synthèse"));
        // The first label is back, so the row is no longer recording in either case.
        QCOMPARE(row_button(f, 1, "voice_record_btn")->text(), QStringLiteral("🎙 Enregistrer"));
        QVERIFY(!fs::exists(voices(f) / recording_file_name("Le loup court.")));
    }

    void a_whole_recording_is_cut_on_the_waveform_and_the_dragged_cut_is_kept() {
        auto f = open_dictation();
        QVERIFY(test::log_in_teacher(f));
        const fs::path wav = audio_.dir / "toute la dictée.wav";
        test::write_file(wav, test::wav_bytes(test::tones(3.6, {{0.3, 1.0}, {1.6, 2.2}, {2.8, 3.3}}, 200)));
        f.dialogs().open_answers = {qs(path_to_utf8(wav))};
        QTest::mouseClick(f.find<QPushButton>("editor_import_whole_btn"), Qt::LeftButton);
        auto* waveform = f.find<WaveformView>("editor_waveform");
        QVERIFY(!waveform->isHidden());
        QCOMPARE(waveform->cuts().size(), std::size_t{2});
        // Each cut falls in the middle of a pause: (1.0 + 1.6) / 2 = 1.3 s, and (2.2 + 2.8) / 2 =
        // 2.5 s for the next.
        QVERIFY(std::abs(waveform->cuts()[0] - 1.3) < 0.05);
        QVERIFY(std::abs(waveform->cuts()[1] - 2.5) < 0.05);
        QVERIFY2(f.find<QLabel>("editor_split_message")->text().contains(QStringLiteral("coupé à 2 pauses")),
                 qPrintable(f.find<QLabel>("editor_split_message")->text()));

        // The teacher drags the first cut into the second tone, as if its sentence went on there.
        const int from = waveform->x_of(waveform->cuts()[0]);
        // 1.9 s lies inside the second tone (1.6 to 2.2 s) and before the next cut at 2.5 s, so
        // the cuts stay in order.
        const int to = waveform->x_of(1.9);
        QTest::mousePress(waveform, Qt::LeftButton, Qt::NoModifier, QPoint(from, 40));
        // A move has no button of its own; the left button goes in the argument for buttons held
        // down, which tells a drag from a hover. sendEvent delivers it at once, before the
        // release.
        QMouseEvent move(QEvent::MouseMove, QPointF(to, 40), waveform->mapToGlobal(QPointF(to, 40)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(waveform, &move);
        QTest::mouseRelease(waveform, Qt::LeftButton, Qt::NoModifier, QPoint(to, 40));
        QVERIFY2(std::abs(waveform->cuts()[0] - 1.9) < 0.05, qPrintable(QString::number(waveform->cuts()[0])));
        QTest::mouseClick(f.find<QPushButton>("editor_keep_pieces_btn"), Qt::LeftButton);
        QCOMPARE(states(f), QStringList(3, QStringLiteral("enregistrée")));
        QVERIFY(waveform->isHidden());
        // The first piece now runs from its margin before 0.3 s to the cut: 0.15 s to 1.9 s.
        const PcmAudio first = decode_audio_file(voices(f) / recording_file_name("Le loup court."));
        // The cast keeps the fraction, which a whole-number division would drop. An undragged cut
        // would give 1.3 - 0.15 = 1.15 s, well outside the tolerance around 1.75 s.
        const double length = static_cast<double>(first.samples.size()) / first.sample_rate;
        QVERIFY2(std::abs(length - 1.75) < 0.1, qPrintable(QString::number(length)));
    }

    void the_whole_dictation_is_recorded_from_the_microphone_and_cut_at_its_pauses() {
        // Same tones as in the imported recording, so the same two cuts are expected.
        test::write_file(audio_.microphone,
                         test::raw_bytes(test::tones(3.6, {{0.3, 1.0}, {1.6, 2.2}, {2.8, 3.3}}, 200)));
        auto f = open_dictation();
        QVERIFY(test::log_in_teacher(f));
        auto* record = f.find<QPushButton>("editor_record_whole_btn");
        QTest::mouseClick(record, Qt::LeftButton);
        QVERIFY(!row_button(f, 1, "voice_record_btn")->isEnabled());
        // The sound lasts 3.6 s; stopping only after 3.8 s makes sure the last tone is in. Here
        // the time is read from the button itself, not from a row's meter.
        QTRY_VERIFY_WITH_TIMEOUT(shown_seconds(record->text()) >= 3.8, 30000);
        QTest::mouseClick(record, Qt::LeftButton);
        auto* waveform = f.find<WaveformView>("editor_waveform");
        QVERIFY(!waveform->isHidden());
        QCOMPARE(waveform->cuts().size(), std::size_t{2});
        // The microphone starts with the device: the pauses are where the file has them.
        QVERIFY2(std::abs(waveform->cuts()[0] - 1.3) < 0.1, qPrintable(QString::number(waveform->cuts()[0])));
        QVERIFY2(std::abs(waveform->cuts()[1] - 2.5) < 0.1, qPrintable(QString::number(waveform->cuts()[1])));
        QTest::mouseClick(f.find<QPushButton>("editor_keep_pieces_btn"), Qt::LeftButton);
        QCOMPARE(states(f), QStringList(3, QStringLiteral("enregistrée")));
    }
};

} // namespace

// The class is declared in this .cpp, so its generated moc code has to be included here too, or
// the program would not link.
VELORA_QTEST_MAIN(TeacherVoiceTest)
#include "teacher_voice_test.moc"
