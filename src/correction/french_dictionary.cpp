#include "correction/french_dictionary.h"

#include "base/atomic_file.h"
#include "base/paths.h"
#include "text/utf8.h"

#include <hunspell/hunspell.hxx>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <system_error>
#include <unordered_set>

namespace velora {

namespace fs = std::filesystem;

namespace {

bool is_readable_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0 && !ec;
}

fs::path affix_path_of(const fs::path& dic_path) {
    fs::path aff_path = dic_path;
    aff_path.replace_extension(".aff");
    return aff_path;
}

// A damaged or foreign file loads without complaint: a French dictionary knows these words and
// not the last one.
template <typename Known> bool looks_french(Known&& known) {
    return known("maison") && known("école") && known("étaient") && !known("xqwzk");
}

std::unique_ptr<Hunspell> load_hunspell(const fs::path& dic_path) {
    try {
        auto hunspell = std::make_unique<Hunspell>(affix_path_of(dic_path).string().c_str(), dic_path.string().c_str());
        if (looks_french([&](const char* w) { return hunspell->spell(std::string(w)); })) {
            return hunspell;
        }
    } catch (const std::exception&) {
    }
    return nullptr;
}

// Words the table holds as they are: letters only. Digits, hyphens and apostrophes go to Hunspell.
bool table_answers(const std::string& word) {
    std::size_t pos = 0;
    while (pos < word.size()) {
        if (!u_isalpha(static_cast<UChar32>(next_code_point(word, pos)))) {
            return false;
        }
    }
    return !word.empty();
}

std::string lower_case_of(const std::string& word) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(word);
    u.toLower(icu::Locale::getFrench());
    std::string lower;
    u.toUTF8String(lower);
    return lower;
}

// The spellings Hunspell also accepts for a word: "Enfants" is "enfants" at the start of a
// sentence, "ÉCOLE" is "école" or "École".
std::vector<std::string> case_variants(const std::string& word) {
    std::vector<std::string> variants{word};
    const std::u32string cps = utf8_to_code_points(word);
    if (cps.empty() || !u_isupper(static_cast<UChar32>(cps[0]))) {
        return variants;
    }
    const bool rest_lower =
        std::none_of(cps.begin() + 1, cps.end(), [](char32_t c) { return u_isupper(static_cast<UChar32>(c)); });
    const bool all_upper =
        std::none_of(cps.begin(), cps.end(), [](char32_t c) { return u_islower(static_cast<UChar32>(c)); });
    if (!rest_lower && !all_upper) {
        return variants;
    }
    const std::string lower = lower_case_of(word);
    variants.push_back(lower);
    if (all_upper && cps.size() > 1) {
        std::u32string title = utf8_to_code_points(lower);
        title[0] = static_cast<char32_t>(u_totitle(static_cast<UChar32>(title[0])));
        variants.push_back(code_points_to_utf8(title));
    }
    return variants;
}

// Whether the lemmas of the table match Hunspell's stems for a form. For a form with capitals,
// Hunspell also gives its other case forms as stems ("Diane": "diane", "Diane"), words or not:
// the table's lemmas need only be among them.
bool same_lemmas(const std::string& form, std::vector<std::string> stems, std::vector<std::string> lemmas) {
    std::sort(stems.begin(), stems.end());
    stems.erase(std::unique(stems.begin(), stems.end()), stems.end());
    std::sort(lemmas.begin(), lemmas.end());
    lemmas.erase(std::unique(lemmas.begin(), lemmas.end()), lemmas.end());
    const bool capitals = std::any_of(form.begin(), form.end(), [](char c) { return c >= 'A' && c <= 'Z'; }) ||
                          lower_case_of(form) != form;
    return capitals ? std::includes(stems.begin(), stems.end(), lemmas.begin(), lemmas.end()) : stems == lemmas;
}

