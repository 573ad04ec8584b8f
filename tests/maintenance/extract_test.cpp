/*
 * Checks archive extraction from the bottom up: how a member's name becomes a path below the
 * destination, what extract_archive writes or refuses, and what unzip_files tells the user about a
 * whole list. The tests build small archives in a temporary folder, run the extraction and compare
 * the resulting tree, often through files_below. Refusals judged from the member list come before
 * a byte is written, while a failure met during writing leaves the earlier members in place. In
 * the last part an UpdateRecorder takes the window's place and keeps the boxes, lines, traces and
 * refreshes.
 */
#include "maintenance/extract.h"

#include "base/leftovers.h"
#include "base/paths.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"
#include "support/update_recorder.h"
#include "support/zip_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using namespace velora;
using namespace velora::test;
namespace fs = std::filesystem;

namespace {

fs::path u8(std::string_view text) {
    return path_from_utf8(text);
}

// Lists the tree as sorted relative names, a folder marked by a trailing '/'. Folders count as
// entries, so an empty list means neither files nor folders. A folder that does not exist gives an
// empty list too. Sorting is needed because the iterator's order is unspecified.
std::vector<std::string> files_below(const fs::path& dir) {
    std::vector<std::string> names;
    if (!fs::exists(dir)) {
        return names;
    }
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        // With '/' between the parts on every system, as the archives name their members.
        const std::u8string generic = e.path().lexically_relative(dir).generic_u8string();
        names.push_back(std::string(generic.begin(), generic.end()) + (e.is_directory() ? "/" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
}

fs::path fixture(const char* name) {
    return fs::path(VELORA_FIXTURES_DIR) / "maintenance" / name;
}

} // namespace

TEST(MemberPath, ResolvesInsideOrRefuses) {
    const fs::path dest = "/data/VL_Cours";
    // The decision rests on the resolved path, not on the mere presence of "..":
    // "../VL_Cours/x.pdf" becomes /data/VL_Cours/x.pdf and is accepted. "../VL_Cours2/x.pdf"
    // becomes /data/VL_Cours2/x.pdf, whose text also begins with the destination's, so the
    // comparison has to go part by part. Backslashes separate parts as slashes do, and a drive
    // letter is refused even without a slash after it.
    struct Case {
        std::string name;
        // Relative to the destination; an empty string is the destination itself, as for "./" and
        // "a/..", and differs from nullopt.
        std::optional<std::string> expected; // relative path, or nullopt for refused
    } cases[] = {
        {"cours.pdf", "cours.pdf"},
        {"CE1/Les saisons.txt", "CE1/Les saisons.txt"},
        {"./a.txt", "a.txt"},
        {"a//b.txt", "a/b.txt"},
        {"CE1/", "CE1"},
        {"a/../b.txt", "b.txt"}, // down and back up before the file: inside
        {"a\\b.txt", "a/b.txt"},
        {"./", ""},
        {"a/..", ""},
        {"../VL_Cours/x.pdf", "x.pdf"}, // leaves and comes back: the resolved path is inside
        {"/data/VL_Cours/x.pdf", "x.pdf"},
        {"../x.txt", std::nullopt},
        {"..", std::nullopt},
        {"../VL_Cours2/x.pdf", std::nullopt}, // the sibling whose name begins with the destination's
        {"../VL_Cours_old/x.pdf", std::nullopt},
        {"..\\x.txt", std::nullopt},
        {"a\\..\\..\\x.txt", std::nullopt},
        {"a/b/../../../x.txt", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"\\evil.txt", std::nullopt},
        {"C:\\Windows\\x.dll", std::nullopt},
        {"c:evil.txt", std::nullopt},
        {"/data/VL_Cours2/x.pdf", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto resolved = resolve_member_path(dest, c.name);
        if (c.expected) {
            ASSERT_TRUE(resolved.has_value()) << c.name;
            EXPECT_EQ(*resolved, u8(*c.expected)) << c.name << " -> " << path_to_utf8(*resolved);
        } else {
            EXPECT_FALSE(resolved.has_value()) << c.name << " -> " << path_to_utf8(resolved.value_or(""));
        }
    }
}

// A name that is only ".zip" counts as a stem without extension and stays whole, as
// std::filesystem has it. An archive without extension gets its own path as destination, which is
// the clash that DestinationThatCannotBeMadeEndsEverything relies on.
TEST(ArchiveDestination, LosesOnlyTheLastExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/r/VL_Cours.zip", "/r/VL_Cours"}, {"/r/VL_Dictées.zip", "/r/VL_Dictées"},
        {"/r/a.b.zip", "/r/a.b"},           {"/r/.zip", "/r/.zip"},
        {"/r/VL_Cours", "/r/VL_Cours"},     {"/r/paquet.ZIP", "/r/paquet"},
    };
    for (const auto& [archive, expected] : cases) {
        EXPECT_EQ(archive_destination(u8(archive)), u8(expected)) << archive;
    }
}

TEST(ExtractArchive, WritesMembersWithTheirNamesAndMethods) {
    TempDir dir;
    const fs::path dest = dir / "VL_Dictées";
    fs::create_directories(dest);
    // Not in the archive, so it must outlive the extraction; the next file is, and must be
    // replaced: extraction merges into the folder.
    write_file(dest / "CE1" / "ancienne.txt", "garde-moi");
    write_file(dest / "CE1" / "Les saisons.txt", "ancien texte");

    std::vector<ZipMember> members = plain_members({{"CE1/", ""}, {"CE1/Les saisons.txt", "nouveau texte"}});
    ZipMember flagged;
    flagged.name = "CE2/Été à la mer.txt";
    flagged.data = "Il fait chaud.";
    flagged.utf8_flag = true;
    flagged.deflate = true;
    members.push_back(flagged);
    ZipMember cp437;
    // A hexadecimal escape takes in as many hex digits as follow; here a t, a space or an l ends
    // each of them, so the literal needs no splitting.
    cp437.name = "CM1/\x82t\x82 \x85 No\x89l.txt"; // "été à Noël" in code page 437, no UTF-8 flag
    cp437.data = "Neige.";
    members.push_back(cp437);
    // Resolves to the destination itself and must add no entry.
    members.push_back(plain_members({{"./", ""}})[0]);
    write_zip(dir / "VL_Dictées.zip", members);

    extract_archive(dir / "VL_Dictées.zip", dest);

    EXPECT_EQ(read_file(dest / "CE1" / "Les saisons.txt"), "nouveau texte");
    EXPECT_EQ(read_file(dest / "CE1" / "ancienne.txt"), "garde-moi");
    EXPECT_EQ(read_file(dest / u8("CE2/Été à la mer.txt")), "Il fait chaud.");
    EXPECT_EQ(read_file(dest / u8("CM1/été à Noël.txt")), "Neige.");
    // Three folders, CE1, CE2 and CM1, and four files: the two in CE1 and one in each of the
    // others.
    EXPECT_EQ(files_below(dest).size(), 7u) << "no temporary file is left";

    for (const char* name : {"bzip2_members.zip", "lzma_members.zip"}) {
        TempDir other;
        extract_archive(fixture(name), other.path());
        EXPECT_EQ(read_file(other / "CE1" / "Les saisons.txt").size(), 800u) << name;
    }
}

TEST(ExtractArchive, ListsMembersInCentralDirectoryOrder) {
    TempDir dir;
    // The names are out of alphabetical order, so a sorted listing would fail; the folder keeps
    // its trailing '/'.
    write_zip(dir / "a.zip", plain_members({{"z.txt", "1"}, {"a/", ""}, {"a/m.txt", "2"}}));
    EXPECT_EQ(list_archive_members(dir / "a.zip"), (std::vector<std::string>{"z.txt", "a/", "a/m.txt"}));
}

TEST(ExtractArchive, RefusedMemberWritesNothing) {
    // Each name leaves the folder dest, by going up, by an absolute path or by a drive letter. The
    // last one aims at a sibling whose name merely begins with dest.
    const char* hostile[] = {"../evil.txt",  "..\\evil.txt",     "/tmp/evil.txt",
                             "C:\\evil.txt", "x/../../evil.txt", "../dest2/evil.txt"};
    for (const char* name : hostile) {
        TempDir dir;
        const fs::path dest = dir / "dest";
        fs::create_directories(dest);
        // Good members come first: the check runs before any of them is written.
        write_zip(dir / "a.zip", plain_members({{"ok.txt", "1"}, {"sub/ok.txt", "2"}, {name, "pwned"}}));
        try {
            extract_archive(dir / "a.zip", dest);
            ADD_FAILURE() << name << " was accepted";
        } catch (const ArchiveExtractionError& e) {
            // The reader gives back-slashed names with forward slashes.
            std::string shown = name;
            std::replace(shown.begin(), shown.end(), '\\', '/');
            EXPECT_EQ(std::string(e.what()), "Archive ZIP invalide (chemin dangereux) : " + shown);
        }
        EXPECT_TRUE(files_below(dest).empty()) << name;
        EXPECT_FALSE(fs::exists(dir / "evil.txt"));
        EXPECT_FALSE(fs::exists(dir / "dest2"));
    }
}

// Two kinds are told apart because unzip_files words them differently: a corrupt archive gets the
// box "Erreur ZIP", the others "Erreur Décompression" with the reason. Corrupt means that the
// bytes are no readable archive or fail their CRC; an unsupported method, encryption or an
// undecodable name is the other kind.
TEST(ExtractArchive, BadArchivesFailWithTheirKind) {
    // Built whole so that half of it can serve below: a ZIP's directory is at its end, so the cut
    // takes it away.
    const std::string good = make_zip(plain_members({{"a.txt", "contenu du fichier a"}}));
    ZipMember bad_crc;
    bad_crc.name = "a.txt";
    bad_crc.data = "contenu";
    // Written in place of the computed sum, so the data itself is intact but does not match it.
    bad_crc.crc = 0x12345678;
    ZipMember bad_crc_deflated = bad_crc;
    bad_crc_deflated.deflate = true;
    ZipMember xz;
    xz.name = "a.txt";
    xz.data = "pas du xz";
    // Method 95 is xz and 98 below is PPMd. The data is in neither format, yet the failure must be
    // of the other kind, not corruption.
    xz.method = 95;
    ZipMember ppmd = xz;
    ppmd.method = 98;
    ZipMember bad_utf8;
    // The bytes FF and FE occur nowhere in valid UTF-8, so the flag and the name contradict each
    // other.
    bad_utf8.name = "a\xff\xfe.txt";
    bad_utf8.data = "x";
    bad_utf8.utf8_flag = true;
    ZipMember flagged_encrypted;
    flagged_encrypted.name = "a.txt";
    flagged_encrypted.data = std::string(40, 'x');
    flagged_encrypted.encrypted_flag = true;

    enum class Kind { corrupt, other };
    struct Case {
        const char* what;
        std::string bytes;
        Kind kind;
    } cases[] = {
        {"a PDF", "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << >>\n%%EOF\n", Kind::corrupt},
        {"a text file", "bonjour", Kind::corrupt},
        {"a truncated archive", good.substr(0, good.size() / 2), Kind::corrupt},
        {"a stored member with a wrong CRC-32", make_zip({bad_crc}), Kind::corrupt},
        {"a deflated member with a wrong CRC-32", make_zip({bad_crc_deflated}), Kind::corrupt},
        {"an xz member", make_zip({xz}), Kind::other},
        {"a PPMd member", make_zip({ppmd}), Kind::other},
        {"a member flagged encrypted", make_zip({flagged_encrypted}), Kind::other},
        {"a ZipCrypto archive", read_file(fixture("encrypted_zipcrypto.zip")), Kind::other},
        {"a name flagged UTF-8 that is not", make_zip({bad_utf8}), Kind::other},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir / "a.zip", c.bytes);
        fs::create_directories(dir / "dest");
        // Handlers are tried in order, so the one for CorruptArchiveError has to come before the
        // more general one; the reverse order could report a corrupt archive as the other kind.
        try {
            extract_archive(dir / "a.zip", dir / "dest");
            ADD_FAILURE() << c.what << " was extracted";
        } catch (const CorruptArchiveError& e) {
            EXPECT_EQ(c.kind, Kind::corrupt) << c.what << ": " << e.what();
        } catch (const ArchiveExtractionError& e) {
            EXPECT_EQ(c.kind, Kind::other) << c.what << ": " << e.what();
        }
        EXPECT_FALSE(fs::exists(dir / "dest" / "a.txt")) << c.what;
    }
}

// The checksum can be judged only once the last byte is unpacked, so the member must be built away
// from its final name and take it only after passing. Writing straight to dictee.txt would have
// destroyed the old text by then. The listing shows that the temporary file is gone too.
TEST(ExtractArchive, DamagedMemberNeverReplacesAGoodFile) {
    TempDir dir;
    write_file(dir / "dest" / "CE1" / "dictee.txt", "bonne version");
    ZipMember damaged;
    damaged.name = "CE1/dictee.txt";
    damaged.data = std::string(200000, 'z');
    damaged.deflate = true;
    damaged.crc = 1;
    write_zip(dir / "a.zip", {damaged});
    EXPECT_THROW(extract_archive(dir / "a.zip", dir / "dest"), CorruptArchiveError);
    EXPECT_EQ(read_file(dir / "dest" / "CE1" / "dictee.txt"), "bonne version");
    EXPECT_EQ(files_below(dir / "dest"), (std::vector<std::string>{"CE1/", "CE1/dictee.txt"}));
}

TEST(ExtractArchive, MemberPathOccupiedByAFolderFails) {
    TempDir dir;
    fs::create_directories(dir / "dest" / "CE1" / "dictee.txt");
    write_zip(dir / "a.zip", plain_members({{"premier.txt", "1"}, {"CE1/dictee.txt", "texte"}}));
    EXPECT_THROW(extract_archive(dir / "a.zip", dir / "dest"), ArchiveExtractionError);
    EXPECT_EQ(read_file(dir / "dest" / "premier.txt"), "1") << "members before the failure stay";
    EXPECT_TRUE(fs::is_directory(dir / "dest" / "CE1" / "dictee.txt"));
    EXPECT_EQ(files_below(dir / "dest").size(), 3u);
}

// An archive with no members is valid and raises nothing, unlike a file that is no archive;
// unzip_files likewise counts it as extracted.
TEST(ExtractArchive, EmptyArchiveWritesNothing) {
    TempDir dir;
    write_zip(dir / "a.zip", {});
    fs::create_directories(dir / "dest");
    EXPECT_NO_THROW(extract_archive(dir / "a.zip", dir / "dest"));
    EXPECT_TRUE(files_below(dir / "dest").empty());
}

// A link left in the destination (by a teacher, or by an older tool) must never carry a member
// out of it.
TEST(ExtractArchive, MembersThroughASymbolicLinkAreRefusedAndNothingIsWritten) {
    struct Case {
        const char* what;
        // Plants a link below dest that points into elsewhere, which lies beside dest and must
        // keep the same list of entries.
        std::function<void(const fs::path& dest, const fs::path& elsewhere)> prepare;
        std::string member;
    } cases[] = {
        {"a class folder that is a link",
         [](const fs::path& dest, const fs::path& elsewhere) {
             fs::create_directory_symlink(elsewhere, dest / "Classe");
         },
         "Classe/x.txt"},
        {"a link deeper down",
         [](const fs::path& dest, const fs::path& elsewhere) {
             fs::create_directories(dest / "Classe");
             fs::create_directory_symlink(elsewhere, dest / "Classe" / "sous");
         },
         "Classe/sous/x.txt"},
        {"a folder member on a link",
         [](const fs::path& dest, const fs::path& elsewhere) {
             fs::create_directory_symlink(elsewhere, dest / "Classe");
         },
         "Classe/nouveau/"},
        {"a file that is a link",
         [](const fs::path& dest, const fs::path& elsewhere) {
             write_file(elsewhere / "x.txt", "à protéger");
             fs::create_directories(dest / "Classe");
             // Here the last part is the link. Writing through it would replace the content of its
             // target, so a file member on a link is refused as well as one below a linked folder.
             fs::create_symlink(elsewhere / "x.txt", dest / "Classe" / "x.txt");
         },
         "Classe/x.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path dest = dir / "VL_Dictées";
        const fs::path elsewhere = dir / "ailleurs";
        fs::create_directories(dest);
        fs::create_directories(elsewhere);
        c.prepare(dest, elsewhere);
        // Taken after prepare, since one case puts a file there itself.
        const auto before = files_below(elsewhere);
        write_zip(dir / "a.zip", plain_members({{"ok.txt", "1"}, {c.member, "pwned"}}));
        try {
            extract_archive(dir / "a.zip", dest);
            ADD_FAILURE() << c.member << " was accepted";
        } catch (const ArchiveExtractionError& e) {
            EXPECT_EQ(std::string(e.what()), "Archive ZIP invalide (lien symbolique sur le chemin) : " + c.member);
        }
        EXPECT_EQ(files_below(elsewhere), before);
        EXPECT_FALSE(fs::exists(dest / "ok.txt")) << "nothing of the archive is written";
    }

    // The destination itself may be a link (a data folder on another disk): what lies below it is
    // written there.
    TempDir dir;
    // Applies to extract_archive called directly; unzip_files refuses an archive whose destination
    // folder is a link, as ADataFolderThatIsALinkReceivesNothing shows.
    fs::create_directories(dir / "disque" / "VL_Cours");
    fs::create_directory_symlink(dir / "disque" / "VL_Cours", dir / "VL_Cours");
    write_zip(dir / "VL_Cours.zip", plain_members({{"a.pdf", "%PDF"}}));
    extract_archive(dir / "VL_Cours.zip", dir / "VL_Cours");
    EXPECT_EQ(read_file(dir / "disque" / "VL_Cours" / "a.pdf"), "%PDF");
}

// Windows reserves the device names whatever their case and extension, and ignores dots and spaces
// at the end of the name, hence "NUL." and "con .txt". COM and LPT count only with a single digit
// after them, so COM10 is an ordinary name. A colon anywhere is unsafe, because it introduces a
// drive or a stream. The function judges one part of a path, not a whole path.
TEST(ExtractArchive, WindowsDeviceNamesAndStreamsAreUnsafeComponents) {
    for (const char* unsafe : {"CON", "con", "NUL", "nul.txt", "Aux.pdf", "PRN", "COM1", "com9.txt", "LPT1", "lpt3.doc",
                               "NUL.", "con .txt", "a:b", "x.txt:flux", ":"}) {
        EXPECT_TRUE(is_unsafe_windows_component(unsafe)) << unsafe;
    }
    for (const char* safe : {"CONTE.txt", "console", "nuls.txt", "COM10", "COM", "LPT", "a.txt", "Dictée 1.txt",
                             "aux_champs.txt", ".con"}) {
        EXPECT_FALSE(is_unsafe_windows_component(safe)) << safe;
    }
}

namespace {

// Deflate shrinks at most about 1032 to 1, and a long run of one byte comes close to that, which
// is what it takes to pass the thousandfold limit.
ZipMember zeros(const std::string& name, std::size_t size) {
    ZipMember m;
    m.name = name;
    m.data = std::string(size, '\0');
    m.deflate = true;
    return m;
}

} // namespace

TEST(ExtractArchive, ZipBombsAreRefusedBeforeAnythingIsWritten) {
    // 16 MiB of zeros deflate to about 16 KB: more than a thousand times the archive's size.
    ZipMember huge_claim;
    huge_claim.name = "b.txt";
    huge_claim.data = "petit";
    // Declared in place of the real five bytes. 0xC0000000 bytes are 3072 MiB, over the limit of
    // 2048; the refusal has to come from the declared size, as hardly anything is stored.
    huge_claim.declared_size = 0xC0000000U; // 3 GiB, declared
    struct Case {
        const char* what;
        std::vector<ZipMember> members;
        std::string reason;
    } cases[] = {
        {"a thousandfold expansion",
         {plain_members({{"a.txt", "1"}})[0], zeros("bombe.txt", 16u << 20)},
         "archive refusée (bombe de décompression) : elle se décompresserait en 16 Mio, plus de 1000 fois sa taille"},
        {"more than 2 GiB in all",
         {plain_members({{"a.txt", "1"}})[0], huge_claim},
         "archive refusée : elle se décompresserait en 3072 Mio, au-delà de 2048 Mio"},
    };
    // The exact messages tell the two limits apart. 16 MiB is well below 2048, so only the ratio
    // can refuse the first archive. The second is far past the ratio as well, having a few bytes
    // of content, and its expected message shows that the total is judged first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directories(dir / "dest");
        write_zip(dir / "a.zip", c.members);
        try {
            extract_archive(dir / "a.zip", dir / "dest");
            ADD_FAILURE() << "extracted";
        } catch (const ArchiveExtractionError& e) {
            EXPECT_EQ(std::string(e.what()), c.reason);
        }
        EXPECT_TRUE(files_below(dir / "dest").empty());
    }

    // Ordinary content is far below the limits.
    TempDir dir;
    fs::create_directories(dir / "dest");
    write_zip(dir / "a.zip", {zeros("silence.txt", 1u << 20)});
    extract_archive(dir / "a.zip", dir / "dest");
    EXPECT_EQ(fs::file_size(dir / "dest" / "silence.txt"), 1u << 20);
}

TEST(ExtractArchive, BytesReallyWrittenAreCountedAgainstTheLimit) {
    // Headers that understate the sizes pass the first check; the writing stops at the limit.
    ZipMember liar = zeros("b.txt", 1u << 20);
    // The declared sizes add up to 11 bytes, 1 for a.txt and 10 here, while the member unpacks to
    // 1 MiB.
    liar.declared_size = 10;
    TempDir dir;
    fs::create_directories(dir / "dest");
    write_zip(dir / "a.zip", {plain_members({{"a.txt", "1"}})[0], liar});
    try {
        // The first limit is 32 KiB in all, so the unpacking of b.txt must stop after about a
        // thirty-second of its content.
        extract_archive(dir / "a.zip", dir / "dest", ExtractionLimits{32u << 10, 1000});
        ADD_FAILURE() << "extracted";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).find("archive refusée"), 0u) << e.what();
    }
    EXPECT_FALSE(fs::exists(dir / "dest" / "b.txt"));
    // a.txt was complete before the limit was met and stays, unlike in the refusals made from the
    // headers.
    EXPECT_EQ(files_below(dir / "dest"), (std::vector<std::string>{"a.txt"})) << "no temporary file is left";
}

