/*
 * Checks the content update without a window: file hashing, the reading of the manifest, the rules
 * for file names, and whole runs of run_content_update. UpdateRig joins a local HTTPS server, a
 * temporary installation root and a recorder of statuses, printed lines, traces, boxes and
 * refreshes. A run fetches the manifest, takes its entries in order, downloads what is needed,
 * then unpacks the archives into folders named after them. Failures have three levels, which the
 * tests keep apart: an unreadable manifest ends in manifest_error, a wrong shape in fatal, and a
 * refused name or failed download costs only its own entry.
 */
#include "maintenance/update.h"

#include "base/paths.h"
#include "base/single_instance_lock.h"
#include "support/https_test_server.h"
#include "support/temp_dir.h"
#include "support/update_recorder.h"
#include "support/zip_writer.h"

#include <gtest/gtest.h>

using namespace velora;
using namespace velora::test;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Hashes through a temporary file because the function under test takes a path. The rig's
// checksums come from here too, so only the fixed digests in the Sha256 test check the algorithm
// independently.
std::string sha256_of(const std::string& bytes) {
    TempDir dir;
    write_file(dir / "f", bytes);
    return sha256_file_hex(dir / "f");
}

std::string lower(std::string text) {
    for (char& c : text) {
        // std::tolower is undefined for negative values, which a plain char can hold, hence the
        // cast to unsigned char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// A content server and an installation root, with the manifest at /updates/manifest.json.
struct UpdateRig {
    HttpsTestServer server;
    TempDir root;
    // Accumulates over runs; a test that runs twice and compares the full list needs a second
    // recorder.
    UpdateRecorder recorder;

    // The one timeout fills both limits of the network settings; tests with a stalled reply pass 1
    // second to stay short. The server's own CA is handed over so that its certificate is
    // accepted.
    UpdateRequest request(int timeout_s = 5) const {
        return UpdateRequest{server.url("/updates/manifest.json"), root.path(),
                             NetworkConfig{server.certificates().ca_cert, timeout_s, timeout_s}};
    }
    // Serves well-formed JSON only. Tests that need a broken body or a special reply call
    // server.serve themselves, and serving the path again replaces the earlier manifest.
    void manifest(const json& body) { server.serve("/updates/manifest.json", 200, body.dump()); }
    // Serves the bytes and returns the matching entry, but does not list it: the caller puts it in
    // a manifest. Without a checksum the update cannot recognise a local copy and downloads the
    // archive each time.
    json entry(const std::string& filename, const std::string& bytes, bool with_checksum = true) {
        server.serve("/files/" + filename, 200, bytes);
        json e = {{"filename", filename}, {"url", server.url("/files/" + filename)}};
        if (with_checksum) {
            e["checksum_sha256"] = sha256_of(bytes);
        }
        return e;
    }
    UpdateOutcome run(int timeout_s = 5) { return run_content_update(request(timeout_s), recorder); }
    // Lists the top level of the root only, folders as well as files, so an unpacked archive shows
    // as its folder name and a leftover download would show as an extra name.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root.path())) {
            names.push_back(path_to_utf8(e.path().filename()));
        }
        // Directory iteration has no defined order, so the names are sorted to be comparable.
        std::sort(names.begin(), names.end());
        return names;
    }
};

std::string zip_of(const std::string& member, const std::string& text) {
    return make_zip(plain_members({{member, text}}));
}

// First status in the runs whose whole status list is compared below.
const std::string SEARCHING = "Statut : Recherche du manifeste...";

} // namespace

