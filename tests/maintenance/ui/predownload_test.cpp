/*
 * Drives the preloading of dictation audio from the user interface, with a speech engine the test
 * can hold, release or make fail. LoneRunner tests the runner alone and logs its signals as text;
 * Run opens the whole window and follows the button, the question, the progress bar and the status
 * labels. Synthesis happens on a worker while the test turns the event loop, so the timing tests
 * share one order: hold the engine, start, wait for the first call, act, then release. The
 * engine's call list and the cache folder then show what the run did.
 */
#include "base/constants.h"
#include "base/ui/shared_context.h"
#include "base/ui/ui_poster.h"
#include "dictation/audio_cache.h"
#include "dictation/live_settings.h"
#include "dictation/speech_service.h"
#include "maintenance/ui/predownload_runner.h"
#include "maintenance/ui/settings_tab.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/ui/app_fixture.h"
#include "support/ui/qtest_main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <QtTest>

#include <condition_variable>
#include <fstream>
#include <mutex>

using namespace velora;
namespace fs = std::filesystem;

namespace {

// A speech engine that writes a small MP3-sized file, or fails, and can hold each call until
// the test lets it go.
class FakeSpeech final : public SpeechService {
public:
    // One request as the engine received it, kept so a test can check the accent and speed of each
    // task.
    struct Call {
        std::string text;
        std::string lang;
        bool slow;
    };

    SpeechResult synthesize_to_file(const std::string& text, const std::string& lang, bool slow,
                                    const fs::path& mp3_path) override {
        std::unique_lock lock(mutex_);
        // Recorded before the wait, so wait_for_calls already sees a call that is being held. The
        // wait gives up the mutex, which lets calls and release work meanwhile.
        calls_.push_back({text, lang, slow});
        changed_.notify_all();
        changed_.wait(lock, [this] { return !held_; });
        // Read after the wait, so a failure asked for while a call is held applies to that call
        // too.
        if (fail_) {
            return {false, "Service de synthèse injoignable"};
        }
        // Written with the mutex held, so calls that come together are served one at a time.
        std::ofstream out(mp3_path, std::ios::binary);
        out << std::string(400, 'M');
        return {static_cast<bool>(out), out ? "" : "écriture impossible"};
    }
    std::string short_name() const override { return "Fausse voix"; }

    void hold() {
        // Concerns calls that have not yet passed their wait; one that is already writing its file
        // goes on.
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        // The same condition variable serves the held calls and wait_for_calls, each with its own
        // predicate, so everyone is woken and checks again.
        changed_.notify_all();
    }
    void set_failing() { fail_ = true; }
    std::vector<Call> calls() const {
        // Returns a copy, so the caller can read the list while the worker adds to it.
        std::lock_guard lock(mutex_);
        return calls_;
    }
    bool wait_for_calls(size_t n) {
        std::unique_lock lock(mutex_);
        // The limit of five seconds turns a run that never reaches the engine into a failed check
        // instead of a hang.
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return calls_.size() >= n; });
    }

private:
    // mutable because calls() is const and still has to lock.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Call> calls_;
    bool held_ = false;
    std::atomic<bool> fail_{false};
};

// One class, CM1, with two dictations of 3 and 4 sentences: 8 tasks with the end announcement.
void two_dictations(const AppPaths& paths) {
    test::write_file(paths.dictees_dir / "CM1" / path_from_utf8("Dictée 1.txt"),
                     "Le chat dort. Il fait beau. Nous partons.");
    test::write_file(paths.dictees_dir / "CM1" / path_from_utf8("Dictée 2.txt"), "Un. Deux. Trois. Quatre.");
    // Lies on disk but outside the class list of the tests, which reveals a run that walks the
    // folders instead of taking the list.
    test::write_file(paths.dictees_dir / "CM2" / path_from_utf8("Autre.txt"), "Seule phrase.");
}