// The table agrees with Hunspell on a sample of the forms it answers for (letters only) and on
// common words; a table made by rules this expansion reads otherwise is never used.
bool agrees_with_hunspell(const ReadingTable& table, Hunspell& hunspell) {
    constexpr std::size_t SAMPLE = 600;
    const std::size_t step = std::max<std::size_t>(1, table.forms.size() / SAMPLE);
    std::size_t k = 0;
    std::size_t checked = 0;
    std::size_t differing = 0;
    for (const auto& [form, readings] : table.forms) {
        if (k++ % step != 0 || !table_answers(form)) {
            continue;
        }
        ++checked;
        std::vector<std::string> lemmas;
        for (const auto& reading : readings) {
            lemmas.push_back(table.lemmas[reading.first]);
        }
        differing += !hunspell.spell(form) || !same_lemmas(form, hunspell.stem(form), lemmas) ? 1 : 0;
    }
    for (const char* word : {"maison", "école", "étaient", "chantaient", "enfants", "grandes", "est", "petites",
                             "finissions", "yeux", "chevaux", "belle", "vieilles", "allées", "prirent"}) {
        checked += 1;
        differing += hunspell.spell(std::string(word)) && table.forms.count(word) == 0 ? 1 : 0;
    }
    // A handful of rare forms may be read otherwise: not more.
    return checked > 0 && differing * 100 <= checked;
}

// The compiled table of the dictionary, from the cache file when it is current, else expanded and
// written there first (by one process at a time). A file with no form records that this
// dictionary cannot be compiled, so that nobody tries again until it changes.
std::unique_ptr<CompiledReadings> compiled_table(const fs::path& dic_path, const fs::path& cache_dir,
                                                 std::unique_ptr<Hunspell>& hunspell) {
    const fs::path aff_path = affix_path_of(dic_path);
    const std::optional<DictionaryStamp> stamp = dictionary_stamp(dic_path, aff_path);
    if (!stamp) {
        return nullptr;
    }
    const fs::path file = compiled_readings_path(dic_path, cache_dir);
    if (auto table = CompiledReadings::open(file, *stamp)) {
        return table;
    }
    std::error_code ec;
    fs::create_directories(cache_dir, ec);
    const ExclusiveFileLock lock(cache_dir / ".readings.lock");
    if (auto table = CompiledReadings::open(file, *stamp)) {
        return table; // made by another process while this one waited
    }
    hunspell = load_hunspell(dic_path);
    if (!hunspell) {
        return nullptr;
    }
    std::optional<ReadingTable> expanded = expand_dictionary(aff_path, dic_path);
    if (expanded && !agrees_with_hunspell(*expanded, *hunspell)) {
        expanded.reset();
    }
    try {
        write_file_atomically(file, compile_readings(expanded ? *expanded : ReadingTable{}, *stamp));
    } catch (const AtomicFileError&) {
        return nullptr; // a folder that cannot be written: Hunspell answers
    }
    return CompiledReadings::open(file, *stamp);
}

} // namespace

FrenchDictionary::FrenchDictionary(fs::path dic_path, std::unique_ptr<CompiledReadings> table,
                                   std::unique_ptr<Hunspell> hunspell)
    : dic_path_(std::move(dic_path)), table_(std::move(table)), hunspell_(std::move(hunspell)),
      hunspell_tried_(hunspell_ != nullptr) {}

// Defined here, where Hunspell is a complete type: the header only declares it, and unique_ptr
// needs the full class to delete it.
FrenchDictionary::~FrenchDictionary() = default;

std::shared_ptr<const FrenchDictionary> FrenchDictionary::shared(const fs::path& dic_path, const fs::path& cache_dir) {
    static std::mutex cache_lock;
    // One compiled table per dictionary serves every cache folder of the process (a test's many
    // data roots): only its first user compiles or maps it.
    static std::map<std::pair<fs::path, bool>, std::shared_ptr<const FrenchDictionary>> cache;
    std::lock_guard lock(cache_lock);
    const auto key = std::make_pair(dic_path, cache_dir.empty());
    if (const auto it = cache.find(key); it != cache.end()) {
        return it->second;
    }
    std::shared_ptr<const FrenchDictionary> opened;
    // Hunspell reports missing files on stderr and goes on with an empty dictionary: check first.
    if (is_readable_file(dic_path) && is_readable_file(affix_path_of(dic_path))) {
        std::unique_ptr<Hunspell> hunspell;
        std::unique_ptr<CompiledReadings> table;
        if (!cache_dir.empty()) {
            table = compiled_table(dic_path, cache_dir, hunspell);
            std::vector<WordReading> found;
            if (table && !looks_french([&](const char* w) { return table->find(w, found); })) {
                table.reset(); // no form: a dictionary this expansion cannot read
            }
        }
        if (!table && !hunspell) {
            hunspell = load_hunspell(dic_path);
        }
        if (table || hunspell) {
            opened.reset(new FrenchDictionary(dic_path, std::move(table), std::move(hunspell)));
        }
    }
    cache.emplace(key, opened);
    return opened;
}