// ---------------------------------------------------------------- unzip_files

namespace {

struct Expected {
    BoxKind kind;
    std::string title;
    std::string text;
};

// A failed ASSERT here leaves this helper only, and the calling test goes on. It keeps the loop
// from reading past the end of the recorded boxes. Each box must also have been waited for, which
// Expected does not spell out.
void expect_boxes(const UpdateRecorder& r, const std::vector<Expected>& expected) {
    ASSERT_EQ(r.boxes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(r.boxes[i].kind, expected[i].kind) << i;
        EXPECT_EQ(r.boxes[i].title, expected[i].title) << i;
        EXPECT_EQ(r.boxes[i].text, expected[i].text) << i;
        EXPECT_TRUE(r.boxes[i].waited) << i;
    }
}

} // namespace

TEST(UnzipFiles, FeedsTheDataFoldersAndDeletesTheArchives) {
    TempDir root;
    const AppPaths paths = AppPaths::from_root(root.path());
    create_data_folders(paths);
    write_file(paths.dictees_dir / "CE1" / "vieille.txt", "reste là");
    // No destination is passed anywhere: the archive's name without its extension, beside the
    // archive, is the data folder it feeds.
    write_zip(root / u8("VL_Dictées.zip"), plain_members({{"CE1/Nouvelle.txt", "Une nouvelle dictée."}}));
    write_zip(root / "VL_Cours.zip", plain_members({{"Conjugaison.pdf", "%PDF-1.4"}}));
    write_zip(root / u8("VL_Offir_un_café.zip"), plain_members({{"Qr_Code_Orvane.jpg", "jpeg"}}));

    UpdateRecorder r;
    const ExtractionSummary s =
        unzip_files({root / u8("VL_Dictées.zip"), root / "VL_Cours.zip", root / u8("VL_Offir_un_café.zip")}, r);

    EXPECT_EQ(s.zip_found_count, 3);
    EXPECT_EQ(s.decompressed_count, 3);
    EXPECT_EQ(s.files_failed, 0);
    expect_boxes(r, {{BoxKind::info, "Mise à jour réussie", "3 fichiers ZIP décompressés avec succès."}});
    EXPECT_EQ(r.refreshes, 1);
    EXPECT_EQ(read_file(paths.dictees_dir / "CE1" / "Nouvelle.txt"), "Une nouvelle dictée.");
    EXPECT_EQ(read_file(paths.dictees_dir / "CE1" / "vieille.txt"), "reste là");
    EXPECT_TRUE(fs::exists(paths.cours_dir / "Conjugaison.pdf"));
    EXPECT_TRUE(fs::exists(paths.coffee_qr_code));
    // Only a successful archive is deleted; one that failed stays where it is, as
    // FailedArchivesStayAndRefusedOnesLeaveAnEmptyDestination shows.
    EXPECT_FALSE(fs::exists(root / u8("VL_Dictées.zip")));
    EXPECT_FALSE(fs::exists(root / "VL_Cours.zip"));
}