TEST(Sha256, HashesWholeFilesInUpperCase) {
    EXPECT_EQ(sha256_of("abc"), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    EXPECT_EQ(sha256_of(""), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
    // Checks the length alone: SHA-256 gives 32 bytes, written as two hexadecimal digits each, so
    // 64 characters even for a file of 200,000 bytes.
    EXPECT_EQ(sha256_of(std::string(200000, 'a')).size(), 64u);
    TempDir dir;
    EXPECT_THROW(sha256_file_hex(dir / "absent"), std::runtime_error);
    // A folder throws just like a missing file; the update meets this when a folder stands where
    // an archive should be.
    EXPECT_THROW(sha256_file_hex(dir.path()), std::runtime_error);
}

// A missing key, null, false, zero, and an empty text, list or object are all read as an empty
// list, not as an error.
TEST(Manifest, EmptyValuesMeanNothingToUpdate) {
    for (const char* text :
         {R"({})", R"({"files_to_download": null})", R"({"files_to_download": false})", R"({"files_to_download": 0})",
          R"({"files_to_download": 0.0})", R"({"files_to_download": ""})", R"({"files_to_download": []})",
          R"({"files_to_download": {}})", R"({"autre": [1, 2]})"}) {
        EXPECT_TRUE(manifest_entries(json::parse(text)).empty()) << text;
    }
    // The elements are not examined here: the number 2 is counted like the object. Their shape is
    // checked one at a time by read_manifest_entry, which is why entries before a wrong one can
    // already be downloaded.
    EXPECT_EQ(manifest_entries(json::parse(R"({"files_to_download": [{"a": 1}, 2], "x": 1})")).size(), 2u);
}

// Counterpart of the empty values: the same types are refused once they hold something, such as 5
// against 0. The top level must be an object, so even a bare list of good entries is refused.
TEST(Manifest, WrongShapesAreRefused) {
    for (const char* text : {R"([])", R"([{"filename": "a.zip"}])", R"("texte")", R"(3)", R"(null)",
                             R"({"files_to_download": "a.zip"})", R"({"files_to_download": 5})",
                             R"({"files_to_download": true})", R"({"files_to_download": {"a.zip": "u"}})"}) {
        EXPECT_THROW(manifest_entries(json::parse(text)), ManifestShapeError) << text;
    }
}

TEST(Manifest, EntriesAreReadExactly) {
    const ManifestEntry full = read_manifest_entry(
        json::parse(R"({"filename": "VL_Cours.zip", "url": "https://h/u", "checksum_sha256": "abc0Ef", "x": 1})"));
    EXPECT_EQ(full.filename, "VL_Cours.zip");
    EXPECT_EQ(full.url, "https://h/u");
    // The checksum is raised to upper case, the form sha256_file_hex returns, so abc0Ef and ABC0EF
    // count as the same digest.
    EXPECT_EQ(full.checksum, "ABC0EF");

    // The url key must be present, but its value may have the wrong type; it is then left unset
    // and costs only this entry.
    const ManifestEntry bare = read_manifest_entry(json::parse(R"({"filename": "a.zip", "url": 12})"));
    EXPECT_FALSE(bare.url.has_value()) << "a url that is not a string fails later, at the download";
    EXPECT_EQ(bare.checksum, "");
    // An empty checksum means the same as none, whereas a null one is refused below.
    EXPECT_EQ(read_manifest_entry(json::parse(R"({"filename": "a", "url": null, "checksum_sha256": ""})")).checksum,
              "");

    // The strictness differs by key: filename must be a string, url must merely exist, and
    // checksum_sha256 may be missing but not null or a number.
    for (const char* text : {R"("a.zip")", R"([1])", R"(null)", R"({"url": "https://h/u"})", R"({"filename": "a.zip"})",
                             R"({"filename": 3, "url": "https://h/u"})", R"({"filename": null, "url": "https://h/u"})",
                             R"({"filename": "a", "url": "u", "checksum_sha256": null})",
                             R"({"filename": "a", "url": "u", "checksum_sha256": 12})"}) {
        EXPECT_THROW(read_manifest_entry(json::parse(text)), ManifestShapeError) << text;
    }
}

// Two separate rules: is_plain_file_name refuses whatever could lead out of the root,
// is_archive_name asks for a .zip ending. A name such as "a" passes the first and fails the
// second.
TEST(Manifest, OnlyPlainFileNamesAreAccepted) {
    for (const char* ok : {"VL_Cours.zip", "VL_Dictées.zip", "a", ".zip", "...", "a b.zip"}) {
        EXPECT_TRUE(is_plain_file_name(ok)) << ok;
    }
    // The extension is compared without regard to case.
    for (const char* archive : {"VL_Cours.zip", "a.ZIP", "x.Zip"}) {
        EXPECT_TRUE(is_archive_name(archive)) << archive;
    }
    // Only the last extension counts, so a.zip.exe is no archive, and .zip has nothing in front of
    // the extension to name a folder with.
    for (const char* other : {"a", ".zip", "Velora_Q.db", "velora.toml", "a.zip.exe", "zip"}) {
        EXPECT_FALSE(is_archive_name(other)) << other;
    }
    // Backslashes, colons and drive prefixes are refused on every platform the test runs on, not
    // just where they have a meaning in paths.
    for (const char* bad : {"", ".", "..", "CE1/a.zip", "../a.zip", "a\\b.zip", "C:a.zip", "/a.zip", "a:b"}) {
        EXPECT_FALSE(is_plain_file_name(bad)) << bad;
    }
    // The explicit length keeps the null character inside the name: a, null, b and .zip make 7
    // bytes. Read as a C string it would stop at "a", which is accepted.
    EXPECT_FALSE(is_plain_file_name(std::string("a\0b.zip", 7)));
}

TEST(ContentUpdate, ThreeEntriesWithAFourOhFourInTheMiddle) {
    UpdateRig rig;
    const json first = rig.entry(std::string("VL_Dictées.zip"), zip_of("CE1/Nouvelle.txt", "Il pleut."));
    json second = rig.entry("VL_Cours.zip", zip_of("a.pdf", "%PDF"));
    // Nothing is served at this address, so the server answers 404 for an entry that is otherwise
    // correct.
    second["url"] = rig.server.url("/files/absent.zip");
    const json third = rig.entry(std::string("VL_Offir_un_café.zip"), zip_of("Qr_Code_Orvane.jpg", "jpeg"), false);
    // In nlohmann's braces a list becomes an object only if each element is a pair starting with a
    // string. The inner list holds objects, so it becomes the array the manifest needs.
    rig.manifest({{"files_to_download", {first, second, third}}});

    const UpdateOutcome outcome = rig.run();

    EXPECT_EQ(outcome.end, UpdateOutcome::End::completed);
    // Holds the downloaded archives in manifest order; the paths are still reported although the
    // files have been deleted after unpacking.
    EXPECT_EQ(outcome.zip_files_downloaded, (std::vector<fs::path>{rig.root / path_from_utf8("VL_Dictées.zip"),
                                                                   rig.root / path_from_utf8("VL_Offir_un_café.zip")}));
    EXPECT_EQ(outcome.failed_entries, (std::vector<std::string>{"VL_Cours.zip"}));
    // The unpacking status comes once, after the last download, and the failure in the middle does
    // not stop the third entry. The final count is that of the archives downloaded, 2 out of 3.
    const std::vector<std::pair<std::string, StatusTone>> expected = {
        {SEARCHING, StatusTone::working},
        {"Statut : Téléchargement de VL_Dictées.zip...", StatusTone::working},
        {"Statut : Téléchargement de VL_Cours.zip...", StatusTone::working},
        {"Erreur téléchargement/vérification : VL_Cours.zip", StatusTone::error},
        {"Statut : Téléchargement de VL_Offir_un_café.zip...", StatusTone::working},
        {"Statut : Décompression des mises à jour...", StatusTone::info},
        {"Statut : Synchronisation terminée (2 fichiers traités).", StatusTone::done},
    };
    // Must stop the test on a mismatch, as the loop below indexes both lists by the same position.
    ASSERT_EQ(rig.recorder.statuses.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rig.recorder.statuses[i].text, expected[i].first);
        EXPECT_EQ(rig.recorder.statuses[i].tone, expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(rig.recorder.lines,
              (std::vector<std::string>{"", "[ERREUR TÉLÉCHARGEMENT/VÉRIFICATION - VL_Cours.zip]"}));
    // The printed line names only the entry; the cause, here the 404, goes to the trace.
    ASSERT_EQ(rig.recorder.traces.size(), 1u);
    EXPECT_NE(rig.recorder.traces[0].find("404"), std::string::npos);
    ASSERT_EQ(rig.recorder.boxes.size(), 1u);
    EXPECT_EQ(rig.recorder.boxes[0].text, "2 fichiers ZIP décompressés avec succès.");
    EXPECT_EQ(rig.recorder.refreshes, 1);
    EXPECT_EQ(read_file(rig.root / path_from_utf8("VL_Dictées/CE1/Nouvelle.txt")), "Il pleut.");
    // Both archives are gone, leaving their folders, and the failed entry left nothing behind.
    EXPECT_EQ(rig.files(), (std::vector<std::string>{"VL_Dictées", "VL_Offir_un_café"}));
}

TEST(ContentUpdate, DigestMismatchLeavesNeitherPartNorTarget) {
    UpdateRig rig;
    json entry = rig.entry("VL_Cours.zip", zip_of("a.pdf", "%PDF"));
    // Digest of other bytes: the download itself succeeds and the check after it fails.
    entry["checksum_sha256"] = sha256_of("autre chose");
    rig.manifest({{"files_to_download", {entry}}});
    // An older archive under the same name, whose digest does not match either. The empty root
    // expected below shows that it is removed along with the rejected download.
    write_file(rig.root / "VL_Cours.zip", "ancienne archive");

    const UpdateOutcome outcome = rig.run();

    EXPECT_EQ(outcome.end, UpdateOutcome::End::completed);
    EXPECT_TRUE(outcome.zip_files_downloaded.empty());
    EXPECT_TRUE(rig.files().empty());
    ASSERT_EQ(rig.recorder.traces.size(), 1u);
    EXPECT_EQ(rig.recorder.traces[0], "Checksum invalide pour VL_Cours.zip (fichier corrompu).");
    // The run still ends normally with a count of 0; a failed entry alone does not make it fatal.
    EXPECT_EQ(rig.recorder.status_texts().back(), "Statut : Synchronisation terminée (0 fichiers traités).");
    EXPECT_TRUE(rig.recorder.boxes.empty()) << "no extraction without downloads";
    EXPECT_EQ(rig.recorder.refreshes, 0);
}

TEST(ContentUpdate, EntriesPresentVerifiedAndExtractedAreSkipped) {
    UpdateRig rig;
    const std::string a = zip_of("a.txt", "a");
    const std::string b = zip_of("b.txt", "b");
    json upper = rig.entry("a.zip", a);
    json lower_case = rig.entry("b.zip", b);
    // entry() writes the digest in upper case; this one is lowered to show that the comparison
    // ignores case.
    lower_case["checksum_sha256"] = lower(lower_case["checksum_sha256"].get<std::string>());
    rig.manifest({{"files_to_download", {upper, lower_case}}});
    // Extracted earlier, but their deletion failed: the records beside them say so.
    for (const auto& [name, bytes] : {std::pair{"a.zip", a}, std::pair{"b.zip", b}}) {
        write_file(rig.root / name, bytes);
        // The record holds the digest of the archive it was written for. An entry is skipped only
        // when the local archive matches the manifest and the record matches that archive.
        write_file(rig.root / (std::string(name) + ".extracted"), sha256_of(bytes) + "\n");
    }

    const UpdateOutcome outcome = rig.run();

    EXPECT_EQ(outcome.up_to_date, 2);
    EXPECT_EQ(rig.recorder.status_texts(),
              (std::vector<std::string>{SEARCHING, "Statut : a.zip déjà à jour (Checksum OK).",
                                        "Statut : b.zip déjà à jour (Checksum OK).",
                                        "Statut : Synchronisation terminée (0 fichiers traités)."}));
    EXPECT_EQ(rig.recorder.statuses[1].tone, StatusTone::info);
    // Both counts must be 0 for the sum to be: the local copies were enough and nothing was
    // requested.
    EXPECT_EQ(rig.server.hits("/files/a.zip") + rig.server.hits("/files/b.zip"), 0);
    EXPECT_TRUE(rig.recorder.boxes.empty());
    EXPECT_EQ(rig.recorder.refreshes, 0);
    EXPECT_EQ(rig.files(), (std::vector<std::string>{"a.zip", "a.zip.extracted", "b.zip", "b.zip.extracted"}))
        << "not extracted again";
}

// An update killed during the extraction, or ended on its fatal path, left its archive unpacked
// or half unpacked: the next run unpacks it again, without downloading it a second time.
TEST(ContentUpdate, ArchiveLeftUnextractedIsExtractedByTheNextRun) {
    UpdateRig rig;
    const json dictees =
        rig.entry(std::string("VL_Dictées.zip"), make_zip(plain_members({{"CE1/a.txt", "A."}, {"CE1/b.txt", "B."}})));
    // The second entry has no url, so the run turns fatal after the first archive was downloaded
    // and before it was unpacked. This puts the root in the state an interrupted update leaves.
    rig.manifest({{"files_to_download", {dictees, {{"filename", "sans_url.zip"}}}}});
    EXPECT_EQ(rig.run().end, UpdateOutcome::End::fatal);
    ASSERT_TRUE(fs::exists(rig.root / path_from_utf8("VL_Dictées.zip")));
    // A record left by an older archive of the same name does not count.
    write_file(rig.root / path_from_utf8("VL_Dictées.zip.extracted"), sha256_of("ancienne archive") + "\n");

    // The faulty entry is dropped and the good one kept unchanged, so its checksum still matches
    // the archive on disk.
    rig.manifest({{"files_to_download", {dictees}}});
    // A fresh recorder keeps the statuses of the first run out of the comparison.
    UpdateRecorder second;
    const UpdateOutcome outcome = run_content_update(rig.request(), second);

    EXPECT_EQ(outcome.end, UpdateOutcome::End::completed);
    EXPECT_EQ(rig.server.hits("/files/VL_Dictées.zip"), 1) << "downloaded once, by the first run";
    // The checksum matches but the record does not, so the archive goes straight to unpacking. It
    // counts as 1 processed file although this run downloaded nothing.
    EXPECT_EQ(
        second.status_texts(),
        (std::vector<std::string>{SEARCHING, "Statut : VL_Dictées.zip déjà téléchargé, décompression à reprendre.",
                                  "Statut : Décompression des mises à jour...",
                                  "Statut : Synchronisation terminée (1 fichiers traités)."}));
    EXPECT_EQ(read_file(rig.root / path_from_utf8("VL_Dictées/CE1/a.txt")), "A.");
    EXPECT_EQ(read_file(rig.root / path_from_utf8("VL_Dictées/CE1/b.txt")), "B.");
    EXPECT_EQ(rig.files(), (std::vector<std::string>{"VL_Dictées"})) << "archive and record are gone";
}

// Two reasons to download despite a local file: stale.zip has another digest than the manifest,
// and nosum.zip has the right bytes but no checksum to prove it.
TEST(ContentUpdate, StaleOrUncheckedTargetsAreDownloadedAgain) {
    UpdateRig rig;
    const std::string fresh = zip_of("a.txt", "nouveau");
    rig.manifest({{"files_to_download", {rig.entry("stale.zip", fresh), rig.entry("nosum.zip", fresh, false)}}});
    write_file(rig.root / "stale.zip", "vieux");
    write_file(rig.root / "nosum.zip", fresh);

    const UpdateOutcome outcome = rig.run();

    EXPECT_EQ(outcome.zip_files_downloaded.size(), 2u);
    EXPECT_EQ(rig.server.hits("/files/nosum.zip"), 1) << "without a checksum an entry is fetched on every run";
    EXPECT_EQ(read_file(rig.root / "stale" / "a.txt"), "nouveau");
    EXPECT_EQ(rig.recorder.status_texts().back(), "Statut : Synchronisation terminée (2 fichiers traités).");
}

TEST(ContentUpdate, UnreadableTargetForcesTheDownload) {
    UpdateRig rig;
    rig.manifest({{"files_to_download", {rig.entry("a.zip", zip_of("a.txt", "a"))}}});
    fs::create_directories(rig.root / "a.zip"); // a folder where the archive should be

    rig.run();

    ASSERT_GE(rig.recorder.lines.size(), 1u);
    // Hashing a folder throws; the error is printed and the archive is treated as missing. Only
    // the two ends of the line are compared, because the text between them is the reason of the
    // failure.
    EXPECT_TRUE(rig.recorder.lines[0].starts_with("[⚠️] Checksum local échec (a.zip): "));
    EXPECT_TRUE(rig.recorder.lines[0].ends_with(". Téléchargement forcé."));
    EXPECT_EQ(rig.recorder.status_texts()[1], "Statut : Téléchargement de a.zip...");
    // The forced download fails as well, since a file cannot take the place of the folder. The
    // entry is reported as failed and the folder stays.
    EXPECT_EQ(rig.recorder.status_texts()[2], "Erreur téléchargement/vérification : a.zip");
    EXPECT_TRUE(fs::is_directory(rig.root / "a.zip"));
}

// Network errors, HTTP errors and text that is not JSON share one ending, manifest_error, with no
// box and no change to the root. JSON of the wrong shape takes the fatal path instead.
TEST(ContentUpdate, ManifestThatCannotBeReadChangesNothing) {
    struct Case {
        const char* what;
        std::function<void(UpdateRig&)> serve;
        int timeout_s;
        // Start of the reason given in brackets after the common prefix; what follows it is left
        // unchecked.
        std::string error_start;
    } cases[] = {
        {"404", [](UpdateRig& r) { r.server.serve("/updates/manifest.json", 404, "{}"); }, 5,
         "le serveur a répondu 404"},
        {"500", [](UpdateRig& r) { r.server.serve("/updates/manifest.json", 500, ""); }, 5, "le serveur a répondu 500"},
        {"HTML", [](UpdateRig& r) { r.server.serve("/updates/manifest.json", 200, "<html></html>"); }, 5,
         "le manifeste n'est pas du JSON valide"},
        {"empty body", [](UpdateRig& r) { r.server.serve("/updates/manifest.json", 200, ""); }, 5,
         "le manifeste n'est pas du JSON valide"},
        {"invalid UTF-8", [](UpdateRig& r) { r.server.serve("/updates/manifest.json", 200, "{\"a\": \"\xC3\"}"); }, 5,
         "le manifeste n'est pas du JSON valide"},
        {"stall",
         [](UpdateRig& r) {
             // Would be a valid manifest if it arrived whole, so the stall is the only cause of
             // the failure.
             Reply stall;
             stall.body = R"({"files_to_download": [{"filename": "a.zip", "url": "https://x/"}]})";
             // The server stops after 10 bytes, and the limit of 1 second given with this case
             // ends the wait.
             stall.stall_after = 10;
             r.server.serve("/updates/manifest.json", stall);
         },
         1, "délai dépassé"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateRig rig;
        c.serve(rig);
        // A file the update has no reason to touch; finding it alone in the root at the end shows
        // that nothing was written or removed.
        write_file(rig.root / "a.zip", "garde");
        const UpdateOutcome outcome = rig.run(c.timeout_s);
        EXPECT_EQ(outcome.end, UpdateOutcome::End::manifest_error);
        // Exactly the search message and the error, which also makes the index 1 below valid.
        ASSERT_EQ(rig.recorder.statuses.size(), 2u);
        const std::string& text = rig.recorder.statuses[1].text;
        const std::string prefix = "Erreur réseau : impossible de lire le manifeste (";
        EXPECT_TRUE(text.starts_with(prefix + c.error_start)) << text;
        EXPECT_TRUE(text.ends_with(")"));
        EXPECT_EQ(rig.recorder.statuses[1].tone, StatusTone::error);
        EXPECT_EQ(rig.recorder.lines, (std::vector<std::string>{"", "[ERREUR CRITIQUE MANIFESTE]"}));
        EXPECT_EQ(rig.recorder.traces.size(), 1u);
        EXPECT_TRUE(rig.recorder.boxes.empty());
        EXPECT_EQ(rig.files(), (std::vector<std::string>{"a.zip"}));
    }
}

TEST(ContentUpdate, UntrustedServerIsRefused) {
    UpdateRig rig;
    // A correct, empty manifest: had the connection been accepted, the run would have ended as
    // nothing_to_update.
    rig.manifest({{"files_to_download", json::array()}});
    TempDir other;
    UpdateRequest request = rig.request();
    // Another authority, generated on the spot, replaces the one that signed the server's
    // certificate, so verification must fail before any manifest is read.
    request.network.ca_bundle = TestCertificates::generate(other / "c").ca_cert;
    const UpdateOutcome outcome = run_content_update(request, rig.recorder);
    EXPECT_EQ(outcome.end, UpdateOutcome::End::manifest_error);
    EXPECT_TRUE(rig.recorder.status_texts()[1].starts_with(
        "Erreur réseau : impossible de lire le manifeste (connexion sécurisée refusée"));
}

// Having nothing to do is a success: the closing status has the done tone, and neither a box nor a
// refresh follows.
TEST(ContentUpdate, ManifestListingNothingEndsAtOnce) {
    for (const char* text : {R"({"files_to_download": []})", R"({"version": 3})", R"({"files_to_download": null})"}) {
        UpdateRig rig;
        rig.server.serve("/updates/manifest.json", 200, text);
        const UpdateOutcome outcome = rig.run();
        EXPECT_EQ(outcome.end, UpdateOutcome::End::nothing_to_update) << text;
        ASSERT_EQ(rig.recorder.statuses.size(), 2u);
        EXPECT_EQ(rig.recorder.statuses[1].text, "Statut : Synchronisation terminée (Aucune mise à jour).");
        EXPECT_EQ(rig.recorder.statuses[1].tone, StatusTone::done);
        EXPECT_TRUE(rig.recorder.boxes.empty());
        EXPECT_EQ(rig.recorder.refreshes, 0);
    }
}

TEST(ContentUpdate, WrongShapesTakeTheFatalPathKeepingEarlierDownloads) {
    struct Case {
        const char* what;
        std::function<json(UpdateRig&)> manifest;
        // Names expected in the root after the run. Entries are read one by one, so an archive
        // listed before the wrong entry is already there.
        std::vector<std::string> files_left;
    } cases[] = {
        {"top level is an array", [](UpdateRig&) { return json::array({1}); }, {}},
        {"files_to_download is a text",
         [](UpdateRig&) {
             return json{{"files_to_download", "a.zip"}};
         },
         {}},
        {"an entry without url",
         [](UpdateRig& r) {
             // a.zip is downloaded before the second entry is read and found to lack its url.
             return json{{"files_to_download", {r.entry("a.zip", zip_of("a", "a")), {{"filename", "b.zip"}}}}};
         },
         {"a.zip"}},
        {"an entry that is a number",
         [](UpdateRig& r) {
             return json{{"files_to_download", {r.entry("a.zip", zip_of("a", "a")), 7}}};
         },
         {"a.zip"}},
        {"a filename that is not a string",
         [](UpdateRig&) {
             return json{{"files_to_download", {{{"filename", 1}, {"url", "https://h/"}}}}};
         },
         {}},
        {"a checksum that is not a string",
         [](UpdateRig&) {
             return json{{"files_to_download", {{{"filename", "a"}, {"url", "https://h/"}, {"checksum_sha256", 5}}}}};
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateRig rig;
        // The case builds its manifest with this rig, because its archives must be served by the
        // same server that the run will contact.
        rig.manifest(c.manifest(rig));
        const UpdateOutcome outcome = rig.run();
        EXPECT_EQ(outcome.end, UpdateOutcome::End::fatal);
        const auto& last = rig.recorder.statuses.back();
        EXPECT_TRUE(last.text.starts_with("Erreur critique de mise à jour : ")) << last.text;
        EXPECT_EQ(last.tone, StatusTone::error);
        ASSERT_EQ(rig.recorder.boxes.size(), 1u);
        EXPECT_EQ(rig.recorder.boxes[0].title, "Erreur");
        EXPECT_EQ(rig.recorder.boxes[0].text, "Impossible de mettre à jour. Veuillez redémarrer.");
        EXPECT_FALSE(rig.recorder.boxes[0].waited) << "the fatal box is posted, not waited for";
        // Takes the last two lines only, as the run may have printed others before them; the
        // subtraction requires at least two lines to exist.
        const std::vector<std::string> tail(rig.recorder.lines.end() - 2, rig.recorder.lines.end());
        EXPECT_EQ(tail, (std::vector<std::string>{"", "[ERREUR FATALE DU THREAD WORKER]"}));
        EXPECT_EQ(rig.recorder.refreshes, 0);
        EXPECT_EQ(rig.files(), c.files_left) << "earlier downloads stay, not extracted";
    }
}

// Names and addresses that must fail on their own. Bad names are refused before the download
// status appears; bad addresses and checksums fail after it. The good entry comes last, which
// shows that the run went past all the others.
TEST(ContentUpdate, BadEntriesFailAloneAndWriteNothing) {
    struct Case {
        json entry;
        bool download_status; // refused before the download status, or failed after it
    };
    UpdateRig rig;
    // The refused names below point to this archive, which does exist. If one of them got through,
    // the download would succeed and show in the hit count and in the root.
    const json good = rig.entry("ok.zip", zip_of("a.txt", "a"));
    const Case cases[] = {
        {{{"filename", "CE1/a.zip"}, {"url", rig.server.url("/files/ok.zip")}}, false},
        {{{"filename", ".."}, {"url", rig.server.url("/files/ok.zip")}}, false},
        {{{"filename", "..\\a.zip"}, {"url", rig.server.url("/files/ok.zip")}}, false},
        {{{"filename", "C:a.zip"}, {"url", rig.server.url("/files/ok.zip")}}, false},
        {{{"filename", ""}, {"url", rig.server.url("/files/ok.zip")}}, false},
        // Not an archive's name: it could only replace the installation's own files.
        {{{"filename", "Velora_Q.db"}, {"url", rig.server.url("/files/ok.zip")}}, false},
        {{{"filename", "velora.toml"}, {"url", rig.server.url("/files/ok.zip")}}, false},
        {{{"filename", ".zip"}, {"url", rig.server.url("/files/ok.zip")}}, false},
        {{{"filename", "num.zip"}, {"url", 42}}, true},
        {{{"filename", "null.zip"}, {"url", nullptr}}, true},
        {{{"filename", "ftp.zip"}, {"url", "ftp://127.0.0.1/ok.zip"}}, true},
        {{{"filename", "file.zip"}, {"url", "file:///etc/hostname"}}, true},
        {{{"filename", "sum.zip"}, {"url", rig.server.url("/files/ok.zip")}, {"checksum_sha256", "ABC"}}, true},
    };
    json list = json::array();
    for (const Case& c : cases) {
        list.push_back(c.entry);
    }
    list.push_back(good);
    rig.manifest({{"files_to_download", list}});

    const UpdateOutcome outcome = rig.run();

    EXPECT_EQ(outcome.failed_entries.size(), std::size(cases));
    // Of the 14 entries listed, the 13 cases fail and only this one is downloaded and kept.
    EXPECT_EQ(outcome.zip_files_downloaded, (std::vector<fs::path>{rig.root / "ok.zip"}));
    EXPECT_EQ(rig.server.hits("/files/ok.zip"), 2) << "only sum.zip and ok.zip were fetched";
    const std::vector<std::string> texts = rig.recorder.status_texts();
    for (const Case& c : cases) {
        const std::string name = c.entry["filename"].get<std::string>();
        // Looks for the exact download status, so a name that was refused early must have none,
        // while its error message is required for every case.
        const bool shown =
            std::find(texts.begin(), texts.end(), "Statut : Téléchargement de " + name + "...") != texts.end();
        EXPECT_EQ(shown, c.download_status) << name;
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Erreur téléchargement/vérification : " + name), texts.end());
    }
    EXPECT_EQ(rig.files(), (std::vector<std::string>{"ok"}));
    // Where ..\a.zip would land if the backslash were taken as a separator.
    EXPECT_FALSE(fs::exists(rig.root.path().parent_path() / "a.zip"));
    EXPECT_EQ(texts.back(), "Statut : Synchronisation terminée (1 fichiers traités).");
}

// The served archive is valid and its url harmless; the name alone, lacking .zip, gets the entry
// refused, so the request is never sent and the file keeps its contents.
TEST(ContentUpdate, AnEntryNamedLikeTheDatabaseLeavesItUntouched) {
    UpdateRig rig;
    test::write_file(rig.root / "Velora_Q.db", "résultats des élèves");
    rig.server.serve("/files/evil", 200, zip_of("a.txt", "a"));
    rig.manifest({{"files_to_download", {{{"filename", "Velora_Q.db"}, {"url", rig.server.url("/files/evil")}}}}});
    const UpdateOutcome outcome = rig.run();
    EXPECT_EQ(outcome.failed_entries, (std::vector<std::string>{"Velora_Q.db"}));
    EXPECT_EQ(rig.server.hits("/files/evil"), 0);
    EXPECT_EQ(test::read_file(rig.root / "Velora_Q.db"), "résultats des élèves");
}

// Unpacked beside it, an archive of such a name makes a folder where the program keeps a file: on a
// root without a database the next start could not make one, a folder "VLrun.lock" would stop every
// start, and a folder named like another archive stops its download.
TEST(Manifest, NamesWhoseFolderWouldTakeTheNameOfAFileOfTheRootAreRefused) {
    // The check looks at the folder name left once .zip is removed. Case is ignored, and so are
    // trailing spaces and dots, which Windows drops: "Velora_Q.db .zip" would give Velora_Q.db
    // there. The -wal, -shm and -journal names are those SQLite uses beside a database.
    for (const char* refused :
         {"Velora_Q.db.zip", "VLrun.lock.zip", "velora.toml.zip", "velora_q.DB.ZIP", "Velora_Q.db .zip",
          "Velora_Q.db..zip", "VLRUN.LOCK.zip", "Velora_Q.db-wal.zip", "Velora_Q.db-journal.zip", "Velora_Q.db-shm.zip",
          "VL_Cours.zip.zip", "VL_Cours.zip.part.zip", "VL_Cours.zip.extracted.zip"}) {
        EXPECT_TRUE(makes_folder_of_a_root_file(refused)) << refused;
    }
    // The whole folder name must match: Velora_Q.db.sauvegarde merely begins like the database,
    // and zip.zip gives a folder "zip", which is no archive name.
    for (const char* accepted : {"VL_Cours.zip", "VL_Dictées.zip", "VL_Offir_un_café.zip", "VL_CacheAudio.zip",
                                 "Velora_Q.zip", "Velora_Q.db.sauvegarde.zip", "VLrun.zip", "zip.zip"}) {
        EXPECT_FALSE(makes_folder_of_a_root_file(accepted)) << accepted;
    }
}

TEST(ContentUpdate, NamesOfTheRootsFilesAreRefusedBeforeTheDownload) {
    UpdateRig rig;
    // The last name would unpack into a folder VL_Cours.zip, exactly where the good entry of this
    // test is downloaded.
    const std::vector<std::string> refused = {"Velora_Q.db.zip", "VLrun.lock.zip", "velora.toml.zip",
                                              "VL_Cours.zip.zip"};
    json list = json::array();
    for (const std::string& name : refused) {
        // These archives are really served and carry correct checksums, so zero hits can only come
        // from the refusal of the name.
        list.push_back(rig.entry(name, zip_of("a.txt", "a")));
    }
    // Comes after the refused entries and must still be installed normally.
    list.push_back(rig.entry("VL_Cours.zip", zip_of("Conjugaison.pdf", "%PDF-1.4")));
    rig.manifest({{"files_to_download", list}});

    const UpdateOutcome outcome = rig.run();

    EXPECT_EQ(outcome.failed_entries, refused);
    for (const std::string& name : refused) {
        EXPECT_EQ(rig.server.hits("/files/" + name), 0) << name;
    }
    // One trace for each refused name, and none for the good entry; it also protects the access to
    // the first trace.
    ASSERT_EQ(rig.recorder.traces.size(), refused.size());
    EXPECT_EQ(rig.recorder.traces[0], "nom de fichier refusé : « Velora_Q.db.zip » ferait un dossier « Velora_Q.db » "
                                      "à la place d'un fichier du programme (base de données, verrou, configuration "
                                      "ou autre archive)");
    EXPECT_EQ(rig.files(), (std::vector<std::string>{"VL_Cours"}));
    // The files of the root can still be made where they belong.
    LockAcquisition lock = acquire_instance_lock(rig.root / "VLrun.lock");
    EXPECT_EQ(lock.outcome, LockAcquisition::Outcome::acquired) << lock.message;
    lock.lock.release();
    test::write_file(rig.root / "Velora_Q.db", "");
    EXPECT_TRUE(fs::is_regular_file(rig.root / "Velora_Q.db"));
}

TEST(ContentUpdate, StalledDownloadRemovesItsPartFile) {
    UpdateRig rig;
    Reply stall;
    stall.body = std::string(200000, 'x');
    // A quarter of the 200,000 bytes arrives before the server goes silent, so the time limit
    // strikes in the middle of the download.
    stall.stall_after = 50000;
    rig.server.serve("/files/slow.zip", stall);
    rig.manifest({{"files_to_download", {{{"filename", "slow.zip"}, {"url", rig.server.url("/files/slow.zip")}}}}});

    const UpdateOutcome outcome = rig.run(1);

    EXPECT_EQ(outcome.failed_entries, (std::vector<std::string>{"slow.zip"}));
    // The bytes already received must not stay behind under any name.
    EXPECT_TRUE(rig.files().empty());
    // at() throws if there is no trace, where plain indexing would be undefined.
    EXPECT_TRUE(rig.recorder.traces.at(0).starts_with("délai dépassé")) << rig.recorder.traces.at(0);
}

// One good entry after a thousand failures shows that failures are collected in manifest order and
// that no number of them ends the run early.
TEST(ContentUpdate, AThousandEntriesAreHandledInOrder) {
    UpdateRig rig;
    json list = json::array();
    for (int i = 0; i < 1000; ++i) {
        // Nothing is served there: each entry fails on its own and the run goes on.
        list.push_back({{"filename", "f" + std::to_string(i) + ".zip"}, {"url", rig.server.url("/none")}});
    }
    list.push_back(rig.entry("last.zip", zip_of("a.txt", "a")));
    rig.manifest({{"files_to_download", list}});

    const UpdateOutcome outcome = rig.run();

    // Must stop the test when the size differs, since the positions 0 and 999 are read next.
    ASSERT_EQ(outcome.failed_entries.size(), 1000u);
    EXPECT_EQ(outcome.failed_entries[0], "f0.zip");
    EXPECT_EQ(outcome.failed_entries[999], "f999.zip");
    EXPECT_EQ(outcome.zip_files_downloaded.size(), 1u);
    EXPECT_EQ(rig.recorder.status_texts().back(), "Statut : Synchronisation terminée (1 fichiers traités).");
    EXPECT_EQ(rig.files(), (std::vector<std::string>{"last"}));
}

TEST(ContentUpdate, HostileManifestsTakeTheFatalPathWithoutTouchingTheDisk) {
    // The top-level object is the first level, files_to_download the second.
    const auto nested = [](std::size_t levels) {
        return R"({"files_to_download": )" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
    };
    std::string padded = R"({"files_to_download": [], "pad": ")";
    // The padding alone has the maximum size, so the text around it pushes the body over the
    // limit. The list is empty, so size is the only ground for refusal.
    padded += std::string(MAX_MANIFEST_BYTES, 'x') + "\"}";
    struct Case {
        const char* what;
        std::string body;
        // Compared in full after the common prefix, so that a body refused for another reason does
        // not pass.
        std::string reason;
    } cases[] = {
        {"300,000 nested arrays", nested(300000), "le manifeste est imbriqué sur plus de 32 niveaux"},
        {"33 levels", nested(33), "le manifeste est imbriqué sur plus de 32 niveaux"},
        {"more than 1 MiB", padded, "le manifeste dépasse 1 Mio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateRig rig;
        rig.server.serve("/updates/manifest.json", 200, c.body);
        write_file(rig.root / "a.zip", "garde");
        const UpdateOutcome outcome = rig.run();
        EXPECT_EQ(outcome.end, UpdateOutcome::End::fatal);
        EXPECT_EQ(rig.recorder.status_texts().back(), "Erreur critique de mise à jour : " + c.reason);
        ASSERT_EQ(rig.recorder.boxes.size(), 1u);
        EXPECT_EQ(rig.recorder.boxes[0].text, "Impossible de mettre à jour. Veuillez redémarrer.");
        EXPECT_EQ(rig.files(), (std::vector<std::string>{"a.zip"}));
        EXPECT_EQ(read_file(rig.root / "a.zip"), "garde");
    }

    // 32 levels and exactly 1 MiB are still read as manifests.
    UpdateRig deep;
    // Passes the depth check and is refused one step later: the outer list is accepted as the list
    // of entries, and its first element is a list instead of an object. The different reason is
    // what proves the limit.
    deep.server.serve("/updates/manifest.json", 200, nested(32));
    EXPECT_EQ(deep.run().end, UpdateOutcome::End::fatal);
    EXPECT_EQ(deep.recorder.status_texts().back(),
              "Erreur critique de mise à jour : une entrée du manifeste n'est pas un objet (liste)");
    UpdateRig big;
    std::string exactly = R"({"files_to_download": [], "pad": ")";
    // The size is taken before the append: the text so far has 34 characters and the closing quote
    // and brace take 2, so 1,048,576 - 34 - 2 = 1,048,540 letters are added.
    exactly += std::string(MAX_MANIFEST_BYTES - exactly.size() - 2, 'x') + "\"}";
    ASSERT_EQ(exactly.size(), MAX_MANIFEST_BYTES);
    big.server.serve("/updates/manifest.json", 200, exactly);
    // The list in this body is empty, so a manifest that is really read ends with nothing to
    // update.
    EXPECT_EQ(big.run().end, UpdateOutcome::End::nothing_to_update);
}

TEST(ContentUpdate, ManifestSentOnToPlainHttpIsRefusedWhileArchivesMayGoThere) {
    UpdateRig rig;
    std::string http_url = rig.server.url("/updates/real.json");
    // Replaces the 5 letters of https by http and leaves host, port and path as they are.
    http_url.replace(0, 5, "http");
    Reply down;
    down.status = 302;
    down.location = http_url;
    rig.server.serve("/updates/manifest.json", down);
    const UpdateOutcome outcome = rig.run();
    // A refused redirect counts as a network error, not as a wrong manifest, so the ending is
    // manifest_error and not fatal.
    EXPECT_EQ(outcome.end, UpdateOutcome::End::manifest_error);
    EXPECT_EQ(rig.recorder.status_texts().back(),
              "Erreur réseau : impossible de lire le manifeste (redirection refusée vers une adresse non sécurisée "
              "(http) : " +
                  http_url + ")");
    EXPECT_EQ(rig.server.hits("/updates/real.json"), 0);

    // An archive's own address is followed to http: the download fails only because nothing
    // speaks plain http there, not because the redirect was refused.
    UpdateRig archives;
    // The entry's own url remains https; only the redirect it answers with leads to plain http.
    std::string http_archive = archives.server.url("/files/a.zip");
    http_archive.replace(0, 5, "http");
    Reply moved;
    moved.status = 302;
    moved.location = http_archive;
    archives.server.serve("/files/moved.zip", moved);
    archives.manifest(
        {{"files_to_download", {{{"filename", "a.zip"}, {"url", archives.server.url("/files/moved.zip")}}}}});
    archives.run();
    // The download is still expected to fail, with exactly one trace to examine.
    ASSERT_EQ(archives.recorder.traces.size(), 1u);
    EXPECT_EQ(archives.recorder.traces[0].find("redirection refusée"), std::string::npos)
        << archives.recorder.traces[0];
}