// The window with the fake speech engine, and a class list of the test's choosing: a run takes
// the class list the window shows (CM1 alone here), not the folders on disk.
struct Run {
    explicit Run(const std::function<void(const AppPaths&)>& prepare = two_dictations)
        : speech(std::make_shared<FakeSpeech>()), fixture(prepare, "", [this](AppContext& c) { c.speech = speech; }) {
        // The list is read through this object at the moment it is asked for, so a test can change
        // classes after the window is built. Since the callbacks hold this, a Run must not be
        // copied or moved.
        settings_tab().set_class_list_source([this] { return classes; });
        // The settings tab's maintenance works for the teacher only.
        if (!test::log_in_teacher(app())) {
            qFatal("the teacher area stayed locked");
        }
    }
    DicteeApp& app() { return fixture.app(); }
    SettingsTab& settings_tab() { return *test::find<SettingsTab>(app(), "settings_tab"); }
    // Null when the window has no bar, which is how finished() recognises the end of a run.
    QProgressBar* bar() { return app().findChild<QProgressBar*>(QStringLiteral("preddownload_progress")); }
    QPushButton* pred_btn() { return test::find<QPushButton>(app(), "pred_btn"); }
    QLabel* pred_status() { return test::find<QLabel>(app(), "pred_status"); }
    bool finished() {
        return test::AppFixture::wait_until([this] { return bar() == nullptr; }, 10000);
    }
    void confirm_and_start() {
        // The answer has to be queued before the click, since the click itself asks the question.
        fixture.dialogs().yes_no_answers.push_back(true);
        pred_btn()->click();
    }

    // speech and classes come before fixture because the callbacks given to the fixture and the
    // window read them; they are also destroyed after it.
    std::shared_ptr<FakeSpeech> speech;
    std::vector<std::string> classes{"CM1"};
    test::AppFixture fixture;
};

// The file a reading of `sentence` looks for with the default accent and speed.
fs::path cached(Run& run, const std::string& sentence) {
    // A second cache over the same folder and engine, used just to work out the path.
    return AudioCache(run.fixture.paths().cache_dir, run.speech)
        .get_audio_path(sentence, std::string(DEFAULT_LANG), DEFAULT_SLOW);
}

fs::path cached_end(Run& run) {
    // The announcement has a path of its own, which takes no sentence, accent or speed from the
    // caller.
    return AudioCache(run.fixture.paths().cache_dir, run.speech).end_announcement_path();
}

// A runner on its own, without a window: the context holds only what a run reads.
struct LoneRunner {
    // The folders must exist and hold the dictations before a run starts. Without speech the
    // context gets no audio cache, which is the case the runner answers with no_speech.
    explicit LoneRunner(bool with_speech = true) {
        create_data_folders(paths);
        two_dictations(paths);
        shared = std::make_shared<SharedContext>(SharedContext{
            .paths = paths,
            .config = {},
            .database = paths.db_path,
            .dialogs = nullptr,
            .poster = std::make_shared<UiPoster>(&ui_thread),
            .live_settings = std::make_shared<LiveReadingSettings>(),
            .audio_cache = with_speech ? std::make_shared<AudioCache>(paths.cache_dir, speech) : nullptr,
            .audio_output = nullptr,
            .teacher_access = nullptr,
            .result_clock = {},
            .pause_unit_seconds = 1.0,
            .results_sender = nullptr,
            .results_server_timeout = RESULTS_SERVER_TIMEOUT,
        });
        runner = std::make_unique<PredownloadRunner>(shared, nullptr);
        runner->set_class_list_source([] { return std::vector<std::string>{"CM1"}; });
        // With no context object Qt calls these lambdas directly in the emitting thread. events
        // has no lock, so the signals have to come from the thread that reads it.
        QObject::connect(runner.get(), &PredownloadRunner::started, [this] { events.push_back("started"); });
        QObject::connect(runner.get(), &PredownloadRunner::progress, [this](int attempted, int total) {
            events.push_back(QStringLiteral("%1/%2").arg(attempted).arg(total).toStdString());
        });
        QObject::connect(runner.get(), &PredownloadRunner::finished, [this](int done, int total) {
            events.push_back(QStringLiteral("finished %1/%2").arg(done).arg(total).toStdString());
        });
    }