TEST(UnzipFiles, SummaryBoxesFollowTheCounts) {
    struct Case {
        const char* what;
        std::function<std::vector<fs::path>(const fs::path&)> prepare;
        std::vector<Expected> boxes;
        std::vector<std::string> lines;
    };
    const auto good = [](const fs::path& file) {
        write_zip(file, plain_members({{"a.txt", "a"}}));
    };
    // An archive that fails in extraction gives an error box of its own, while an empty or absent
    // file gives only a line. The closing box depends on the successes: with at least one it is
    // the info box, with the failures in brackets if there are any; with none it is the warning.
    const Case cases[] = {
        {"one extracted, one corrupt",
         [&](const fs::path& root) {
             good(root / "bon.zip");
             write_file(root / "abime.zip", "pas une archive");
             return std::vector<fs::path>{root / "bon.zip", root / "abime.zip"};
         },
         {{BoxKind::error, "Erreur ZIP", "Le fichier abime.zip est corrompu. Il n'a pas été supprimé."},
          {BoxKind::info, "Mise à jour réussie", "1 fichiers ZIP décompressés avec succès. (1 échec(s))."}},
         {}},
        {"a single refused archive",
         [&](const fs::path& root) {
             write_zip(root / "VL_Cours.zip", plain_members({{"ok.pdf", "1"}, {"../evil.pdf", "2"}}));
             return std::vector<fs::path>{root / "VL_Cours.zip"};
         },
         {{BoxKind::error, "Erreur Décompression",
           "Erreur sur VL_Cours.zip : Archive ZIP invalide (chemin dangereux) : ../evil.pdf"},
          {BoxKind::warning, "Décompression", "1 fichiers ZIP n'ont pas pu être décompressés."}},
         {}},
        {"a path listed twice",
         [&](const fs::path& root) {
             good(root / "a.zip");
             // The first pass unpacks a.zip and deletes it, so the second finds no file: two
             // found, one decompressed, one failed.
             return std::vector<fs::path>{root / "a.zip", root / "a.zip"};
         },
         {{BoxKind::info, "Mise à jour réussie", "1 fichiers ZIP décompressés avec succès. (1 échec(s))."}},
         {"[⚠️] a.zip est vide ou manquant, ignoré."}},
        {"an empty file and a missing one",
         [&](const fs::path& root) {
             write_file(root / "vide.zip", "");
             return std::vector<fs::path>{root / "vide.zip", root / "absent.zip"};
         },
         {{BoxKind::warning, "Décompression", "2 fichiers ZIP n'ont pas pu être décompressés."}},
         {"[⚠️] vide.zip est vide ou manquant, ignoré.", "[⚠️] absent.zip est vide ou manquant, ignoré."}},
        {"an archive without members",
         [&](const fs::path& root) {
             write_zip(root / "rien.zip", {});
             return std::vector<fs::path>{root / "rien.zip"};
         },
         {{BoxKind::info, "Mise à jour réussie", "1 fichiers ZIP décompressés avec succès."}},
         {}},
        {"an encrypted archive",
         [&](const fs::path& root) {
             fs::copy_file(fixture("encrypted_zipcrypto.zip"), root / "secret.zip");
             return std::vector<fs::path>{root / "secret.zip"};
         },
         {{BoxKind::error, "Erreur Décompression",
           "Erreur sur secret.zip : « CE2/secret.txt » est chiffré (archive protégée par mot de passe)"},
          {BoxKind::warning, "Décompression", "1 fichiers ZIP n'ont pas pu être décompressés."}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir root;
        const std::vector<fs::path> list = c.prepare(root.path());
        UpdateRecorder r;
        const ExtractionSummary s = unzip_files(list, r);
        expect_boxes(r, c.boxes);
        EXPECT_EQ(r.lines, c.lines);
        EXPECT_EQ(r.refreshes, 1) << "the refresh follows every call that does not end fatally";
        EXPECT_FALSE(s.fatal);
        EXPECT_EQ(s.zip_found_count, static_cast<int>(list.size()));
        // Skipped files count as failures too: vide.zip and absent.zip give two found, none
        // decompressed, two failed.
        EXPECT_EQ(s.files_failed, s.zip_found_count - s.decompressed_count);
    }
}

TEST(UnzipFiles, FailedArchivesStayAndRefusedOnesLeaveAnEmptyDestination) {
    TempDir root;
    write_file(root / "document.pdf", "%PDF-1.4 pas une archive");
    write_zip(root / "VL_Cours.zip", plain_members({{"ok.pdf", "1"}, {"../VL_Cours2/evil.pdf", "2"}}));
    UpdateRecorder r;
    unzip_files({root / "document.pdf", root / "VL_Cours.zip"}, r);
    EXPECT_TRUE(fs::exists(root / "document.pdf"));
    EXPECT_TRUE(fs::exists(root / "VL_Cours.zip"));
    // The destination is made even though the archive is refused for a member's name, so the
    // folder stays behind, empty.
    EXPECT_TRUE(fs::is_directory(root / "VL_Cours"));
    EXPECT_TRUE(files_below(root / "VL_Cours").empty());
    EXPECT_FALSE(fs::exists(root / "VL_Cours2"));
    ASSERT_EQ(r.boxes.size(), 3u);
    EXPECT_EQ(r.boxes[0].text, "Le fichier document.pdf est corrompu. Il n'a pas été supprimé.");
}

TEST(UnzipFiles, DestinationThatCannotBeMadeEndsEverything) {
    TempDir root;
    // An archive without extension unpacks into its own path, which the file itself occupies.
    write_zip(root / "VL_Cours", plain_members({{"a.pdf", "1"}}));
    // A valid archive behind the failing one: it must stay untouched, since a fatal error ends the
    // whole list.
    write_zip(root / "later.zip", plain_members({{"b.txt", "2"}}));
    UpdateRecorder r;
    const ExtractionSummary s = unzip_files({root / "VL_Cours", root / "later.zip"}, r);
    EXPECT_TRUE(s.fatal);
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0].title, "Erreur fatale");
    EXPECT_TRUE(r.boxes[0].text.starts_with("Une erreur est survenue durant la décompression : ")) << r.boxes[0].text;
    EXPECT_EQ(r.lines, (std::vector<std::string>{"", "[ERREUR FATALE DÉCOMPRESSION]"}));
    EXPECT_EQ(r.traces.size(), 1u);
    // The fatal path skips the refresh, whereas ordinary failures still get one.
    EXPECT_EQ(r.refreshes, 0);
    EXPECT_TRUE(fs::exists(root / "later.zip")) << "later archives stay unextracted";
    EXPECT_FALSE(fs::exists(root / "later"));
}

