// The one-time cost of opening a results file of the version before word counts: every result
// stored with its dictation gets the dictation's words, each distinct text counted once. 10,000
// and 100,000 results over 40 dictations of about 90 words; the first start after an upgrade
// waits this long once, and never again.
#include "bench_support.h"
#include "correction/comparison.h"
#include "correction/result_recording.h"
#include "store/database.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

using namespace velora;
namespace fs = std::filesystem;

// A dictation of about 90 words with apostrophes, hyphens and marks, a different one for each n.
std::string dictation_text(int n) {
    std::string text;
    for (int sentence = 0; sentence < 9; ++sentence) {
        text += "Aujourd’hui, l’élève " + std::to_string(n) +
                " écrit peut-être sa dictée : il s’applique, et "
                "c’est bien !\n";
    }
    return text;
}

// An older file of `count` results, made once for the whole run.
const fs::path& older_file(int count) {
    static std::map<int, std::unique_ptr<test::TempDir>> dirs;
    auto& dir = dirs[count];
    if (!dir) {
        dir = std::make_unique<test::TempDir>();
        const fs::path db = dir->path() / "Velora_Q.db";
        bench::fill_results_database(db, count);
        SQLite::Database d(db.string(), SQLite::OPEN_READWRITE);
        // Each with the token total its correction stored, so that its words are counted.
        SQLite::Statement text(d, "UPDATE results SET reference_text = ?, total_words = ? WHERE dictation = ?");
        for (int n = 0; n < 40; ++n) {
            const std::string dictation = dictation_text(n);
            text.bind(1, dictation);
            text.bind(2, compare_for_correction(dictation, dictation).total_words);
            text.bind(3, "Dictée " + std::to_string(n) + ".1");
            text.exec();
            text.reset();
        }
        d.exec("ALTER TABLE results DROP COLUMN word_count");
        d.exec("PRAGMA user_version = 3");
    }
    return dir->path();
}

void BM_OpenOlderFile(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const fs::path& older = older_file(count);
    test::TempDir work;
    const fs::path db = work / "Velora_Q.db";
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(older / "Velora_Q.db", db, fs::copy_options::overwrite_existing);
        state.ResumeTiming();
        open_results_database(db);
    }
    SQLite::Database d(db.string());
    state.counters["counted"] =
        static_cast<double>(d.execAndGet("SELECT count(*) FROM results WHERE word_count IS NOT NULL").getInt64());
    state.counters["words"] = static_cast<double>(d.execAndGet("SELECT max(word_count) FROM results").getInt64());
    state.counters["tokens"] = static_cast<double>(d.execAndGet("SELECT max(total_words) FROM results").getInt64());
}
BENCHMARK(BM_OpenOlderFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