    // As the window does when it goes: what a worker posts later is dropped.
    ~LoneRunner() { shared->poster->detach(); }

    test::TempDir dir;
    AppPaths paths = AppPaths::from_root(dir.path());
    // The poster keeps the address of this object, so it is declared before shared and outlives it
    // here.
    QObject ui_thread;
    std::shared_ptr<SharedContext> shared;
    std::shared_ptr<FakeSpeech> speech = std::make_shared<FakeSpeech>();
    std::unique_ptr<PredownloadRunner> runner;
    std::vector<std::string> events;
};

} // namespace

class PredownloadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The runner reports a run as started, one step per task, then finished, and refuses to
    // start while a run is under way or without a speech engine.
    void a_runner_alone_reports_each_step_and_refuses_a_second_run() {
        LoneRunner lone;
        // Held before the start, so the first task cannot end before the second start is tried.
        lone.speech->hold();
        QCOMPARE(lone.runner->start(), PredownloadRunner::Start::started);
        QVERIFY(lone.runner->under_way());
        QVERIFY(lone.speech->wait_for_calls(1));
        QCOMPARE(lone.runner->start(), PredownloadRunner::Start::already_running);
        lone.speech->release();
        QVERIFY(test::AppFixture::wait_until([&] { return !lone.runner->under_way(); }, 10000));

        // The whole log is compared, so a missing, repeated or late step fails as well: "started",
        // then "1/8" to "8/8", then "finished 8/8".
        std::vector<std::string> expected{"started"};
        for (int i = 1; i <= 8; ++i) {
            expected.push_back(std::to_string(i) + "/8");
        }
        expected.emplace_back("finished 8/8");
        QCOMPARE(lone.events, expected);
        QCOMPARE(lone.speech->calls().size(), size_t(8));

        LoneRunner mute(false);
        QCOMPARE(mute.runner->start(), PredownloadRunner::Start::no_speech);
        QVERIFY(!mute.runner->under_way());
        QVERIFY(mute.events.empty());
        // A refused start leaves no worker behind.
        QVERIFY(!mute.runner->worker());
    }

    // Destroying a runner stops its run before the next task; nothing is reported after.
    void a_runner_destroyed_during_a_run_stops_it() {
        LoneRunner lone;
        lone.speech->hold();
        lone.runner->start();
        QVERIFY(lone.speech->wait_for_calls(1));
        // Taken now because the runner that gives it is destroyed on the next line, while its
        // worker is still inside the engine.
        const WorkerHandle worker = lone.runner->worker();
        lone.runner.reset();
        // Released after the runner is gone. In the other order the worker could reach the second
        // sentence before being stopped, and the count of 1 below would depend on luck.
        lone.speech->release();
        QVERIFY(test::eventually([&] { return !worker.alive(); }));
        // Gives anything the worker posted a chance to be delivered; without this the unchanged
        // event list would prove little.
        QCoreApplication::processEvents();
        QCOMPARE(lone.speech->calls().size(), size_t(1));
        QCOMPARE(lone.events, std::vector<std::string>{"started"});
    }

    void a_confirmed_run_shows_its_bar_and_fills_the_cache() {
        Run run;
        DicteeApp& app = run.app();
        app.tabs()->setCurrentIndex(0);
        run.confirm_and_start();

        const auto& question = run.fixture.dialogs().boxes.back();
        QCOMPARE(question.kind, QStringLiteral("question"));
        QCOMPARE(question.title, QStringLiteral("Confirmer"));
        QCOMPARE(question.text, QStringLiteral("Générer tous les MP3 (peut prendre du temps). Continuer ?"));
        QProgressBar* bar = run.bar();
        QVERIFY(bar);
        QCOMPARE(bar->parentWidget(), static_cast<QWidget*>(&app));
        QCOMPARE(bar->width(), 400);
        QVERIFY(!run.pred_btn()->isEnabled());
        QCOMPARE(run.pred_status()->text(), QStringLiteral("Statut : Préchargement des dictées en cours..."));

        std::vector<std::pair<int, int>> values;
        // The worker's steps wait for the event loop, which finished() turns, so connecting after
        // the start still catches the first. The bar is also the context object, so the connection
        // goes when the bar does.
        connect(bar, &QProgressBar::valueChanged, bar,
                [&values, bar](int v) { values.emplace_back(v, bar->maximum()); });
        QVERIFY(run.finished());

        std::vector<std::pair<int, int>> expected;
        for (int i = 1; i <= 8; ++i) {
            expected.emplace_back(i, 8);
        }
        // Each value is paired with the maximum at that moment: (1, 8) to (8, 8), so the total
        // must be set before the first step.
        QCOMPARE(values, expected);
        QVERIFY(app.findChild<QProgressBar*>() == nullptr);
        QVERIFY(run.pred_btn()->isEnabled());
        QCOMPARE(run.pred_status()->text(), QStringLiteral("Statut : Préchargement terminé (8/8)"));
        QCOMPARE(app.status_bar()->text(), QStringLiteral("Préchargement terminé."));

        // The files a reading looks for, and the end announcement a reading plays.
        QVERIFY(fs::file_size(cached(run, "Nous partons.")) > 100);
        // The engine writes 400 bytes, so passing 100 tells a written file from an empty one.
        QVERIFY(fs::file_size(cached(run, "Quatre.")) > 100);
        QVERIFY(!fs::exists(cached(run, "Seule phrase."))); // CM2 is not in the class list
        QVERIFY(fs::file_size(cached_end(run)) > 100);
        const auto calls = run.speech->calls();
        // 3 + 4 sentences and the announcement, which comes last with its own accent and speed.
        QCOMPARE(calls.size(), size_t(8));
        QCOMPARE(calls.back().lang, std::string(END_MESSAGE_LANG));
        QCOMPARE(calls.back().slow, END_MESSAGE_SLOW);

        // A second run over a full cache synthesises nothing and is complete at once.
        run.confirm_and_start();
        QVERIFY(run.finished());
        // The count covers both runs, so 8 means the second one asked the engine for nothing; its
        // 8 tasks still count as done.
        QCOMPARE(run.speech->calls().size(), size_t(8));
        QCOMPARE(run.pred_status()->text(), QStringLiteral("Statut : Préchargement terminé (8/8)"));
    }

    void answering_no_leaves_everything_as_it_was() {
        Run run;
        // No answer is queued here; the test relies on the dialogs then answering no.
        run.pred_btn()->click();
        QCOMPARE(run.fixture.dialogs().boxes.size(), size_t(1));
        QVERIFY(run.bar() == nullptr);
        QVERIFY(run.pred_btn()->isEnabled());
        QCOMPARE(run.pred_status()->text(), QStringLiteral("Statut : prêt"));
    }

    void classes_without_dictations_give_one_task() {
        Run run([](const AppPaths& paths) {
            test::write_file(paths.dictees_dir / "CE1" / path_from_utf8("Dictée.TXT"), "Une phrase.");
        });
        // Takes the place of CM1 before the start. The upper-case extension is not taken as a
        // dictation, so the announcement alone remains: 1/1.
        run.classes = {"CE1"};
        run.confirm_and_start();
        QVERIFY(run.finished());
        QCOMPARE(run.pred_status()->text(), QStringLiteral("Statut : Préchargement terminé (1/1)"));
    }

    // A run whose syntheses fail made nothing: it must not say it is done.
    void a_run_whose_syntheses_fail_ends_incomplete() {
        Run run;
        run.speech->set_failing();
        run.confirm_and_start();
        std::vector<int> values;
        connect(run.bar(), &QProgressBar::valueChanged, run.bar(), [&values](int v) { values.push_back(v); });
        QVERIFY(run.finished());
        // The bar moves for each attempt, while the status counts successes: 8 steps and 0/8.
        QCOMPARE(values.size(), size_t(8));
        QCOMPARE(run.pred_status()->text(), QStringLiteral("Statut : Incomplet (0/8)"));
        QCOMPARE(run.app().status_bar()->text(), QStringLiteral("Préchargement incomplet."));
        QCOMPARE(run.app().status_bar()->palette().color(QPalette::WindowText), QColor(QStringLiteral("#FF6B6B")));
        QVERIFY(run.pred_btn()->isEnabled());
        // A failed synthesis must leave no file, or a later run would take the sentence as
        // present.
        QVERIFY(!fs::exists(cached(run, "Le chat dort.")));
    }

    void a_run_under_way_refuses_a_second_and_takes_setting_changes_from_its_next_task() {
        Run run;
        DicteeApp& app = run.app();
        run.speech->hold();
        run.confirm_and_start();
        QVERIFY(run.speech->wait_for_calls(1));
        QProgressBar* bar = run.bar();

        // Called directly because the button is disabled during a run; this reaches the refusal in
        // the tab itself.
        run.settings_tab().start_predownload_thread();
        QCOMPARE(app.status_bar()->text(), QStringLiteral("Préchargement déjà en cours."));
        // The very same bar, neither replaced nor joined by a second one.
        QCOMPARE(run.bar(), bar);
        QCOMPARE(app.findChildren<QProgressBar*>().size(), qsizetype(1));

        // The accent and speed change now; the class list reloaded now waits for the next run.
        auto* lang_menu = test::find<QComboBox>(app, "lang_menu");
        // Setting the index from code does not emit textActivated, which Qt keeps for a user's
        // choice, so the next line emits it.
        lang_menu->setCurrentIndex(2);
        Q_EMIT lang_menu->textActivated(QStringLiteral("Français (Belgique)"));
        test::find<QCheckBox>(app, "slow_check")->click();
        // The run took its list at the start: with CM2 it would have 9 tasks, and the final status
        // still says 8.
        run.classes.push_back("CM2");
        run.speech->release();
        QVERIFY(run.finished());

        const auto calls = run.speech->calls();
        QCOMPARE(calls.size(), size_t(8));
        // The first task had read its settings before the change and keeps them; the second takes
        // the new ones.
        QCOMPARE(calls[0].lang, std::string("fr"));
        QVERIFY(calls[0].slow);
        QCOMPARE(calls[1].lang, std::string("fr-be"));
        QVERIFY(!calls[1].slow);
        QCOMPARE(run.pred_status()->text(), QStringLiteral("Statut : Préchargement terminé (8/8)"));
    }

    // The window goes while a synthesis is under way: nothing it posts is applied, and the run
    // stops instead of filling the cache of a window that is gone.
    void closing_the_window_during_a_run_abandons_it() {
        // On the heap so the window can be destroyed in the middle of the test.
        auto run = std::make_unique<Run>();
        // A copy of the shared pointer, needed to release the engine and read its calls once the
        // Run is gone.
        const std::shared_ptr<FakeSpeech> speech = run->speech;
        const fs::path cache_dir = run->fixture.paths().cache_dir;
        speech->hold();
        run->confirm_and_start();
        QVERIFY(speech->wait_for_calls(1));
        // Asked for before the close, as the tab that gives the handle disappears with the window.
        const WorkerHandle worker = run->settings_tab().predownload_worker();
        run->app().close();
        run.reset();
        // The held call returns when the window no longer exists, which is the situation under
        // test.
        speech->release();
        QVERIFY(test::eventually([&] { return !worker.alive(); }));
        QCoreApplication::processEvents();
        // The call that was under way is the single one; the other seven tasks were not begun.
        QCOMPARE(speech->calls().size(), size_t(1));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the .moc include below has to stay for its
// meta-object code to be built.
VELORA_QTEST_MAIN(PredownloadTest)

#include "predownload_test.moc"
