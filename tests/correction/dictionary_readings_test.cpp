#include "correction/dictionary_readings.h"
#include "correction/french_dictionary.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "text/utf8.h"

#include <gtest/gtest.h>
#include <hunspell/hunspell.hxx>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <set>

namespace velora {
namespace {

namespace fs = std::filesystem;

const fs::path DEBIAN_DIC = default_french_dictionary_path();
const fs::path DEBIAN_AFF = fs::path(DEBIAN_DIC).replace_extension(".aff");

std::set<std::string> as_set(const std::vector<std::string>& list) {
    return {list.begin(), list.end()};
}

bool lower_case_letters(const std::string& form) {
    const std::u32string cps = utf8_to_code_points(form);
    return !cps.empty() && std::all_of(cps.begin(), cps.end(), [](char32_t c) {
        return (c >= U'a' && c <= U'z') ||
               std::u32string_view(U"àâäçéèêëîïôöùûüÿœæ").find(c) != std::u32string_view::npos;
    });
}

TEST(DictionaryReadingsTest, TheCompiledDictionaryAnswersAsHunspell) {
    test::TempDir cache;
    const auto compiled = FrenchDictionary::shared(DEBIAN_DIC, cache.path());
    ASSERT_NE(compiled, nullptr);
    ASSERT_TRUE(compiled->compiled());
    Hunspell hunspell(DEBIAN_AFF.string().c_str(), DEBIAN_DIC.string().c_str());
    // Every 89th lower-case form the affix rules make: Hunspell spells it, with the same lemmas.
    const std::optional<ReadingTable> table = expand_dictionary(DEBIAN_AFF, DEBIAN_DIC);
    ASSERT_TRUE(table);
    ASSERT_GT(table->forms.size(), 300000u);
    std::size_t k = 0;
    int checked = 0;
    for (const auto& entry : table->forms) {
        const std::string& form = entry.first;
        if (k++ % 89 != 0 || !lower_case_letters(form)) {
            continue;
        }
        ++checked;
        ASSERT_TRUE(hunspell.spell(form)) << form;
        ASSERT_EQ(as_set(compiled->lemmas(form)), as_set(hunspell.stem(form))) << form;
    }
    EXPECT_GT(checked, 3000);
    // Words of our dictations, with capitals, and misspellings: known or not alike.
    for (const std::string word :
         {"tapis",   "tapit",    "souris",  "souri",    "marché",  "nuit",  "nui",     "bonbons", "bombons",
          "riz",     "ri",       "parque",  "lit",      "li",      "faite", "étaient", "chevaux", "yeux",
          "fîmes",   "vinssent", "Enfants", "ÉCOLE",    "Paris",   "paris", "noël",    "Noël",    "chevals",
          "chanton", "enfans",   "batto",   "lointène", "coucoux", "xqwzk", "aujourd"}) {
        EXPECT_EQ(compiled->is_word(word), hunspell.spell(word)) << word;
        EXPECT_EQ(as_set(compiled->lemmas(word)), hunspell.spell(word) ? as_set(hunspell.stem(word)) : as_set({}))
            << word;
    }
    // Elided units are read as their last word; Hunspell reads them with an elision prefix.
    for (const std::string word : {"123", "c’est", "l’école", "qu’il", "jusqu’au", "C’est", "d’ecole"}) {
        EXPECT_EQ(compiled->is_word(word), hunspell.spell(word)) << word;
    }
}

bool has_reading(const std::vector<WordReading>& readings, const std::string& lemma, ReadingKinds kinds) {
    return std::any_of(readings.begin(), readings.end(),
                       [&](const WordReading& r) { return r.lemma == lemma && (r.kinds & kinds) == kinds; });
}

bool any_kind(const std::vector<WordReading>& readings, ReadingKinds kinds) {
    return std::any_of(readings.begin(), readings.end(), [&](const WordReading& r) { return (r.kinds & kinds) != 0; });
}

TEST(DictionaryReadingsTest, ReadingsTellTheSentencesPartsOfSpeech) {
    test::TempDir cache;
    const auto dictionary = FrenchDictionary::shared(DEBIAN_DIC, cache.path());
    ASSERT_NE(dictionary, nullptr);
    using namespace reading_kind;
    const struct {
        std::string word;
        std::string lemma;
        ReadingKinds kinds;  // of one of its readings of that lemma
        ReadingKinds absent; // of none of its readings
    } cases[] = {
        {"tapis", "tapis", noun, 0},
        {"tapis", "tapir", participle, 0},
        {"tapit", "tapir", finite_verb, noun | adjective},
        {"souri", "sourire", participle, noun | adjective | finite_verb},
        {"faite", "faire", participle | adjective, noun},
        {"nuit", "nuit", noun, 0},
        {"nuit", "nuire", finite_verb, 0},
        {"marcher", "marcher", infinitive, noun | adjective},
        {"bombons", "bomber", finite_verb, noun | adjective},
        {"son", "son", grammatical, 0},
        {"grandes", "grand", noun | adjective, verb},
        {"Paris", "Paris", noun, 0},
        {"Enfants", "enfant", noun, verb},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const std::vector<WordReading> readings = dictionary->readings(c.word);
        EXPECT_TRUE(has_reading(readings, c.lemma, c.kinds));
        EXPECT_FALSE(any_kind(readings, c.absent));
    }
}

// A small dictionary Hunspell reads as French (it knows the three words the check asks for):
// nouns, and those of extra_words, that take the suffixes of `rules` ("()": never without one).
void write_small_dictionary(const fs::path& dic, const std::string& extra_words,
                            const std::string& rules = "SFX S. Y 2\nSFX S. 0 0 . is:sg\nSFX S. 0 s . is:pl\n") {
    test::write_file(fs::path(dic).replace_extension(".aff"), "SET UTF-8\nFLAG long\nNEEDAFFIX ()\n" + rules);
    test::write_file(dic, "4\nmaison po:nom is:fem\nécole po:nom is:fem\n"
                          "étaient po:v0 po:iimp po:3pl st:être\nchat po:nom is:mas\n" +
                              extra_words);
}

class CompiledReadingsFileTest : public ::testing::Test {
protected:
    // The categories of "Le chat dort." typed "Le chas dort." with the small dictionary; each run
    // is a new process, which finds the compiled file as the last one left it.
    std::string category() {
        const test::ProgramRun r = test::run_cli(
            {"--root", root.string(), "compare", ref.string(), stu.string(), "--dictionary", dic.string()});
        EXPECT_EQ(r.code, 0) << r.err;
        const auto out = nlohmann::json::parse(r.out);
        return out["errors"].size() == 1 ? out["errors"][0]["category"].get<std::string>() : r.out;
    }

