/*
 * Hands out French dictionaries loaded through Hunspell, one per path, from a cache that lives as
 * long as the process. A dictionary is stored only after its files are found readable and a few
 * probe words give the expected answers. The cache has its own lock, and each dictionary has
 * another that its lookups hold.
 */
#include "correction/french_dictionary.h"

#include <hunspell/hunspell.hxx>

#include <map>
#include <system_error>

namespace velora {

namespace {

// On failure file_size returns a huge value rather than 0, so the size test alone would pass; the
// final look at ec catches that.
bool is_readable_file(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) > 0 && !ec;
}

} // namespace

FrenchDictionary::FrenchDictionary(std::unique_ptr<Hunspell> hunspell) : hunspell_(std::move(hunspell)) {}

// Defined here, where Hunspell is a complete type: the header only declares it, and unique_ptr
// needs the full class to delete it.
FrenchDictionary::~FrenchDictionary() = default;

std::shared_ptr<const FrenchDictionary> FrenchDictionary::shared(const std::filesystem::path& dic_path) {
    static std::mutex cache_lock;
    static std::map<std::filesystem::path, std::shared_ptr<const FrenchDictionary>> cache;
    // Held through the load, so a request for another path waits too.
    std::lock_guard lock(cache_lock);
    if (const auto it = cache.find(dic_path); it != cache.end()) {
        return it->second;
    }
    std::shared_ptr<const FrenchDictionary> loaded;
    std::filesystem::path aff_path = dic_path;
    aff_path.replace_extension(".aff");
    // Hunspell reports missing files on stderr and goes on with an empty dictionary: check first.
    if (is_readable_file(dic_path) && is_readable_file(aff_path)) {
        try {
            auto hunspell = std::make_unique<Hunspell>(aff_path.string().c_str(), dic_path.string().c_str());
            // A damaged or foreign file loads without complaint: a French dictionary knows these
            // words and not the last one.
            if (hunspell->spell(std::string("maison")) && hunspell->spell(std::string("école")) &&
                hunspell->spell(std::string("étaient")) && !hunspell->spell(std::string("xqwzk"))) {
                // The constructor is private, which rules out make_shared.
                loaded.reset(new FrenchDictionary(std::move(hunspell)));
            }
        } catch (const std::exception&) {
            loaded.reset();
        }
    }
    // A failed load is cached as null too: files put in place later are not seen until the process
    // restarts.
    cache.emplace(dic_path, loaded);
    return loaded;
}

bool FrenchDictionary::is_word(const std::string& word) const {
    std::lock_guard lock(lock_);
    return hunspell_->spell(word);
}

std::vector<std::string> FrenchDictionary::lemmas(const std::string& word) const {
    std::lock_guard lock(lock_);
    // Checked under the same lock as stem, so an unknown word gives an empty list whatever stem
    // would propose.
    if (!hunspell_->spell(word)) {
        return {};
    }
    return hunspell_->stem(word);
}

std::filesystem::path default_french_dictionary_path() {
    return "/usr/share/hunspell/fr_FR.dic";
}

} // namespace velora
