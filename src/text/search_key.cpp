/*
 * Builds two different keys from a name with ICU: one to compare for equality while searching, one
 * to sort by. search_key() discards accents and case, whereas collation_key() keeps them as later
 * sorting levels. sorted_by_collation() relies on the second. A failure to set up ICU's normalizer
 * or collator is thrown as std::runtime_error.
 */
#include "text/search_key.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace velora {

std::string search_key(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) {
        throw std::runtime_error(u_errorName(status));
    }
    // Decomposing turns "é" into "e" and a separate accent, which the loop below can then leave
    // out.
    const icu::UnicodeString decomposed = nfd->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size()))), status);
    if (U_FAILURE(status)) {
        throw std::runtime_error(u_errorName(status));
    }
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) {
            bare.append(c);
        }
        // Characters beyond U+FFFF take two UTF-16 units, so the step depends on the character.
        i += U16_LENGTH(c);
    }
    bare.foldCase();
    std::string out;
    bare.toUTF8String(out);
    return out;
}

namespace {

std::unique_ptr<icu::Collator> make_french_collator() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getFrench(), status));
    if (U_FAILURE(status) || !collator) {
        throw std::runtime_error(u_errorName(status));
    }
    return collator;
}

} // namespace

std::string collation_key(std::string_view utf8) {
    // A collator is not to be shared between threads: each thread has its own.
    thread_local const std::unique_ptr<icu::Collator> collator = make_french_collator();
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    // A first guess at the size: 32 bytes for four UTF-16 units. When it is too small,
    // getSortKey() returns the size needed and the second call fills the enlarged buffer.
    std::string key(static_cast<std::size_t>(text.length()) * 4 + 16, '\0');
    int32_t size = collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    if (static_cast<std::size_t>(size) > key.size()) {
        key.resize(static_cast<std::size_t>(size));
        size = collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    }
    // The key ends with a 0 byte that only terminates it.
    key.resize(size > 0 ? static_cast<std::size_t>(size - 1) : 0);
    return key;
}

// Each key is computed once, not at every comparison. Values with equal keys fall back to their
// own byte order, so the result does not depend on the input order.
std::vector<std::string> sorted_by_collation(std::vector<std::string> values) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(values.size());
    for (std::string& v : values) {
        // Taken before the value is moved away, in its own statement, since the order in which
        // arguments are evaluated is not fixed.
        std::string key = collation_key(v);
        keyed.emplace_back(std::move(key), std::move(v));
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string> out;
    out.reserve(keyed.size());
    for (auto& [key, value] : keyed) {
        out.push_back(std::move(value));
    }
    return out;
}

} // namespace velora