std::vector<WordReading> FrenchDictionary::hunspell_readings(const std::string& word) const {
    std::lock_guard lock(lock_);
    if (!hunspell_tried_) {
        hunspell_tried_ = true;
        hunspell_ = load_hunspell(dic_path_);
    }
    std::vector<WordReading> readings;
    if (!hunspell_ || !hunspell_->spell(word)) {
        return readings;
    }
    for (const std::string& analysis : hunspell_->analyze(word)) {
        WordReading reading = reading_of_analysis(analysis, word);
        if (std::find(readings.begin(), readings.end(), reading) == readings.end()) {
            readings.push_back(std::move(reading));
        }
    }
    if (readings.empty()) {
        for (std::string& stem : hunspell_->stem(word)) {
            readings.push_back({std::move(stem), 0});
        }
    }
    if (readings.empty()) {
        readings.push_back({word, 0});
    }
    return readings;
}

namespace {

// The word after an elision ("c’est": "est"), when `word` is one; else empty. Hunspell reads the
// unit as that word with an elision prefix.
std::string_view elided_word(std::string_view word) {
    static const std::unordered_set<std::string_view> elisions = {
        "l", "d", "j", "m", "t", "s", "n", "c", "qu", "jusqu", "lorsqu", "puisqu", "quoiqu",
        "L", "D", "J", "M", "T", "S", "N", "C", "Qu", "Jusqu", "Lorsqu", "Puisqu", "Quoiqu"};
    for (const std::string_view apostrophe : {std::string_view("\u2019"), std::string_view("'")}) {
        const std::size_t at = word.find(apostrophe);
        if (at != std::string_view::npos && elisions.count(word.substr(0, at)) != 0) {
            return word.substr(at + apostrophe.size());
        }
    }
    return {};
}

} // namespace

std::vector<WordReading> FrenchDictionary::readings(const std::string& word) const {
    if (table_ && !table_answers(word)) {
        const std::string rest(elided_word(word));
        if (table_answers(rest)) {
            return readings(rest);
        }
    }
    if (!table_ || !table_answers(word)) {
        return hunspell_readings(word);
    }
    std::vector<WordReading> readings;
    std::vector<WordReading> found;
    for (const std::string& variant : case_variants(word)) {
        found.clear();
        table_->find(variant, found);
        for (WordReading& reading : found) {
            if (std::find(readings.begin(), readings.end(), reading) == readings.end()) {
                readings.push_back(std::move(reading));
            }
        }
    }
    return readings;
}

bool FrenchDictionary::is_word(const std::string& word) const {
    return !readings(word).empty();
}

std::vector<std::string> FrenchDictionary::lemmas(const std::string& word) const {
    std::vector<std::string> lemmas;
    for (WordReading& reading : readings(word)) {
        if (std::find(lemmas.begin(), lemmas.end(), reading.lemma) == lemmas.end()) {
            lemmas.push_back(std::move(reading.lemma));
        }
    }
    return lemmas;
}

std::filesystem::path default_french_dictionary_path() {
    // An installation that ships its own copy beside the program (Windows has no system one) uses
    // it; else the system's, from hunspell-fr.
    std::error_code ec;
    const fs::path bundled = get_app_root() / "hunspell" / "fr_FR.dic";
    return fs::is_regular_file(bundled, ec) ? bundled : fs::path("/usr/share/hunspell/fr_FR.dic");
}

std::filesystem::path compiled_readings_path(const fs::path& dic_path, const fs::path& cache_dir) {
    // One file per dictionary path, named after it so that two dictionaries never share one (a
    // plain FNV-1a hash: a digest would start OpenSSL in every process for a file name).
    std::error_code ec;
    const fs::path absolute = fs::absolute(dic_path, ec);
    std::uint64_t h = 14695981039346656037ULL;
    for (const char c : path_to_utf8(ec ? dic_path : absolute)) {
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    char name[32];
    std::snprintf(name, sizeof name, "readings-%016llX.bin", static_cast<unsigned long long>(h));
    return cache_dir / path_from_utf8(name);
}

} // namespace velora
