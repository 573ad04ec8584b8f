/*
 * Tests that a dictionary is loaded from a path, shared between its callers and asked for words
 * and lemmas. The first test reads the installed French files, the second loads a private copy
 * from eight threads, and the last gives paths that must yield a null pointer. A dictionary here
 * is a .dic file with an .aff file of the same stem beside it.
 */
#include "correction/french_dictionary.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace velora {
namespace {

bool has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(FrenchDictionaryTest, KnowsWordsAndTheLemmasOfTheirForms) {
    const auto dictionary = FrenchDictionary::shared(default_french_dictionary_path());
    ASSERT_NE(dictionary, nullptr) << "hunspell-fr is installed by scripts/install-deps";
    EXPECT_TRUE(dictionary->is_word("école"));
    EXPECT_TRUE(dictionary->is_word("Paris"));
    EXPECT_FALSE(dictionary->is_word("ecole"));
    EXPECT_TRUE(has(dictionary->lemmas("mangeaient"), "manger"));
    EXPECT_TRUE(has(dictionary->lemmas("est"), "être"));
    EXPECT_TRUE(has(dictionary->lemmas("Enfants"), "enfant"));
    EXPECT_TRUE(dictionary->lemmas("ecole").empty());
}

TEST(FrenchDictionaryTest, IsLoadedOnceWhenManyThreadsAskAtOnce) {
    // A fresh path, so that this test does the first load itself.
    test::TempDir dir;
    const std::filesystem::path copy = dir / "fr_FR.dic";
    std::filesystem::copy_file(default_french_dictionary_path(), copy);
    std::filesystem::copy_file(std::filesystem::path(default_french_dictionary_path()).replace_extension(".aff"),
                               dir / "fr_FR.aff");
    std::vector<std::shared_ptr<const FrenchDictionary>> seen(8);
    std::vector<int> agreements(seen.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < seen.size(); ++k) {
        // k is captured by value because the loop goes on changing it; each thread then writes
        // just its own elements of seen and agreements, so these need no lock.
        threads.emplace_back([&, k] {
            seen[k] = FrenchDictionary::shared(copy);
            // A null dictionary ends the loop at once, so a failed load shows up in the checks
            // after the joins and not as a crash inside a thread.
            for (int round = 0; round < 50 && seen[k]; ++round) {
                agreements[k] += has(seen[k]->lemmas("chantaient"), "chanter") && !seen[k]->is_word("chantaiant");
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    ASSERT_NE(seen[0], nullptr);
    for (std::size_t k = 0; k < seen.size(); ++k) {
        EXPECT_EQ(seen[k], seen[0]) << "one dictionary per path";
        EXPECT_EQ(agreements[k], 50);
    }
}

TEST(FrenchDictionaryTest, MissingOrForeignFilesGiveNoDictionary) {
    test::TempDir dir;
    EXPECT_EQ(FrenchDictionary::shared(dir / "absent.dic"), nullptr);
    // A well-formed dictionary of another language is not French.
    test::write_file(dir / "en.aff", "SET UTF-8\n");
    test::write_file(dir / "en.dic", "3\nhouse\nschool\nwere\n");
    EXPECT_EQ(FrenchDictionary::shared(dir / "en.dic"), nullptr);
}

} // namespace
} // namespace velora
