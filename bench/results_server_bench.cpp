// The results server (a real PostgreSQL 15, as the tests start one): sending 10,000 waiting
// results from a PC's outbox (results per second, the heap's peak while sending) and the teacher's
// load of 100,000 server rows beside the same load from this PC's SQLite file.
#include "store/database.h"
#include "store/outbox.h"
#include "store/pg_results_server.h"
#include "store/results_sender.h"
#include "store/results_store.h"
#include "support/postgres_server.h"
#include "support/temp_dir.h"
#include "teacher/results_source.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <thread>

namespace {

using namespace velora;
namespace fs = std::filesystem;

// Also the number of results each sync must report as sent; any other count fails the benchmark.
constexpr int PENDING_COUNT = 10000;
// Rows in both of the teacher's sources; each summary load is checked against it.
constexpr int SERVER_ROW_COUNT = 100000;

// Mean wall time in seconds under the full benchmark name, options included. RatioReporter fills
// it during the runs and main reads it afterwards.
std::map<std::string, double> seconds_of;

test::PostgresServer& pg() {
    return test::shared_postgres_server();
}

PgResultsServer server_for(const std::string& database) {
    return PgResultsServer(
        {pg().uri(database, test::PostgresServer::ADMIN_USER, pg().admin_password()), {}, RESULTS_SERVER_TIMEOUT});
}

std::string student_text(std::mt19937& rng) {
    static const char* const words[] = {"Le",     "chat", "dort", "sur",    "tapis", "élève", "école", "maîtresse",
                                        "cahier", "et",   "leur", "classe", "il",    "pleut", "déjà",  ","};
    std::string text;
    // size() counts bytes, and an accented letter takes two in UTF-8. The loop ends at the first
    // length of 600 or more, at most 610: 599 plus "maîtresse" (10 bytes) and its space.
    while (text.size() < 600) {
        text += words[rng() % std::size(words)];
        text += ' ';
    }
    return text;
}

// A PC's database with `count` results of about 600 characters and two errors each, written in
// one transaction as save_result would write them one by one; all of them wait in the outbox.
void fill_local(const fs::path& db_path, int count) {
    // Creates the tables first, since the connection below is opened without the flag that would
    // create a file.
    init_db(db_path);
    SQLite::Database db(db_path.string(), SQLite::OPEN_READWRITE);
    // Each result takes four inserts, so 10,000 results make 40,000. In a single transaction they
    // share one commit instead of paying for one each.
    SQLite::Transaction tx(db);
    SQLite::Statement result(db, "INSERT INTO results (student, class, dictation, date, score, total_words, "
                                 "mistakes, student_text, bareme, uid, poste) VALUES (?, 'CM1', 'Le loup', "
                                 "'2025-10-26T14:03:09.123456+00:00', 80, 100, 2, ?, 'standard', ?, 'PC-01')");
    SQLite::Statement error(db, "INSERT INTO result_errors (result_id, ord, category, ref, typed, points) VALUES "
                                "(?, ?, 'accent', 'été', 'ete', 1)");
    SQLite::Statement queue(db, "INSERT INTO outbox (result_id) VALUES (?)");
    // A fixed seed gives the same texts on every run, which keeps figures comparable.
    std::mt19937 rng(7);
    // `i` also serves as result_id below, though the insert sets no id: this relies on SQLite
    // numbering the rows of a new table 1, 2, 3. The file must therefore hold no results yet.
    for (int i = 1; i <= count; ++i) {
        char uid[40];
        // Gives each result a distinct uid in the shape of a UUID: 42 ends in 000000000042. The 24
        // fixed characters, 12 digits and the closing zero take 37 of the 40 bytes.
        std::snprintf(uid, sizeof uid, "00000000-0000-4000-8000-%012d", i);
        // Spreads the results over 28 pupils, 0 to 27; result 30 goes to "Élève 2".
        result.bind(1, "Élève " + std::to_string(i % 28));
        result.bind(2, student_text(rng));
        result.bind(3, uid);
        result.exec();
        // A statement that has run must be reset before new values can be bound to it for the next
        // row.
        result.reset();
        for (int ord = 0; ord < 2; ++ord) {
            error.bind(1, i);
            error.bind(2, ord);
            error.exec();
            error.reset();
        }
        queue.bind(1, i);
        queue.exec();
        queue.reset();
    }
    tx.commit();
}

// The largest heap in use while `work` runs, above what was in use before it.
template <typename Work> std::size_t heap_peak_during(Work&& work) {
    malloc_trim(0);
    const std::size_t before = mallinfo2().uordblks;
    std::atomic<bool> done{false};
    // Starts at the level before the work, so a run that allocates nothing more gives 0.
    std::atomic<std::size_t> peak{before};
    // Reads the heap in use every 200 microseconds or so while the work runs on the calling
    // thread. The sampler is the only writer of `peak`, so a plain load and store are enough to
    // keep the maximum.
    std::thread sampler([&] {
        while (!done.load()) {
            const std::size_t now = mallinfo2().uordblks;
            if (now > peak.load()) {
                peak.store(now);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    work();
    // The flag ends the sampler's loop, and the join makes sure its last reading is in before the
    // peak is read.
    done.store(true);
    sampler.join();
    return peak.load() > before ? peak.load() - before : 0;
}

void BM_SyncTenThousandPending(benchmark::State& state) {
    test::TempDir dir;
    const fs::path db = dir / "Velora_Q.db";
    fill_local(db, PENDING_COUNT);
    std::size_t peak = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration sends to a new, empty database, so the server has the same work to do
        // every time.
        const PgResultsServer server = server_for(pg().create_database());
        server.ensure_schema();
        {
            // Puts every result back in the outbox for this iteration; rows still waiting there
            // are left as they are. The inner block closes this connection before the sync opens
            // the file.
            SQLite::Database d(db.string(), SQLite::OPEN_READWRITE);
            d.exec("INSERT OR IGNORE INTO outbox (result_id) SELECT id FROM results");
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        SyncOutcome outcome;
        // Keeps the highest peak of all iterations, while the seconds are added up for the mean
        // rate.
        peak = std::max(peak, heap_peak_during([&] { outcome = sync_outbox(db, server, "PC-01"); }));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A sync that ends without failure but sends fewer than all the results is rejected too,
        // as its rate would be computed from the full count.
        if (outcome.failed || outcome.sent != PENDING_COUNT) {
            state.SkipWithError(("sync failed: " + outcome.message).c_str());
            return;
        }
    }
    // Results of all iterations over their total time: three iterations in 6 s give 10,000 x 3 / 6
    // = 5,000 per second.
    state.counters["results_per_s"] = PENDING_COUNT * static_cast<double>(state.iterations()) / seconds;
    state.counters["heap_peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}
BENCHMARK(BM_SyncTenThousandPending)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The teacher's two sources of the same 100,000 results: the room's server and this PC's file.
struct LoadFixture {
    // Declared before `db`, which is built from it, and destroyed after it.
    test::TempDir dir;
    fs::path db = dir / "Velora_Q.db";
    std::string database;
    // Fills the local file, then sends it through the real outbox, so the server's rows come from
    // the very results the SQLite benchmarks read.
    LoadFixture() {
        fill_local(db, SERVER_ROW_COUNT);
        database = pg().create_database();
        const SyncOutcome outcome = sync_outbox(db, server_for(database), "PC-01", 2000);
        if (outcome.failed) {
            std::fprintf(stderr, "%s\n", outcome.diagnostic.c_str());
            // Without the server's rows the comparisons mean nothing, so the whole program stops
            // here.
            std::abort();
        }
    }
};

LoadFixture& load_fixture() {
    // Built at the first call and then shared, so the costly filling happens once, and not at all
    // when a filter leaves out the teacher benchmarks. They must only read from it.
    static LoadFixture fixture;
    return fixture;
}

// The teacher's table load: every summary (no texts), newest first, as the results panel reads it.
void load_every_summary(benchmark::State& state, const ResultsSource& source) {
    for (auto _ : state) {
        std::size_t rows = 0;
        source.for_each_summary(ResultQuery{}, [&rows](const ResultSummary& s) {
            benchmark::DoNotOptimize(s.id);
            ++rows;
        });
        // Makes sure the time belongs to a full load: a source that gave fewer rows would look
        // faster than it is.
        if (rows != SERVER_ROW_COUNT) {
            state.SkipWithError("wrong row count");
            return;
        }
    }
}

void BM_TeacherLoadFromServer(benchmark::State& state) {
    // The fixture is reached here, before the timed loop, so building it is not counted in the
    // load.
    const std::shared_ptr<const ResultsSource> source = server_results_source(server_for(load_fixture().database));
    load_every_summary(state, *source);
}
BENCHMARK(BM_TeacherLoadFromServer)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_TeacherLoadFromSqlite(benchmark::State& state) {
    const std::shared_ptr<const ResultsSource> source = local_results_source(load_fixture().db, "PC-01");
    load_every_summary(state, *source);
}
BENCHMARK(BM_TeacherLoadFromSqlite)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Sorted by pupil, as after a click on "Élève": the server's rows are ordered on this PC.
void load_sorted_by_student(benchmark::State& state, const ResultsSource& source) {
    ResultQuery query;
    // With 28 names for 100,000 rows, each name covers some 3,570 of them, so the sort meets long
    // runs of equal keys.
    query.sort = ResultColumn::student;
    query.descending = false;
    for (auto _ : state) {
        std::size_t rows = 0;
        source.for_each_summary(query, [&rows](const ResultSummary&) { ++rows; });
        benchmark::DoNotOptimize(rows);
    }
}

void BM_TeacherSortByStudentFromServer(benchmark::State& state) {
    const std::shared_ptr<const ResultsSource> source = server_results_source(server_for(load_fixture().database));
    load_sorted_by_student(state, *source);
}
BENCHMARK(BM_TeacherSortByStudentFromServer)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_TeacherSortByStudentFromSqlite(benchmark::State& state) {
    const std::shared_ptr<const ResultsSource> source = local_results_source(load_fixture().db, "PC-01");
    load_sorted_by_student(state, *source);
}
BENCHMARK(BM_TeacherSortByStudentFromSqlite)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Keeps each run's mean time, for the ratio printed last.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // GetAdjustedRealTime gives the time per iteration in the benchmark's own unit. All
            // those registered here use milliseconds, so dividing by 1000 gives seconds: 250
            // becomes 0.25. Another unit would need another divisor.
            seconds_of[run.benchmark_name()] = run.GetAdjustedRealTime() / 1000.0;
        }
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The library adds the options to the name, so this key must follow the registration: another
    // iteration count there, and the lookup finds nothing.
    const auto server = seconds_of.find("BM_TeacherLoadFromServer/iterations:5/real_time");
    const auto sqlite = seconds_of.find("BM_TeacherLoadFromSqlite/iterations:5/real_time");
    const auto server_sort = seconds_of.find("BM_TeacherSortByPupilFromServer/iterations:5/real_time");
    const auto sqlite_sort = seconds_of.find("BM_TeacherSortByPupilFromSqlite/iterations:5/real_time");
    if (server_sort != seconds_of.end() && sqlite_sort != seconds_of.end()) {
        std::printf("the same sorted by pupil: server %.0f ms, this PC's SQLite %.0f ms, ratio %.2f\n",
                    server_sort->second * 1000, sqlite_sort->second * 1000, server_sort->second / sqlite_sort->second);
    }
    // Either entry can be absent when a filter left its benchmark out; the line is then not
    // printed, since a ratio needs both.
    if (server != seconds_of.end() && sqlite != seconds_of.end()) {
        std::printf("teacher's load of 100,000 results: server %.0f ms, this PC's SQLite %.0f ms, ratio %.2f\n",
                    server->second * 1000, sqlite->second * 1000, server->second / sqlite->second);
    }
    return 0;
}
