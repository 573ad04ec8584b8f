#include "dictation/catalogue.h"

#include "base/paths.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velora {
namespace {

namespace fs = std::filesystem;

fs::path u8(std::string_view text) {
    return path_from_utf8(text);
}

TEST(ListClassesTest, FoldersOnly) {
    test::TempDir dir;
    fs::create_directories(dir / "CM1");
    fs::create_directories(dir / "Élèves de CE2");
    test::write_file(dir / "lisez-moi.txt", "x");
    std::vector<std::string> classes = list_classes(dir.path());
    std::sort(classes.begin(), classes.end());
    EXPECT_EQ(classes, (std::vector<std::string>{"CM1", "Élèves de CE2"}));
    EXPECT_THROW(list_classes(dir / "absent"), CatalogueError);
}

// Hash order on Linux put CE1 after CM2; pupils and teachers read the menus in French order.
TEST(Catalogue, ClassesAndDictationsComeInFrenchOrder) {
    test::TempDir dir;
    for (const char* name : {"CM2", "CE1", "CP", "École", "CE2", "cm1", "Élan", "_ Instructions"}) {
        fs::create_directories(dir / u8(name));
    }
    EXPECT_EQ(list_classes(dir.path()),
              (std::vector<std::string>{"_ Instructions", "CE1", "CE2", "cm1", "CM2", "CP", "École", "Élan"}));

    const fs::path classe = dir / "CE1";
    for (const char* name : {"Dictée 10.txt", "dictée 2.txt", "Été.txt", "Automne.txt", "Dictée 1.txt", "zoo.txt"}) {
        test::write_file(classe / u8(name), "Le chat dort.");
    }
    EXPECT_EQ(list_dictations(classe), (std::vector<std::string>{"Automne.txt", "Dictée 1.txt", "dictée 2.txt",
                                                                 "Dictée 10.txt", "Été.txt", "zoo.txt"}));
}
// A pipe, a device or a huge file named like a dictation must neither hang the start nor fill
// the memory.
TEST(Catalogue, OnlyRegularFilesOfReasonableSizeAreDictations) {
    test::TempDir dir;
    const fs::path classe = dir / "CE1";
    fs::create_directories(classe);
    test::write_file(classe / "a.txt", "Le chat dort.");
    ASSERT_EQ(::mkfifo((classe / "b tube.txt").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", classe / "c zéro.txt");
    fs::create_directories(classe / "d dossier.txt");
    EXPECT_EQ(list_dictations(classe), (std::vector<std::string>{"a.txt"}));

    // Read anyway (a file that changed since the list was made): refused at once.
    const std::map<std::string, std::string> refusals = {
        {"b tube.txt", "« b tube.txt » n’est pas un fichier ordinaire"},
        {"c zéro.txt", "« c zéro.txt » n’est pas un fichier du dossier des dictées (c’est un lien) ; il n’est pas lu."},
    };
    for (const auto& [name, refusal] : refusals) {
        auto reading = std::async(std::launch::async, [&] { return read_dictation(dir.path(), "CE1", name); });
        if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Let the blocked reader go before failing.
            const int fd = ::open((classe / "b tube.txt").c_str(), O_WRONLY | O_NONBLOCK);
            ::close(fd);
            FAIL() << name << " blocked the reading";
        }
        const LoadedDictation loaded = reading.get();
        EXPECT_FALSE(loaded.ok) << name;
        EXPECT_EQ(loaded.error, refusal);
    }

    // 1 MiB is a dictation; one byte more, or a sparse gibibyte, is refused without reading it.
    std::string text = "Le chat dort. ";
    text += std::string(MAX_DICTATION_BYTES - text.size(), 'a');
    test::write_file(classe / "limite.txt", text);
    EXPECT_TRUE(read_dictation(dir.path(), "CE1", "limite.txt").ok);
    test::write_file(classe / "trop.txt", text + "a");
    test::write_file(classe / u8("énorme.txt"), "");
    fs::resize_file(classe / u8("énorme.txt"), std::uintmax_t{1} << 30);
    for (const char* name : {"trop.txt", "énorme.txt"}) {
        const LoadedDictation loaded = read_dictation(dir.path(), "CE1", name);
        EXPECT_FALSE(loaded.ok) << name;
        EXPECT_EQ(loaded.error, "« " + std::string(name) + " » est trop volumineux (plus de 1 Mio)");
    }
}

// A link in the dictation folder, to a file or a folder, may lead anywhere (a school file); the
// reading would store it with the result and send it on. Only the real files of real class folders
// are offered and read; the rest of the catalogue works as before.
TEST(Catalogue, LinksAreNeitherClassesNorDictations) {
    test::TempDir dir;
    const fs::path school = dir / "school";
    test::make_school_files(school);
    test::write_file(school / "copie.txt", "Texte de l'école.");
    const fs::path dictees = dir / u8("VL_Dictées");
    const fs::path classe = dictees / "CM1";
    test::write_file(classe / "a.txt", "Le chat dort.");
    struct Link {
        fs::path at;
        fs::path to;
        bool folder;
    };
    const Link links[] = {
        {classe / "b secret.txt", school / "secret.txt", false},
        {classe / "c copie.txt", classe / "a.txt", false}, // even to a dictation of the class
        {classe / "d absent.txt", school / "absent.txt", false},
        {dictees / u8("École"), school, true}, // a folder link: a junction on Windows
    };
    for (const Link& link : links) {
        if (link.folder) {
            fs::create_directory_symlink(link.to, link.at);
        } else {
            fs::create_symlink(link.to, link.at);
        }
    }
    const bool fifo = test::make_fifo(classe / "e tube.txt");
    const test::TreeSnapshot before = test::snapshot_tree(school);

    EXPECT_EQ(list_classes(dictees), (std::vector<std::string>{"CM1"}));
    EXPECT_EQ(load_class_list(dictees), (std::vector<std::string>{"CM1"}));
    EXPECT_EQ(list_dictations(classe), (std::vector<std::string>{"a.txt"}));
    for (const auto& [cls, name] : std::vector<std::pair<std::string, std::string>>{
             {"CM1", "b secret.txt"}, {"CM1", "c copie.txt"}, {"CM1", "d absent.txt"}, {"École", "copie.txt"}}) {
        const LoadedDictation loaded = read_dictation(dictees, cls, name);
        EXPECT_FALSE(loaded.ok) << name;
        EXPECT_EQ(loaded.text, "") << name;
        EXPECT_NE(loaded.error.find("c’est un lien"), std::string::npos) << loaded.error;
    }
    if (fifo) {
        EXPECT_FALSE(read_dictation(dictees, "CM1", "e tube.txt").ok);
    }
    EXPECT_EQ(test::snapshot_tree(school), before);

    const LoadedDictation real = read_dictation(dictees, "CM1", "a.txt");
    ASSERT_TRUE(real.ok) << real.error;
    EXPECT_EQ(real.text, "Le chat dort.");
}

} // namespace
} // namespace velora