TEST(UnzipFiles, RefreshThatCannotBePostedIsADiagnostic) {
    TempDir root;
    write_zip(root / "a.zip", plain_members({{"a.txt", "a"}}));
    UpdateRecorder r;
    // Makes the recorder's refresh fail. The failure must end as a line and not escape from
    // unzip_files, whose extraction is already done.
    r.refresh_fails = true;
    unzip_files({root / "a.zip"}, r);
    EXPECT_TRUE(r.has_line("[⚠️] Erreur lors de l'actualisation de l'interface : la fenêtre est fermée"));
}

// ---------------------------------------------------------------- links, pipes and leftovers

// The content holds files and folders only. A member that would make a link (which the next
// archive or a pupil's reading could follow out of the folder), a pipe or a device fails its
// archive before anything is written, and the archive counts as failed, not extracted.
TEST(UnzipFiles, MembersThatAreNeitherFilesNorFoldersFailTheirArchive) {
    struct Case {
        const char* what;
        // A Unix file mode in octal, as ZIP headers can carry it: the leading digits give the
        // type, 012 a link, 001 a pipe, 002 a character and 006 a block device, and the last three
        // the permissions.
        std::uint16_t mode;
        std::string data;
        std::string said;
    };
    const Case cases[] = {
        {"a link to a school file", 0120777, "../../school/secret.txt", "lien symbolique"},
        {"a link to an absolute path", 0120777, "/etc/passwd", "lien symbolique"},
        {"a link to a folder (a junction on Windows)", 0120777, "../../school", "lien symbolique"},
        {"a named pipe", 0010644, "", "tube nommé"},
        {"a character device", 0020644, "", "périphérique"},
        {"a block device", 0060644, "", "périphérique"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path school = dir / "school";
        make_school_files(school);
        const fs::path root = dir / "root";
        const AppPaths paths = AppPaths::from_root(root);
        create_data_folders(paths);
        const TreeSnapshot before = snapshot_tree(school);
        ZipMember special;
        special.name = "CE1/spécial.txt";
        special.data = c.data;
        special.utf8_flag = true;
        special.unix_mode = c.mode;
        // An ordinary member goes first, so a check made member by member during the writing would
        // leave it behind and fail the test.
        std::vector<ZipMember> members = plain_members({{"CE1/avant.txt", "Le chat dort."}});
        members.push_back(special);
        write_zip(root / u8("VL_Dictées.zip"), members);

        UpdateRecorder r;
        const ExtractionSummary s = unzip_files({root / u8("VL_Dictées.zip")}, r);

        EXPECT_EQ(s.decompressed_count, 0);
        EXPECT_EQ(s.files_failed, 1);
        expect_boxes(r, {{BoxKind::error, "Erreur Décompression",
                          "Erreur sur VL_Dictées.zip : Archive ZIP invalide (ni fichier ni dossier : " + c.said +
                              ") : CE1/spécial.txt"},
                         {BoxKind::warning, "Décompression", "1 fichiers ZIP n'ont pas pu être décompressés."}});
        EXPECT_TRUE(files_below(paths.dictees_dir).empty()) << "nothing of the archive is written";
        EXPECT_TRUE(fs::exists(root / u8("VL_Dictées.zip")));
        EXPECT_EQ(snapshot_tree(school), before);

        // The next, ordinary archive goes in as always.
        write_zip(root / u8("VL_Dictées.zip"), plain_members({{"CE1/avant.txt", "Le chat dort."}}));
        EXPECT_EQ(unzip_files({root / u8("VL_Dictées.zip")}, r).decompressed_count, 1);
        EXPECT_EQ(read_file(paths.dictees_dir / "CE1" / u8("avant.txt")), "Le chat dort.");
    }
}

// A data folder that a pupil replaced by a link (a junction on Windows) to a school folder
// receives nothing; once the link is gone, the update fills the real folder.
TEST(UnzipFiles, ADataFolderThatIsALinkReceivesNothing) {
    TempDir dir;
    const fs::path school = dir / "school";
    make_school_files(school);
    const fs::path root = dir / "root";
    fs::create_directories(root);
    fs::create_directory_symlink(school, root / "VL_Cours");
    const TreeSnapshot before = snapshot_tree(school);
    write_zip(root / "VL_Cours.zip", plain_members({{"notes.csv", "remplacé"}, {"nouveau.pdf", "%PDF"}}));

    UpdateRecorder r;
    EXPECT_EQ(unzip_files({root / "VL_Cours.zip"}, r).decompressed_count, 0);
    ASSERT_FALSE(r.boxes.empty());
    EXPECT_EQ(r.boxes[0].title, "Erreur Décompression");
    EXPECT_EQ(r.boxes[0].text, "Erreur sur VL_Cours.zip : le dossier « VL_Cours » est un lien vers un autre dossier ; "
                               "rien n'y a été écrit. Supprimez ce lien, puis relancez la mise à jour.");
    EXPECT_EQ(snapshot_tree(school), before);
    EXPECT_EQ(r.refreshes, 1);

    // fs::remove deletes the link and not the folder it points to. The archive is still there from
    // the failed attempt, so the second call needs no new one.
    fs::remove(root / "VL_Cours");
    EXPECT_EQ(unzip_files({root / "VL_Cours.zip"}, r).decompressed_count, 1);
    EXPECT_EQ(read_file(root / "VL_Cours" / "nouveau.pdf"), "%PDF");
    EXPECT_EQ(snapshot_tree(school), before);
}

// A killed extraction leaves its half-written members under temporary names. The next extraction
// removes those older than its own start, wherever they lie in the folder, and leaves alone the
// newer ones, which may be another extraction's going on meanwhile.
TEST(UnzipFiles, TheNextExtractionRemovesWhatAKilledOneLeft) {
    TempDir root;
    const AppPaths paths = AppPaths::from_root(root.path());
    create_data_folders(paths);
    // Two hours before this process started, so clearly on the old side of the limit. The file
    // fresh keeps the time of its writing, which is later than the start.
    const auto before_start = process_start_time() - std::chrono::hours(2);
    // The leftovers lie in CE1 and at the top, while the archive writes into CE2: the search
    // covers the whole data folder, not just the places being written.
    const fs::path stale = paths.dictees_dir / "CE1" / ".velora-extract-4242-0.tmp";
    const fs::path stale_top = paths.dictees_dir / ".velora-extract-4242-1.tmp";
    const fs::path fresh = paths.dictees_dir / "CE1" / ".velora-extract-4343-0.tmp";
    // As old as the stale ones but named otherwise: age alone must not get a file deleted.
    const fs::path other = paths.dictees_dir / "CE1" / "brouillon.tmp";
    for (const fs::path& file : {stale, stale_top, fresh, other}) {
        write_file(file, std::string(4096, 'x'));
    }
    for (const fs::path& file : {stale, stale_top, other}) {
        fs::last_write_time(file, before_start);
    }
    write_zip(root / u8("VL_Dictées.zip"), plain_members({{"CE2/a.txt", "Le chat dort."}}));

    UpdateRecorder r;
    EXPECT_EQ(unzip_files({root / u8("VL_Dictées.zip")}, r).decompressed_count, 1);

    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(stale_top));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_EQ(read_file(paths.dictees_dir / "CE2" / "a.txt"), "Le chat dort.");
}
