#pragma once

#include "correction/dictionary_readings.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Hunspell;

namespace velora {

// The French spelling dictionary with its morphology (Hunspell): whether a word exists, which
// lemmas it is a form of and as what part of speech. Answers come from the compiled readings of
// the dictionary, mapped from a cache file, when there is one; Hunspell itself is loaded (about
// 100 ms) only for words the table cannot hold (digits, hyphens, apostrophes) or when there is no
// table. Safe from any number of threads.
class FrenchDictionary {
public:
    // The dictionary whose words file is dic_path (the affix file of the same name, ".aff", beside
    // it), opened on the first request for that path and kept for the life of the process; once
    // per path even when several threads ask at the same time (a table compiled or mapped for one
    // cache folder then serves the others). No value when the files are
    // missing, unreadable or hold no usable French dictionary.
    //
    // cache_dir: where the compiled readings are kept (a file per dictionary, made on the first
    // use of that dictionary, made again when the .dic or the .aff changes or the file is
    // damaged). Empty: no table, Hunspell answers everything.
    static std::shared_ptr<const FrenchDictionary> shared(const std::filesystem::path& dic_path,
                                                          const std::filesystem::path& cache_dir = {});

    ~FrenchDictionary();
    FrenchDictionary(const FrenchDictionary&) = delete;
    FrenchDictionary& operator=(const FrenchDictionary&) = delete;

    bool is_word(const std::string& word) const;

    // The lemmas of every analysis of the word ("mangeaient" -> "manger"; "est" -> "est", "être");
    // empty for a word the dictionary does not know.
    std::vector<std::string> lemmas(const std::string& word) const;

    // Every reading of the word, each lemma with its parts of speech; empty for a word the
    // dictionary does not know. A capitalised word is also read in lower case, as Hunspell does.
    std::vector<WordReading> readings(const std::string& word) const;

    // Whether the compiled table answers (else Hunspell answers everything).
    bool compiled() const { return table_ != nullptr; }

private:
    FrenchDictionary(std::filesystem::path dic_path, std::unique_ptr<CompiledReadings> table,
                     std::unique_ptr<Hunspell> hunspell);

    std::vector<WordReading> hunspell_readings(const std::string& word) const;

    std::filesystem::path dic_path_;
    std::unique_ptr<CompiledReadings> table_;
    mutable std::mutex lock_; // Hunspell is neither thread-safe nor loaded before it is needed
    mutable std::unique_ptr<Hunspell> hunspell_;
    mutable bool hunspell_tried_ = false;
};

// Where Debian's hunspell-fr installs the dictionary.
std::filesystem::path default_french_dictionary_path();

// The compiled readings file of a dictionary in a cache folder.
std::filesystem::path compiled_readings_path(const std::filesystem::path& dic_path,
                                             const std::filesystem::path& cache_dir);

} // namespace velora
