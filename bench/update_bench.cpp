// Content update figures: a large archive downloaded from a loopback HTTPS server with its digest
// computed in the same pass, and the extraction of an archive of many small files.
#include "maintenance/extract.h"
#include "maintenance/update.h"
#include "support/https_test_server.h"
#include "support/temp_dir.h"
#include "support/update_recorder.h"
#include "support/zip_writer.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <fstream>
#include <random>

using namespace velora;
namespace fs = std::filesystem;

namespace {

double peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A file of `megabytes` pseudo-random bytes, written in pieces so the writer stays small too.
void write_random_file(const fs::path& file, std::size_t megabytes) {
    std::ofstream out(file, std::ios::binary);
    std::mt19937_64 random(42);
    std::vector<std::uint64_t> block(1 << 17);
    for (std::size_t written = 0; written < megabytes; ++written) {
        for (auto& word : block) {
            word = random();
        }
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
    }
}

// Downloads one file of the given size through the whole update: manifest, streamed download,
// SHA-256 while writing, ".part" then rename. The file is not an archive, so the extraction that
// follows stops at once and the figure is the transfer's.
void BM_DownloadWithDigest(benchmark::State& state) {
    const auto megabytes = static_cast<std::size_t>(state.range(0));
    test::TempDir serve_dir;
    const fs::path body = serve_dir / "big.zip";
    write_random_file(body, megabytes);
    const std::string checksum = sha256_file_hex(body);

    test::HttpsTestServer server;
    test::Reply reply;
    reply.body_file = body;
    server.serve("/files/big.zip", reply);
    server.serve("/updates/manifest.json", 200,
                 R"({"files_to_download": [{"filename": "big.zip", "url": ")" + server.url("/files/big.zip") +
                     R"(", "checksum_sha256": ")" + checksum + R"("}]})");

    const double rss_before = peak_rss_mb();
    for (auto _ : state) {
        test::TempDir root;
        test::UpdateRecorder recorder;
        const UpdateOutcome outcome =
            run_content_update(UpdateRequest{server.url("/updates/manifest.json"), root.path(),
                                             NetworkConfig{server.certificates().ca_cert, 30, 30}},
                               recorder);
        if (outcome.zip_files_downloaded.size() != 1) {
            state.SkipWithError("download failed");
            break;
        }
        state.PauseTiming();
        fs::remove(root / "big.zip");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * megabytes * 1024 * 1024));
    state.counters["peak_rss_MB"] = peak_rss_mb();
    state.counters["rss_growth_MB"] = peak_rss_mb() - rss_before;
}
BENCHMARK(BM_DownloadWithDigest)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Extraction of an archive of `n` small deflated files spread over 50 class folders.
void BM_ExtractSmallFiles(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    test::TempDir dir;
    std::vector<test::ZipMember> members;
    for (int i = 0; i < count; ++i) {
        test::ZipMember m;
        m.name = "Classe " + std::to_string(i % 50) + "/Dictée " + std::to_string(i) + ".txt";
        m.utf8_flag = true;
        m.deflate = true;
        for (int s = 0; s < 12; ++s) {
            m.data += "La phrase " + std::to_string(s) + " de la dictée " + std::to_string(i) + ", avec une virgule. ";
        }
        members.push_back(std::move(m));
    }
    test::write_zip(dir / "VL_Dictées.zip", members);

    for (auto _ : state) {
        state.PauseTiming();
        const fs::path dest = dir / "out";
        fs::remove_all(dest);
        fs::create_directories(dest);
        state.ResumeTiming();
        extract_archive(dir / "VL_Dictées.zip", dest);
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_ExtractSmallFiles)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The member-name check alone, the pass every archive gets before anything is written.
void BM_MemberNameCheck(benchmark::State& state) {
    const fs::path dest = "/data/VL_Dictées";
    for (auto _ : state) {
        benchmark::DoNotOptimize(resolve_member_path(dest, "CM2/Les saisons/../L'automne arrive.txt"));
    }
}
BENCHMARK(BM_MemberNameCheck);

} // namespace

BENCHMARK_MAIN();
