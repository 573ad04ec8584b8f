/*
 * Runs the update command as its own process against a local HTTPS server, and checks what it
 * prints, downloads and leaves on disk. CliRig holds the server, the root folder and a
 * configuration that names the server's address and its certificate authority; publish puts
 * archives and their manifest online, and update starts the command. A manifest must be served
 * before update is called. The cases follow an archive through a first download, a copy already on
 * disk and an extraction killed midway, then turn to manifests that cannot be used.
 */
#include "base/paths.h"
#include "maintenance/update.h"
#include "support/https_test_server.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>

namespace velora {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Goes through a temporary file because sha256_file_hex takes a path; the folder lasts until the
// digest is computed.
std::string sha256_of(const std::string& bytes) {
    test::TempDir tmp;
    test::write_file(tmp / "f", bytes);
    return sha256_file_hex(tmp / "f");
}

// The flag tells the reader of the archive that the member's name is UTF-8, which names such as
// "CM1/La forêt.txt" need.
std::string utf8_zip(const std::string& member, const std::string& text) {
    test::ZipMember m;
    m.name = member;
    m.data = text;
    m.utf8_flag = true;
    return test::make_zip({m});
}

struct CliRig {
    test::HttpsTestServer server;
    test::TempDir root;
    test::TempDir conf;
    fs::path config;

    // The members are built before this body runs, which needs the server's address and
    // certificate and the conf folder.
    CliRig() {
        config = conf / "velora.toml";
        // The authority relative to the configuration file: beside it.
        test::write_file(config, test::content_server_config_toml(server.url("/updates/"), "ca.pem"));
        fs::copy_file(server.certificates().ca_cert, conf / "ca.pem");
    }

    // Serves the archives and lists them with their checksums.
    void publish(const std::vector<std::pair<std::string, std::string>>& archives) {
        json list = json::array();
        for (const auto& [name, bytes] : archives) {
            server.serve("/files/" + name, 200, bytes);
            list.push_back(
                {{"filename", name}, {"url", server.url("/files/" + name)}, {"checksum_sha256", sha256_of(bytes)}});
        }
        // Served last, once each archive has its address and the checksum of the very bytes
        // served.
        server.serve("/updates/manifest.json", 200, json{{"files_to_download", list}}.dump());
    }

    test::ProgramRun update() {
        return test::run_cli({"update", "--root", root.path().string(), "--config", config.string()});
    }
};

TEST(UpdateCommandTest, NewDictationsArriveAndTheArchivesAreGone) {
    CliRig rig;
    const std::string dictees = utf8_zip("CM1/La forêt.txt", "Les arbres chantent.");
    const std::string cours = utf8_zip("Accords.pdf", "%PDF-1.4");
    rig.publish({{"VL_Dictées.zip", dictees}, {"VL_Cours.zip", cours}});

    const test::ProgramRun run = rig.update();

    EXPECT_EQ(run.code, 0) << run.err;
    // The whole text is compared, so the order counts too: both downloads, in the manifest's
    // order, come before any unpacking.
    EXPECT_EQ(run.out, "Statut : Recherche du manifeste...\n"
                       "Statut : Téléchargement de VL_Dictées.zip...\n"
                       "Statut : Téléchargement de VL_Cours.zip...\n"
                       "Statut : Décompression des mises à jour...\n"
                       "[BOX info] Mise à jour réussie: 2 fichiers ZIP décompressés avec succès.\n"
                       "Statut : Synchronisation terminée (2 fichiers traités).\n");
    const AppPaths paths = AppPaths::from_root(rig.root.path());
    EXPECT_EQ(test::read_file(paths.dictees_dir / "CM1" / path_from_utf8("La forêt.txt")), "Les arbres chantent.");
    EXPECT_TRUE(fs::exists(paths.cours_dir / "Accords.pdf"));
    EXPECT_FALSE(fs::exists(rig.root / path_from_utf8("VL_Dictées.zip")));
    EXPECT_FALSE(fs::exists(rig.root / "VL_Cours.zip"));
}

TEST(UpdateCommandTest, ArchivesAlreadyPresentAreUnpackedOnceAndNeverDownloaded) {
    CliRig rig;
    const std::string dictees = utf8_zip("CM1/a.txt", "a");
    rig.publish({{"VL_Dictées.zip", dictees}});
    // The same bytes as the published archive, so the checksum matches, but with no record of an
    // extraction beside them: the command has to unpack without downloading.
    test::write_file(rig.root / path_from_utf8("VL_Dictées.zip"), dictees);

    test::ProgramRun run = rig.update();
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Statut : Recherche du manifeste...\n"
                       "Statut : VL_Dictées.zip déjà téléchargé, décompression à reprendre.\n"
                       "Statut : Décompression des mises à jour...\n"
                       "[BOX info] Mise à jour réussie: 1 fichiers ZIP décompressés avec succès.\n"
                       "Statut : Synchronisation terminée (1 fichiers traités).\n");
    EXPECT_EQ(test::read_file(rig.root / path_from_utf8("VL_Dictées/CM1/a.txt")), "a");

