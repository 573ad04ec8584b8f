// A school PC whose espeak-ng data folder is missing: the reading reports it like any other speech
// failure, and the window, with the pupil's typing, goes on. A program of its own, because
// espeak-ng looks for its data through the environment of the process.
#include "dictation/audio_cache.h"
#include "dictation/live_settings.h"
#include "dictation/speech_service.h"
#include "support/audio_fakes.h"
#include "support/ui/qtest_main.h"
#include "support/ui/student_widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

using namespace velora;

class SpeechDataMissingTest : public QObject {
    Q_OBJECT

    test::TempDir empty_data_;

    QString missing_data() const {
        return QStringLiteral("Synthèse vocale indisponible : données d'espeak-ng introuvables dans « ") +
               QString::fromStdString(empty_data_.path().string()) + QStringLiteral(" »");
    }

private Q_SLOTS:
    void initTestCase() { qputenv("ESPEAK_DATA_PATH", QByteArray::fromStdString(empty_data_.path().string())); }

    void readings_report_the_missing_data_and_the_window_goes_on() {
        // The configuration's own engine: espeak-ng.
        test::EventLog played;
        auto player = std::make_shared<test::RecordingPlayer>(&played);
        test::StudentFixture f(
            [](const AppPaths& paths) {
                test::write_file(paths.dictees_dir / "CE1" / "Le chat.txt", "Le chat dort. Il fait beau.");
            },
            "",
            [&player](AppContext& c) {
                c.audio_output = player;
                c.pause_unit_seconds = 0.001;
            });
        StudentTab& page = f.tab();
        StudentTab& student = test::student_tab(page);
        f.shared()->live_settings->set_read_repetitions(1);
        test::student_name_entry(page)->setText(QStringLiteral("Léa"));

        // Each reading stops at its first sentence and says why, in the error colour, and the
        // pupil panel says what to do.
        const QString stopped =
            QStringLiteral("Erreur audio : ") + missing_data() + QStringLiteral(" — la dictée est arrêtée.");
        student.listen_full();
        QVERIFY(test::TabContext::wait_until([&] { return !student.is_running(); }, 10000));
        QCOMPARE(f.last_status().message, stopped);

        student.start_dictation();
        QVERIFY(test::TabContext::wait_until([&] { return !student.is_running(); }, 10000));
        QCOMPARE(f.last_status().message, stopped);
        QCOMPARE(f.last_status().is_error, true);
        QLabel* failure = test::find<QLabel>(page, "audio_failure_label");
        QVERIFY(failure->isVisibleTo(&page));
        QCOMPARE(failure->text(), QStringLiteral("Le son ne fonctionne pas. Préviens ton enseignant."));
        QVERIFY(played.events().empty()); // not even the end announcement
        // What the reading said, from the same engine.
        AudioCache cache(f.paths().cache_dir, make_speech_service(f.config().speech, f.config().network));
        const AudioResult audio = cache.ensure_audio_for_sentence("Le chat dort.", "fr", false);
        QVERIFY(!audio.ok);
        QCOMPARE(QString::fromStdString(audio.message), missing_data());

        // The pupil goes on typing in the same window.
        test::dictation_text_entry(page)->setPlainText(QStringLiteral("Le chat dort."));
        QVERIFY(test::button(page, "correct_button")->isEnabled());
    }
};

VELORA_QTEST_MAIN(SpeechDataMissingTest)
#include "speech_data_missing_test.moc"
