#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Hunspell;

namespace velora {

// The French spelling dictionary with its morphology (Hunspell): whether a word exists and which
// lemmas it is a form of. Calls are serialised, so one dictionary serves every thread.
class FrenchDictionary {
public:
    // The dictionary whose words file is dic_path (the affix file of the same name, ".aff", beside
    // it), loaded on the first request for that path and kept for the life of the process. No
    // value when the files are missing, unreadable or hold no usable French dictionary. Loading
    // takes a while (about 50 ms for Debian's): it happens on first use, never at start-up, and
    // once per path even when several threads ask at the same time.
    static std::shared_ptr<const FrenchDictionary> shared(const std::filesystem::path& dic_path);

    ~FrenchDictionary();
    FrenchDictionary(const FrenchDictionary&) = delete;
    FrenchDictionary& operator=(const FrenchDictionary&) = delete;

    bool is_word(const std::string& word) const;

    // The lemmas of every analysis of the word ("mangeaient" -> "manger"; "est" -> "est", "être");
    // empty for a word the dictionary does not know.
    std::vector<std::string> lemmas(const std::string& word) const;

private:
    explicit FrenchDictionary(std::unique_ptr<Hunspell> hunspell);

    mutable std::mutex lock_;
    std::unique_ptr<Hunspell> hunspell_;
};

// Where Debian's hunspell-fr installs the dictionary.
std::filesystem::path default_french_dictionary_path();

} // namespace velora
