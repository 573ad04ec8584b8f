#pragma once

// Internal to the correction subsystem: the readings of the French dictionary's words (the lemma
// and part of speech of each form), expanded once from Hunspell's affix rules into a compiled
// table that processes map instead of loading the dictionary.

#include "base/mapped_file.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velora {

// Parts of speech of a reading, as bits; a reading with none is another kind of word (an adverb,
// an interjection, a number).
using ReadingKinds = std::uint32_t;
namespace reading_kind {
inline constexpr ReadingKinds noun = 1U << 0;        // common and proper nouns, first names
inline constexpr ReadingKinds adjective = 1U << 1;   // adjectives, past participles used so included
inline constexpr ReadingKinds finite_verb = 1U << 2; // indicative, subjunctive, conditional, imperative
inline constexpr ReadingKinds participle = 1U << 3;  // past or present participle
inline constexpr ReadingKinds infinitive = 1U << 4;
inline constexpr ReadingKinds grammatical = 1U << 5; // determiners, pronouns, prepositions, conjunctions
inline constexpr ReadingKinds verb = finite_verb | participle | infinitive;
} // namespace reading_kind

// One way of reading a form: "tapis" is the noun "tapis", and the verb "tapir" (its participle,
// and its present of the first and second persons).
struct WordReading {
    std::string lemma;
    ReadingKinds kinds = 0;
    bool operator==(const WordReading&) const = default;
};

// The parts of speech of a Hunspell description ("st:nuire po:v3_i_nq__a po:ppas is:epi"): its
// po: fields. A verb's tense counts only with the verb's own po:v field.
ReadingKinds reading_kinds(std::string_view morphology);

// A reading from one line of Hunspell's analyze(): its st: lemma (else `word`) and its kinds.
WordReading reading_of_analysis(std::string_view analysis, std::string_view word);

// The size and modification time of the two files: a compiled table serves only the same stamp.
struct DictionaryStamp {
    std::uint64_t dic_size = 0;
    std::int64_t dic_time = 0;
    std::uint64_t aff_size = 0;
    std::int64_t aff_time = 0;
    bool operator==(const DictionaryStamp&) const = default;
};

// No value when either file is missing.
std::optional<DictionaryStamp> dictionary_stamp(const std::filesystem::path& dic, const std::filesystem::path& aff);

// Every form the dictionary accepts on its own, with its readings. Forms made with an elision
// prefix ("l'école") are left out: the texts compared cut "l’" off its word.
struct ReadingTable {
    std::vector<std::string> lemmas;
    // form -> (index into lemmas, kinds), one per distinct reading
    std::unordered_map<std::string, std::vector<std::pair<std::uint32_t, ReadingKinds>>> forms;
};

// The table of a Hunspell dictionary, from its affix and words files. No value when the files
// cannot be read, or the affix file uses what this expansion does not follow (compounding, flag
// aliases, another encoding than UTF-8): Hunspell then answers alone.
std::optional<ReadingTable> expand_dictionary(const std::filesystem::path& aff, const std::filesystem::path& dic);

// The bytes of the compiled file of a table made from the files of `stamp`.
std::string compile_readings(const ReadingTable& table, const DictionaryStamp& stamp);

// A compiled table, mapped. Lookups read only the pages they touch, check every offset against
// the file, and are safe from any number of threads.
class CompiledReadings {
public:
    // No table when the file is missing, of another format or stamp, truncated or inconsistent.
    static std::unique_ptr<CompiledReadings> open(const std::filesystem::path& file, const DictionaryStamp& stamp);

    // Whether the form (exactly as written) is in the table; its readings are appended to out.
    bool find(std::string_view form, std::vector<WordReading>& out) const;

    std::size_t form_count() const { return form_count_; }

private:
    explicit CompiledReadings(MappedFile file) : file_(std::move(file)) {}
    bool read_layout(const DictionaryStamp& stamp);
    std::uint32_t word_at(std::uint64_t offset) const;

    MappedFile file_;
    std::uint32_t bucket_count_ = 0;
    std::uint32_t form_count_ = 0;
    std::uint32_t reading_count_ = 0;
    std::uint64_t buckets_at_ = 0;
    std::uint64_t entries_at_ = 0;
    std::uint64_t readings_at_ = 0;
    std::uint64_t strings_at_ = 0;
    std::uint64_t strings_size_ = 0;
};

} // namespace velora
