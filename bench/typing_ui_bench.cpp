// A pupil typing 20 characters a second into the text area while it holds a long text: the longest
// stall of the event loop while the keys come in, and what the draft save costs the UI thread
// (the database write itself runs on the draft writer's thread). Offscreen.
#include "app/ui/dictee_app.h"
#include "base/install_config.h"
#include "base/paths.h"
#include "base/ui/dialogs.h"
#include "base/ui/theme.h"
#include "dictation/ui/draft_keeper.h"
#include "dictation/ui/student_tab.h"
#include "support/temp_dir.h"
#include "ui_bench_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextEdit>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <limits>
#include <memory>
#include <random>

namespace {

using namespace velora;

// `words` words of French with their punctuation and a paragraph now and then.
QString french_text(int words) {
    static const char* const vocabulary[] = {
        "Le",     "chat", "dort", "sur",       "le",    "tapis",    "l’élève", "écrit", "sa",
        "dictée", "et",   "la",   "maîtresse", "relit", "chaque",   "phrase",  "déjà",  "été",
        "à",      "côté", "des",  "cahiers",   "leçon", "français", "accents", "œuvre", "garçon"};
    std::mt19937 rng(3);
    QString text;
    for (int i = 0; i < words; ++i) {
        text += QString::fromUtf8(vocabulary[rng() % std::size(vocabulary)]);
        const unsigned r = rng() % 30;
        text += r == 0  ? QStringLiteral(".\n")
                : r < 3 ? QStringLiteral(", ")
                : r < 5 ? QStringLiteral(". ")
                        : QStringLiteral(" ");
    }
    return text;
}

struct World {
    test::TempDir root;
    std::unique_ptr<DicteeApp> app;
    StudentTab* tab = nullptr;
    QTextEdit* area = nullptr;

    World() {
        const AppPaths paths = AppPaths::from_root(root.path());
        create_data_folders(paths);
        std::filesystem::create_directories(paths.dictees_dir / "CM1");
        std::FILE* f = std::fopen((paths.dictees_dir / "CM1" / "Longue.txt").c_str(), "w");
        const QByteArray dictation = french_text(2000).toUtf8();
        std::fwrite(dictation.data(), 1, static_cast<std::size_t>(dictation.size()), f);
        std::fclose(f);
        AppContext context;
        context.paths = paths;
        context.config = parse_install_config(test::test_config_toml(), root / "velora.toml").config;
        context.dialogs = std::make_shared<bench::QuietDialogs>();
        app = std::make_unique<DicteeApp>(std::move(context));
        app->resize(1150, 760);
        app->show();
        tab = app->findChild<StudentTab*>(QStringLiteral("student_tab"));
        area = app->findChild<QTextEdit*>(QStringLiteral("dictation_text_entry"));
        app->findChild<QLineEdit*>(QStringLiteral("student_name_entry"))->setText(QStringLiteral("Léa"));
        QApplication::processEvents();
    }
};

World& world() {
    static World w;
    return w;
}

void type_one(QTextEdit* area, QChar ch) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(area, &press);
    QApplication::sendEvent(area, &release);
}

// Six seconds of typing at 20 characters a second at the end of a text of `range(0)` words, in
// the running event loop: a 1 ms probe timer sees every stall, the key handling and the paints
// it asks for included; the draft is saved every second meanwhile.
void BM_TypingAt20CharactersASecond(benchmark::State& state) {
    World& w = world();
    constexpr int KEYS = 120;
    const QString typed = QStringLiteral("Les élèves écrivent leur dictée à côté de la fenêtre, déjà prêts. ");
    double max_stall_ms = 0;
    double max_key_ms = 0;
    double max_save_ms = 0;
    for (auto _ : state) {
        w.area->setPlainText(french_text(static_cast<int>(state.range(0))));
        w.area->moveCursor(QTextCursor::End);
        w.area->setFocus();
        QApplication::processEvents();
        w.tab->drafts().save_now(); // this text's first save is not the pupil's typing
        w.tab->drafts().flush(std::chrono::seconds(30));

        QEventLoop loop;
        QElapsedTimer clock;
        clock.start();
        qint64 last_tick = 0;
        qint64 max_gap = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(1);
        // A save runs once a second: the probe sees each one's cost before the next.
        QObject::connect(&probe, &QTimer::timeout, [&] {
            max_save_ms = std::max(max_save_ms, static_cast<double>(w.tab->drafts().last_save_cost().count()) / 1e6);
            const qint64 now = clock.nsecsElapsed();
            max_gap = std::max(max_gap, now - last_tick);
            last_tick = now;
        });
        int sent = 0;
        QTimer typist;
        typist.setTimerType(Qt::PreciseTimer);
        typist.setInterval(50);
        QObject::connect(&typist, &QTimer::timeout, [&] {
            QElapsedTimer key;
            key.start();
            type_one(w.area, typed[sent % typed.size()]);
            max_key_ms = std::max(max_key_ms, static_cast<double>(key.nsecsElapsed()) / 1e6);
            if (++sent == KEYS) {
                loop.quit();
            }
        });
        last_tick = clock.nsecsElapsed();
        probe.start();
        typist.start();
        loop.exec();
        max_stall_ms = std::max(max_stall_ms, static_cast<double>(max_gap) / 1e6 - 1.0);
    }
    state.counters["words"] = static_cast<double>(state.range(0));
    state.counters["max_stall_ms"] = max_stall_ms;
    state.counters["max_key_ms"] = max_key_ms;
    state.counters["max_draft_save_ui_ms"] = max_save_ms;
}
BENCHMARK(BM_TypingAt20CharactersASecond)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The UI thread's part of one draft save after a change: reading the text out and handing it to
// the writer, for a typing of `range(0)` characters (2,000 words are about 14,000).
void BM_DraftSaveOnTheUiThread(benchmark::State& state) {
    World& w = world();
    // A whole mebibyte pasted (in paragraphs, as a text would be) or a typed text of 2,000 words.
    const QString base = french_text(state.range(0) >= 1 << 20 ? 150000 : 2000)
                             .left(state.range(0) >= 1 << 20 ? 1 << 20 : std::numeric_limits<int>::max());
    w.area->setPlainText(base);
    w.area->moveCursor(QTextCursor::End);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        type_one(w.area, QChar(u'a' + (n++ % 26)));
        state.ResumeTiming();
        w.tab->drafts().save_now();
    }
    w.tab->drafts().flush(std::chrono::seconds(30));
    state.counters["characters"] = static_cast<double>(w.area->toPlainText().size());
}
BENCHMARK(BM_DraftSaveOnTheUiThread)->Arg(2000)->Arg(1 << 20)->Unit(benchmark::kMicrosecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    bench::run_ui_benchmarks(argc, argv);
}