    test::TempDir dir;
    fs::path root = dir / "racine";
    fs::path dic = dir / "dico" / "petit.dic";
    fs::path ref = dir / "dictée.txt";
    fs::path stu = dir / "copie.txt";
    fs::path compiled = compiled_readings_path(dic, root / "VL_CacheAudio");

    void SetUp() override {
        test::write_file(ref, "Le chat dort.");
        test::write_file(stu, "Le chas dort.");
    }
};

TEST_F(CompiledReadingsFileTest, AChangedDictionaryIsCompiledAgain) {
    write_small_dictionary(dic, "");
    EXPECT_EQ(category(), "usage"); // "chas" is no word of this dictionary
    ASSERT_TRUE(fs::exists(compiled));
    const std::string first = test::read_file(compiled);
    write_small_dictionary(dic, "chas/S.() po:nom is:mas\n");
    EXPECT_EQ(category(), "homophone"); // now a word, that sounds as "chat"
    const std::string second = test::read_file(compiled);
    EXPECT_NE(second, first);
    // The affix file alone changes: the singular rule gone, only "chass" is left.
    write_small_dictionary(dic, "chas/S.() po:nom is:mas\n", "SFX S. Y 1\nSFX S. 0 s . is:pl\n");
    EXPECT_EQ(category(), "usage");
    EXPECT_NE(test::read_file(compiled), second);
}

TEST_F(CompiledReadingsFileTest, ADamagedCompiledFileIsMadeAgainAndNeverCrashes) {
    write_small_dictionary(dic, "chas/S.() po:nom is:mas\n");
    ASSERT_EQ(category(), "homophone");
    const std::string good = test::read_file(compiled);
    ASSERT_GT(good.size(), 200u);
    std::string flipped_header = good;
    flipped_header[20] = static_cast<char>(flipped_header[20] ^ 0x5A);
    std::string flipped_buckets = good;
    for (std::size_t k = 160; k < 400 && k < good.size(); k += 3) {
        flipped_buckets[k] = static_cast<char>(0xFF);
    }
    const struct {
        const char* name;
        std::string bytes;
    } damages[] = {
        {"empty", ""},
        {"cut in the header", good.substr(0, 40)},
        {"cut in the body", good.substr(0, good.size() / 2)},
        {"a byte more", good + "x"},
        {"noise", std::string(good.size(), '\x7F')},
        {"header bit flipped", flipped_header},
        {"buckets overwritten", flipped_buckets},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        test::write_file(compiled, damage.bytes);
        EXPECT_EQ(category(), "homophone");
        // The header check catches every damage but the overwritten buckets, whose lookups stay
        // inside the file.
        if (std::string_view(damage.name) != "buckets overwritten") {
            EXPECT_EQ(test::read_file(compiled), good);
        }
    }
}

TEST(CompiledReadingsTest, LookupsInADamagedTableStayInsideTheFile) {
    // A table whose header is right but whose every later byte is wrong in turn: each lookup
    // returns, found or not, and reads nothing outside the mapping (the sanitizer runs check).
    ReadingTable table;
    table.lemmas = {"chat", "chas"};
    table.forms["chat"] = {{0, reading_kind::noun}};
    table.forms["chats"] = {{0, reading_kind::noun}};
    table.forms["chas"] = {{1, reading_kind::noun}};
    const DictionaryStamp stamp{1, 2, 3, 4};
    const std::string good = compile_readings(table, stamp);
    test::TempDir dir;
    const fs::path file = dir / "table.bin";
    test::write_file(file, good);
    {
        const auto opened = CompiledReadings::open(file, stamp);
        ASSERT_NE(opened, nullptr);
        std::vector<WordReading> found;
        EXPECT_TRUE(opened->find("chats", found));
        EXPECT_EQ(found, (std::vector<WordReading>{{"chat", reading_kind::noun}}));
        EXPECT_FALSE(opened->find("chat ", found));
        EXPECT_EQ(CompiledReadings::open(file, DictionaryStamp{1, 2, 3, 5}), nullptr) << "another dictionary";
    }
    int refused = 0;
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (const unsigned char value : {0x00, 0x01, 0x7F, 0xFF}) {
            std::string bad = good;
            bad[at] = static_cast<char>(value);
            test::write_file(file, bad);
            const auto opened = CompiledReadings::open(file, stamp);
            if (!opened) {
                ++refused; // a damaged header, or offsets that leave the file
                continue;
            }
            std::vector<WordReading> found;
            for (const char* word : {"chat", "chats", "chas", "chien", ""}) {
                opened->find(word, found);
            }
        }
    }
    EXPECT_GT(refused, 0);
}

} // namespace
} // namespace velora
