#include "correction/dictionary_readings.h"
#include "correction/french_dictionary.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

namespace velora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path DEBIAN_DIC = default_french_dictionary_path();
const fs::path DEBIAN_AFF = fs::path(DEBIAN_DIC).replace_extension(".aff");

std::set<std::string> lemma_set(const std::vector<std::string>& list) { return {list.begin(), list.end()}; }

// Debian's dictionary, expanded once for every test of this file.
const ReadingTable& debian_table() {
    static const ReadingTable table = *expand_dictionary(DEBIAN_AFF, DEBIAN_DIC);
    return table;
}

TEST(DictionaryReadingsTest, TheExpansionSpellsAndLemmatisesAsHunspell) {
    Hunspell hunspell(DEBIAN_AFF.string().c_str(), DEBIAN_DIC.string().c_str());
    const ReadingTable& table = debian_table();
    ASSERT_GT(table.forms.size(), 300000u);
    // Every 97th form: Hunspell knows it, with the same lemmas.
    std::size_t k = 0;
    int checked = 0;
    int differing = 0;
    for (const auto& [form, readings] : table.forms) {
        if (k++ % 97 != 0) {
            continue;
        }
        ++checked;
        std::set<std::string> lemmas;
        for (const auto& r : readings) {
            lemmas.insert(table.lemmas[r.first]);
        }
        if (!hunspell.spell(form) || lemma_set(hunspell.stem(form)) != lemmas) {
            ++differing;
            std::string s;
            for (auto& x : hunspell.stem(form)) s += x + ",";
            std::string l;
            for (auto& x : lemmas) l += x + ",";
            ADD_FAILURE() << form << " spell=" << hunspell.spell(form) << " stems=" << s << " lemmas=" << l;
        }
        if (differing > 20) {
            break;
        }
    }
    EXPECT_GT(checked, 3000);
    // The words of our dictations, and misspellings that must stay unknown.
    for (const std::string word : {"tapis", "tapit", "souris", "souri", "marché", "marche", "nuit", "nui", "bonbons",
                                   "bombons", "riz", "ri", "parc", "parque", "lit", "li", "faite", "fête", "étaient",
                                   "chevaux", "yeux", "fîmes", "vinssent"}) {
        EXPECT_EQ(table.forms.count(word) != 0, hunspell.spell(word)) << word;
    }
    for (const std::string word : {"chevals", "chanton", "enfans", "batto", "lointène", "coucoux", "xqwzk"}) {
        EXPECT_EQ(table.forms.count(word), 0u) << word;
        EXPECT_FALSE(hunspell.spell(word)) << word;
    }
}

} // namespace
} // namespace velora