    // Unpacked, but kept (its deletion failed, say): the record beside it makes it up to date.
    test::write_file(rig.root / path_from_utf8("VL_Dictées.zip"), dictees);
    test::write_file(rig.root / path_from_utf8("VL_Dictées.zip.extracted"), sha256_of(dictees) + "\n");
    run = rig.update();
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Statut : Recherche du manifeste...\n"
                       "Statut : VL_Dictées.zip déjà à jour (Checksum OK).\n"
                       "Statut : Synchronisation terminée (0 fichiers traités).\n");
    // Counted over both runs: neither asked the server for the archive.
    EXPECT_EQ(rig.server.hits("/files/VL_Dictées.zip"), 0);
}

TEST(UpdateCommandTest, UpdateKilledDuringTheExtractionIsFinishedByTheNextOne) {
    CliRig rig;
    std::vector<std::pair<std::string, std::string>> files;
    constexpr int COUNT = 20000; // long enough to unpack that the kill lands in the middle
    for (int i = 0; i < COUNT; ++i) {
        char name[32];
        // Five padded digits make the first member d00000 and the last d19999, the two names
        // looked for below. A name takes 14 characters and its terminator, well within 32.
        std::snprintf(name, sizeof name, "CE1/d%05d.txt", i);
        files.emplace_back(name, "Le chat dort.");
    }
    const std::string archive = test::make_zip(test::plain_members(files));
    rig.publish({{"VL_Dictées.zip", archive}});
    const fs::path classe = AppPaths::from_root(rig.root.path()).dictees_dir / "CE1";

    {
        test::ChildProcess first(test::cli_program(),
                                 {"update", "--root", rig.root.path().string(), "--config", rig.config.string()});
        // The first file on disk shows that unpacking has begun. SIGKILL cannot be caught, so the
        // process has no chance to tidy up or record anything.
        ASSERT_TRUE(test::eventually([&] { return fs::exists(classe / "d00000.txt"); }));
        first.signal(SIGKILL);
        first.wait(std::chrono::seconds(10));
    }
    // Without this check a run that had already finished would let the rest of the test pass
    // without resuming anything.
    ASSERT_FALSE(fs::exists(classe / "d19999.txt")) << "the kill came too late to show anything";
    ASSERT_TRUE(fs::exists(rig.root / path_from_utf8("VL_Dictées.zip")));

    const test::ProgramRun run = rig.update();
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("Statut : VL_Dictées.zip déjà téléchargé, décompression à reprendre."), std::string::npos)
        << run.out;
    // The one download belongs to the killed run; the second run worked from the archive left on
    // disk.
    EXPECT_EQ(rig.server.hits("/files/VL_Dictées.zip"), 1);
    std::size_t arrived = 0;
    for (const auto& entry : fs::directory_iterator(classe)) {
        arrived += entry.path().extension() == ".txt" ? 1 : 0;
    }
    // All 20000 files must be there, whichever run wrote them, including one the kill may have cut
    // short.
    EXPECT_EQ(arrived, static_cast<std::size_t>(COUNT));
    EXPECT_FALSE(fs::exists(rig.root / path_from_utf8("VL_Dictées.zip")));
}

TEST(UpdateCommandTest, UnreadableManifestOrFatalShapeExitsWithOne) {
    CliRig rig;
    rig.server.serve("/updates/manifest.json", 404, "absent");
    test::ProgramRun run = rig.update();
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find("Erreur réseau : impossible de lire le manifeste (le serveur a répondu 404"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("[ERREUR CRITIQUE MANIFESTE]"), std::string::npos);

    // Valid JSON of the wrong shape: the entry has a filename but neither url nor checksum_sha256.
    rig.server.serve("/updates/manifest.json", 200, R"({"files_to_download": [{"filename": "a.zip"}]})");
    run = rig.update();
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find("[BOX error] Erreur: Impossible de mettre à jour. Veuillez redémarrer."), std::string::npos)
        << run.out;

    // An argument too many is a mistake of the command line, told by 2, where a failed update
    // gives 1.
    EXPECT_EQ(test::run_cli({"update", "en-trop"}).code, 2);
}

} // namespace
} // namespace velora
