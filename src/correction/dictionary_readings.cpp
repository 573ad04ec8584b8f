/*
 * Expands a Hunspell dictionary (.dic) and its affix rules (.aff) into a table of written forms
 * with their lemmas and kinds of word, and packs that table into one binary file that can be
 * searched without being loaded. expand_dictionary parses the rules first, then feeds each
 * dictionary line to an Expander, which owns the growing table. compile_readings lays that table
 * out as bytes, and CompiledReadings::open maps such a file and checks its header before find may
 * look words up. The writer and the reader share the hash function, the word order of the header
 * and records, and the stamp that ties the file to its two sources.
 */
#include "correction/dictionary_readings.h"

#include "text/utf8.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>
#include <unordered_set>

namespace velora {

namespace fs = std::filesystem;

namespace {

// Words separated by spaces or tabs.
template <typename F> void for_each_field(std::string_view text, F&& f) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) {
            ++pos;
        }
        std::size_t end = pos;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') {
            ++end;
        }
        // Separators at the end of the text leave an empty stretch here, which is not passed on.
        // The views given to f point into the text.
        if (end > pos) {
            f(text.substr(pos, end - pos));
        }
        pos = end;
    }
}

bool is_finite_tense(std::string_view tense) {
    static constexpr std::array<std::string_view, 8> tenses = {"ipre", "iimp", "ipsi", "ifut",
                                                               "cond", "spre", "simp", "impe"};
    return std::find(tenses.begin(), tenses.end(), tense) != tenses.end();
}

} // namespace

// Tense bits are gathered apart and kept only when a verb code was also seen, so the order of the
// fields does not matter. "po:v1 po:infi" gives infinitive, while "po:adj po:ppas" without a verb
// code gives adjective alone. Unknown codes add nothing, and a word may get several bits, or none.
ReadingKinds reading_kinds(std::string_view morphology) {
    ReadingKinds kinds = 0;
    ReadingKinds tenses = 0;
    bool verb = false;
    for_each_field(morphology, [&](std::string_view field) {
        if (!field.starts_with("po:")) {
            return;
        }
        const std::string_view po = field.substr(3);
        if (po == "nom" || po == "npr" || po == "prn" || po == "patr") {
            kinds |= reading_kind::noun;
        } else if (po == "adj") {
            kinds |= reading_kind::adjective;
        } else if (po == "mg") {
            kinds |= reading_kind::grammatical;
        } else if (po.size() >= 2 && po[0] == 'v' && po[1] >= '0' && po[1] <= '9') {
            verb = true;
        } else if (po == "infi") {
            tenses |= reading_kind::infinitive;
        } else if (po == "ppas" || po == "ppre") {
            tenses |= reading_kind::participle;
        } else if (is_finite_tense(po)) {
            tenses |= reading_kind::finite_verb;
        }
    });
    return verb ? kinds | tenses : kinds;
}

// The word is its own lemma unless an "st:" field names another; with several such fields the last
// one wins.
WordReading reading_of_analysis(std::string_view analysis, std::string_view word) {
    WordReading reading;
    reading.lemma = std::string(word);
    for_each_field(analysis, [&](std::string_view field) {
        if (field.starts_with("st:")) {
            reading.lemma = std::string(field.substr(3));
        }
    });
    reading.kinds = reading_kinds(analysis);
    return reading;
}

// Both files must answer for their size and time, or there is no stamp at all: a partial one could
// match a compiled file made from other sources. The error code is tested after every call because
// the next call overwrites it.
std::optional<DictionaryStamp> dictionary_stamp(const fs::path& dic, const fs::path& aff) {
    std::error_code ec;
    DictionaryStamp stamp;
    stamp.dic_size = fs::file_size(dic, ec);
    if (ec) {
        return std::nullopt;
    }
    stamp.dic_time = fs::last_write_time(dic, ec).time_since_epoch().count();
    if (ec) {
        return std::nullopt;
    }
    stamp.aff_size = fs::file_size(aff, ec);
    if (ec) {
        return std::nullopt;
    }
    stamp.aff_time = fs::last_write_time(aff, ec).time_since_epoch().count();
    if (ec) {
        return std::nullopt;
    }
    return stamp;
}

// ---------------------------------------------------------------------------------------------
// Expansion of the affix rules

namespace {

// How flags are written one after another: one byte each, two bytes each, one UTF-8 character
// each, or decimal numbers separated by commas.
enum class FlagType { single, long_pair, utf8, number };

// One position of an affix condition: any character, or one of (or none of) a set.
struct ConditionPart {
    // When set, the two other members are ignored.
    bool any = false;
    bool negated = false;
    std::u32string set;

    bool matches(char32_t c) const {
        if (any) {
            return true;
        }
        const bool in = set.find(c) != std::u32string::npos;
        return negated ? !in : in;
    }
};

// A rule takes strip off the word and puts append in its place, at the start for a prefix and at
// the end for a suffix. The condition is tested on the word before anything is stripped.
struct AffixRule {
    std::u32string strip;
    std::u32string append;
    std::vector<std::string> flags; // continuation flags
    std::vector<ConditionPart> condition;
    std::string morphology;
};

struct AffixClass {
    bool prefix = false;
    // A prefix and a suffix both listed by the root are combined only when both their classes have
    // this set.
    bool cross = false;
    std::vector<AffixRule> rules;
};

struct AffixFile {
    FlagType flag_type = FlagType::single;
    // This flag and the two after it stay empty when the affix file does not define them, and
    // has_flag never finds an empty flag.
    std::string need_affix;
    std::string forbidden;
    std::string circumfix;
    bool full_strip = false;
    std::map<std::string, AffixClass> classes;
};

// Flags come out as text, to be compared with the class names as written in the affix file. With
// long_pair "AB12" gives "AB" and "12"; with number "12,,7" gives "12" and "7".
std::vector<std::string> split_flags(std::string_view text, FlagType type) {
    std::vector<std::string> flags;
    switch (type) {
    case FlagType::long_pair:
        // A single byte left over at the end is dropped.
        for (std::size_t k = 0; k + 1 < text.size(); k += 2) {
            flags.emplace_back(text.substr(k, 2));
        }
        break;
    case FlagType::number: {
        std::size_t start = 0;
        // The last number has no comma after it, so comma is then the text's size and start goes
        // one past it, which ends the loop. This also covers an empty text and one that ends with
        // a comma.
        while (start <= text.size()) {
            const std::size_t comma = std::min(text.find(',', start), text.size());
            if (comma > start) {
                flags.emplace_back(text.substr(start, comma - start));
            }
            start = comma + 1;
        }
        break;
    }
    case FlagType::utf8: {
        std::size_t pos = 0;
        while (pos < text.size()) {
            const std::size_t begin = pos;
            next_code_point(text, pos);
            flags.emplace_back(text.substr(begin, pos - begin));
        }
        break;
    }
    case FlagType::single:
        for (const char c : text) {
            flags.emplace_back(1, c);
        }
        break;
    }
    return flags;
}

// One part per character of the word: "[^ae]er" gives three, a negated set, then "e", then "r". A
// lone "." gives no part, so such a rule sets no condition and asks for no minimum length.
std::vector<ConditionPart> parse_condition(std::string_view text) {
    std::vector<ConditionPart> parts;
    if (text == ".") {
        return parts;
    }
    const std::u32string cps = utf8_to_code_points(text);
    for (std::size_t k = 0; k < cps.size(); ++k) {
        ConditionPart part;
        if (cps[k] == U'.') {
            part.any = true;
        } else if (cps[k] == U'[') {
            ++k;
            if (k < cps.size() && cps[k] == U'^') {
                part.negated = true;
                ++k;
            }
            // Each character up to the bracket's end goes into the set as it is, a hyphen
            // included: there are no ranges. The loop stops on the "]", which the outer loop's
            // increment then passes; without one, the set runs to the end of the text.
            while (k < cps.size() && cps[k] != U']') {
                part.set.push_back(cps[k++]);
            }
        } else {
            part.set.push_back(cps[k]);
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

bool has_flag(const std::vector<std::string>& flags, const std::string& flag) {
    return !flag.empty() && std::find(flags.begin(), flags.end(), flag) != flags.end();
}

// Lines of a file, without their line end; no value when it cannot be read.
std::optional<std::vector<std::string>> read_lines(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // The file is opened in binary, so a Windows line end leaves its carriage return here; it
        // would otherwise stick to the last field.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The fields are views into the line, which must outlive them.
std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    for_each_field(line, [&](std::string_view f) { fields.push_back(f); });
    return fields;
}

// Gives no value when the file cannot be read, uses a directive listed as unsupported, or does not
// declare UTF-8. Lines are taken in order, so FLAG must come before the rules whose flags it tells
// how to split. Other directives are ignored.
std::optional<AffixFile> parse_affix_file(const fs::path& path) {
    const auto lines = read_lines(path);
    if (!lines) {
        return std::nullopt;
    }
    // What changes which words exist in ways this expansion does not follow.
    static const std::unordered_set<std::string_view> unsupported = {
        "AF",           "AM",          "COMPOUNDFLAG",   "COMPOUNDBEGIN",   "COMPOUNDMIDDLE", "COMPOUNDEND",
        "COMPOUNDRULE", "COMPOUNDMIN", "ONLYINCOMPOUND", "COMPLEXPREFIXES", "IGNORE",         "COMPOUNDPERMITFLAG"};
    AffixFile file;
    bool utf8 = false;
    for (const std::string& line : *lines) {
        const std::vector<std::string_view> f = fields_of(line);
        if (f.empty() || f[0].starts_with('#')) {
            continue;
        }
        if (unsupported.count(f[0]) != 0) {
            return std::nullopt;
        }
        if (f[0] == "SET" && f.size() >= 2) {
            utf8 = f[1] == "UTF-8";
        } else if (f[0] == "FLAG" && f.size() >= 2) {
            // Any value but "long" and "num" is read as one UTF-8 character per flag; without a
            // FLAG line a flag is one byte.
            file.flag_type = f[1] == "long" ? FlagType::long_pair : f[1] == "num" ? FlagType::number : FlagType::utf8;
        } else if (f[0] == "NEEDAFFIX" && f.size() >= 2) {
            file.need_affix = f[1];
        } else if (f[0] == "FORBIDDENWORD" && f.size() >= 2) {
            file.forbidden = f[1];
        } else if (f[0] == "CIRCUMFIX" && f.size() >= 2) {
            file.circumfix = f[1];
        } else if (f[0] == "FULLSTRIP") {
            file.full_strip = true;
        } else if ((f[0] == "PFX" || f[0] == "SFX") && f.size() >= 4) {
            AffixClass& affix = file.classes[std::string(f[1])];
            affix.prefix = f[0] == "PFX";
            // "SFX A Y 12" is a class header, while "SFX A 0 s" is a rule without a condition: the
            // third field and the all-digit fourth tell them apart. The header's count is not
            // used; rules are added as they come.
            const bool header = f.size() == 4 && (f[2] == "Y" || f[2] == "N") &&
                                std::all_of(f[3].begin(), f[3].end(), [](char c) { return c >= '0' && c <= '9'; });
            if (header) {
                affix.cross = f[2] == "Y";
                continue;
            }
            AffixRule rule;
            // "0" stands for nothing to strip, and likewise below for nothing to append.
            rule.strip = f[2] == "0" ? std::u32string() : utf8_to_code_points(f[2]);
            std::string_view append = f[3];
            // What follows the slash are continuation flags, not letters: "ment/S" appends "ment"
            // and carries the flag S. They are cut off before the text is compared with "0", so
            // "0/S" appends nothing.
            if (const std::size_t slash = append.find('/'); slash != std::string_view::npos) {
                rule.flags = split_flags(append.substr(slash + 1), file.flag_type);
                append = append.substr(0, slash);
            }
            rule.append = append == "0" ? std::u32string() : utf8_to_code_points(append);
            rule.condition = parse_condition(f.size() >= 5 ? f[4] : ".");
            // Each field gets a space before it, so that the result can be put straight after the
            // root's morphology without running into its last field.
            for (std::size_t k = 5; k < f.size(); ++k) {
                rule.morphology += ' ';
                rule.morphology += f[k];
            }
            affix.rules.push_back(std::move(rule));
        }
    }
    // Tested only after the loop because SET may stand on any line. A file without SET is refused
    // too, since all the rules' text was decoded as UTF-8.
    if (!utf8) {
        return std::nullopt;
    }
    return file;
}

// True for a rule that adds an apostrophe, straight or typographic. add_entry leaves such prefixes
// out, so a form like "l'ami" does not enter the table through them.
bool is_elision(const AffixRule& rule) {
    return rule.append.find(U'\'') != std::u32string::npos || rule.append.find(U'\u2019') != std::u32string::npos;
}

// Builds the table entry by entry.
class Expander {
public:
    // Only a reference is kept: the affix file must outlive the expander.
    explicit Expander(const AffixFile& affixes) : affixes_(affixes) {}

    // Adds the word itself, then what each of its flags makes from it. Suffixes are not stacked: a
    // suffix's continuation flags only decide whether its form may stand alone or pair with a
    // prefix.
    void add_entry(std::string_view line) {
        // "word/flags morphology": a slash in the word itself is written "\/".
        std::size_t end = 0;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') {
            // A backslash takes the next character with it, so an escaped space or tab does not
            // end the word. The bounds test keeps end from going past the line.
            end += line[end] == '\\' && end + 1 < line.size() ? 2 : 1;
        }
        std::string_view head = line.substr(0, end);
        const std::string_view morphology = line.substr(end);
        std::string word;
        std::vector<std::string> flags;
        // The first slash without a backslash starts the flags: "km\/h/S" gives the word "km/h"
        // and the flag S. A backslash before anything else stays in the word.
        for (std::size_t k = 0; k < head.size(); ++k) {
            if (head[k] == '\\' && k + 1 < head.size() && head[k + 1] == '/') {
                word += '/';
                ++k;
            } else if (head[k] == '/') {
                flags = split_flags(head.substr(k + 1), affixes_.flag_type);
                break;
            } else {
                word += head[k];
            }
        }
        // A forbidden word is dropped with all its affixed forms, not just by itself.
        if (word.empty() || has_flag(flags, affixes_.forbidden)) {
            return;
        }
        std::string lemma = word;
        for_each_field(morphology, [&](std::string_view field) {
            if (field.starts_with("st:")) {
                lemma = std::string(field.substr(3));
            }
        });
        const std::uint32_t lemma_id = lemma_id_of(lemma);
        const std::u32string root = utf8_to_code_points(word);
        // A root marked as needing an affix is no word alone, but the loop below still makes its
        // affixed forms.
        if (!has_flag(flags, affixes_.need_affix)) {
            add(root, lemma_id, morphology, {});
        }
        for (const std::string& flag : flags) {
            // Flags that name no class, such as the need-affix mark, are passed over.
            const auto it = affixes_.classes.find(flag);
            if (it == affixes_.classes.end()) {
                continue;
            }
            const AffixClass& affix = it->second;
            for (const AffixRule& rule : affix.rules) {
                if (affix.prefix) {
                    if (!is_elision(rule)) {
                        add_prefixed(root, flags, affix, rule, lemma_id, morphology);
                    }
                } else if (const auto form = suffixed(root, rule); form && bare(rule)) {
                    add(*form, lemma_id, morphology, rule.morphology);
                }
            }
        }
    }

    // Moves the table out, so it is the last call to make on an expander.
    ReadingTable take() { return std::move(table_); }

    // Whether the rules made more forms than any French dictionary has (Debian's makes about
    // 800,000): a damaged or hostile file, not expanded further.
    bool overflowed() const { return table_.forms.size() > MAX_FORMS; }

private:
    // An affixed form is a word alone unless its rule asks for another affix.
    bool bare(const AffixRule& rule) const {
        return !has_flag(rule.flags, affixes_.need_affix) && !has_flag(rule.flags, affixes_.circumfix);
    }

    // Without FULLSTRIP at least one character of the word must remain. In both cases strip is no
    // longer than the word, which the subtraction of sizes in suffixed relies on.
    bool strip_allowed(const std::u32string& root, const AffixRule& rule) const {
        return affixes_.full_strip ? rule.strip.size() <= root.size() : rule.strip.size() < root.size();
    }

    // "aimer" with strip "er", append "ons" and condition "er" is tested on its last two
    // characters, from index 3, then cut to "aim" and gives "aimons". The length tests come first
    // because the sizes are unsigned and would wrap around for a word that is too short.
    std::optional<std::u32string> suffixed(const std::u32string& root, const AffixRule& rule) const {
        if (!strip_allowed(root, rule) || rule.condition.size() > root.size() ||
            root.compare(root.size() - rule.strip.size(), rule.strip.size(), rule.strip) != 0) {
            return std::nullopt;
        }
        const std::size_t at = root.size() - rule.condition.size();
        for (std::size_t k = 0; k < rule.condition.size(); ++k) {
            if (!rule.condition[k].matches(root[at + k])) {
                return std::nullopt;
            }
        }
        return root.substr(0, root.size() - rule.strip.size()) + rule.append;
    }

    // The mirror of suffixed: condition and strip apply to the first characters. From combine it
    // receives a word that already has its suffix, so that is what the prefix's condition sees.
    std::optional<std::u32string> prefixed(const std::u32string& word, const AffixRule& rule) const {
        if (!strip_allowed(word, rule) || rule.condition.size() > word.size() ||
            word.compare(0, rule.strip.size(), rule.strip) != 0) {
            return std::nullopt;
        }
        for (std::size_t k = 0; k < rule.condition.size(); ++k) {
            if (!rule.condition[k].matches(word[k])) {
                return std::nullopt;
            }
        }
        return rule.append + word.substr(rule.strip.size());
    }

    // A prefix alone, and with each suffix it combines with: the root's own suffixes when both
    // classes combine, and those the prefix rule names.
    void add_prefixed(const std::u32string& root, const std::vector<std::string>& root_flags, const AffixClass& prefix,
                      const AffixRule& rule, std::uint32_t lemma_id, std::string_view morphology) {
        if (const auto form = prefixed(root, rule); form && bare(rule)) {
            add(*form, lemma_id, morphology, rule.morphology);
        }
        const auto combine = [&](const std::string& flag, bool named) {
            const auto it = affixes_.classes.find(flag);
            // A suffix named by the prefix rule combines whatever the cross settings say; one of
            // the root's own needs both classes to allow it.
            if (it == affixes_.classes.end() || it->second.prefix || (!named && !(prefix.cross && it->second.cross))) {
                return;
            }
            for (const AffixRule& suffix : it->second.rules) {
                // The suffix goes on the bare root first, so its condition never sees the prefix.
                // The two halves of a circumfix must go together: a pair where just one rule has
                // that flag is skipped. A suffix that needs another affix is accepted, since the
                // prefix is that other one.
                const auto with_suffix = suffixed(root, suffix);
                if (!with_suffix ||
                    has_flag(suffix.flags, affixes_.circumfix) != has_flag(rule.flags, affixes_.circumfix)) {
                    continue;
                }
                if (const auto form = prefixed(*with_suffix, rule)) {
                    add(*form, lemma_id, morphology, rule.morphology + suffix.morphology);
                }
            }
        };
        for (const std::string& flag : root_flags) {
            combine(flag, false);
        }
        // A suffix class listed both by the root and by the rule is tried twice; add drops the
        // repeated reading.
        for (const std::string& flag : rule.flags) {
            combine(flag, true);
        }
    }

    // An id is the lemma's index in table_.lemmas. The size before the push is the next free
    // index, so the map and the vector must grow together.
    std::uint32_t lemma_id_of(const std::string& lemma) {
        const auto [it, fresh] = lemma_ids_.try_emplace(lemma, static_cast<std::uint32_t>(table_.lemmas.size()));
        if (fresh) {
            table_.lemmas.push_back(lemma);
        }
        return it->second;
    }

    void add(const std::u32string& form, std::uint32_t lemma_id, std::string_view root_morphology,
             std::string_view affix_morphology) {
        // The buffer is a member so that its memory serves again for the next of very many forms.
        morphology_.assign(root_morphology);
        morphology_ += affix_morphology;
        const std::pair<std::uint32_t, ReadingKinds> reading{lemma_id, reading_kinds(morphology_)};
        auto& readings = table_.forms[code_points_to_utf8(form)];
        // One form can come from several entries or rules and collects a reading from each; only
        // an identical pair of lemma and kinds is left out.
        if (std::find(readings.begin(), readings.end(), reading) == readings.end()) {
            readings.push_back(reading);
        }
    }

    static constexpr std::size_t MAX_FORMS = 8'000'000;

    const AffixFile& affixes_;
    ReadingTable table_;
    std::unordered_map<std::string, std::uint32_t> lemma_ids_;
    std::string morphology_;
};

} // namespace

// All or nothing: an unusable affix file, an unreadable dictionary, one line of invalid UTF-8 or
// too many forms gives no value rather than a partial table.
std::optional<ReadingTable> expand_dictionary(const fs::path& aff, const fs::path& dic) {
    const std::optional<AffixFile> affixes = parse_affix_file(aff);
    if (!affixes) {
        return std::nullopt;
    }
    std::ifstream in(dic, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    Expander expander(*affixes);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // The first line gives the number of entries: not trusted, only skipped.
        if (std::exchange(first, false) || line.empty() || line[0] == '\t' || line[0] == '#') {
            continue;
        }
        if (find_invalid_utf8(line) != std::string::npos) {
            return std::nullopt;
        }
        expander.add_entry(line);
        // Tested after each entry, so the table may pass the limit by the forms of one entry
        // before the work stops.
        if (expander.overflowed()) {
            return std::nullopt;
        }
    }
    return expander.take();
}

// ---------------------------------------------------------------------------------------------
// The compiled file: a header, a hash table of forms, the forms' entries, their readings and the
// strings they point into. Every number is a little-endian 32- or 64-bit word.

namespace {

constexpr std::string_view MAGIC = "VZRDNG\r\n";
// To be raised whenever the layout, the hash or the meaning of the kinds bits changes: the stamp
// only follows the source files, so an older compiled file would otherwise still be accepted.
constexpr std::uint32_t FORMAT_VERSION = 1;
constexpr std::size_t HEADER_WORDS = 18; // 64-bit words after the magic, the check included
// 8 + 8 * 18 = 152 bytes, a multiple of 8, so what pad8 aligns within the body is also aligned
// within the file.
constexpr std::size_t HEADER_SIZE = MAGIC.size() + 8 * HEADER_WORDS;
constexpr std::size_t ENTRY_WORDS = 5;   // hash, form offset, form length, first reading, count
constexpr std::size_t READING_WORDS = 3; // lemma offset, lemma length, kinds

// The 32-bit FNV-1a hash. Its values are stored in the file, so writer and reader must compute it
// alike; the unsigned cast keeps accented letters' bytes from being sign-extended where char is
// signed.
std::uint32_t fnv1a(std::string_view bytes) {
    std::uint32_t h = 2166136261U;
    for (const char c : bytes) {
        h = (h ^ static_cast<unsigned char>(c)) * 16777619U;
    }
    return h;
}

// The 64-bit variant, used as the check of the header alone; it does not cover the body.
std::uint64_t fnv1a64(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ULL;
    for (const char c : bytes) {
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    return h;
}

void put32(std::string& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) {
        out += static_cast<char>((v >> (8 * k)) & 0xFF);
    }
}

void put64(std::string& out, std::uint64_t v) {
    for (int k = 0; k < 8; ++k) {
        out += static_cast<char>((v >> (8 * k)) & 0xFF);
    }
}

// Reads back what put64 wrote, from the highest byte down. The caller must have made sure that 8
// bytes are there.
std::uint64_t get64(std::string_view bytes, std::size_t at) {
    std::uint64_t v = 0;
    for (int k = 7; k >= 0; --k) {
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
    }
    return v;
}

void pad8(std::string& out) {
    while (out.size() % 8 != 0) {
        out += '\0';
    }
}

} // namespace

std::string compile_readings(const ReadingTable& table, const DictionaryStamp& stamp) {
    std::vector<const std::string*> forms;
    forms.reserve(table.forms.size());
    for (const auto& entry : table.forms) {
        forms.push_back(&entry.first);
    }
    // Sorted so that the order of the entries, and who gets which bucket on a collision, does not
    // depend on the map's own order.
    std::sort(forms.begin(), forms.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    // A power of two, so that a mask replaces the modulo, and at least twice the number of forms,
    // so that half the buckets stay free: 100 forms get 256 buckets, as 128 is less than 200.
    std::uint32_t buckets = 16;
    while (buckets < 2 * forms.size()) {
        buckets *= 2;
    }
    std::string strings;
    std::vector<std::uint32_t> lemma_at(table.lemmas.size());
    for (std::size_t k = 0; k < table.lemmas.size(); ++k) {
        lemma_at[k] = static_cast<std::uint32_t>(strings.size());
        strings += table.lemmas[k];
    }
    // A bucket holds the form's index plus one; 0 means free.
    std::vector<std::uint32_t> bucket(buckets, 0);
    std::string entries;
    std::string readings;
    std::uint32_t reading_count = 0;
    for (std::size_t k = 0; k < forms.size(); ++k) {
        const std::string& form = *forms[k];
        const std::uint32_t h = fnv1a(form);
        // A taken bucket sends the form on to the next, from the last back to the first. The free
        // half guarantees an end.
        for (std::uint32_t b = h & (buckets - 1);; b = (b + 1) & (buckets - 1)) {
            if (bucket[b] == 0) {
                bucket[b] = static_cast<std::uint32_t>(k + 1);
                break;
            }
        }
        const auto& list = table.forms.at(form);
        // These five words are read back by find at offsets 0, 4, 8, 12 and 16, so their order
        // must stay the same in both places.
        put32(entries, h);
        put32(entries, static_cast<std::uint32_t>(strings.size()));
        put32(entries, static_cast<std::uint32_t>(form.size()));
        // The count before this form's readings are added is the index of its first one; its
        // readings then follow one another.
        put32(entries, reading_count);
        put32(entries, static_cast<std::uint32_t>(list.size()));
        strings += form;
        for (const auto& [lemma, kinds] : list) {
            // Lemmas were put in the strings once each, ahead of the forms, and the readings share
            // them by position and length.
            put32(readings, lemma_at[lemma]);
            put32(readings, static_cast<std::uint32_t>(table.lemmas[lemma].size()));
            put32(readings, kinds);
            ++reading_count;
        }
    }
    std::string body;
    // Positions count from the start of the file, not of the body, hence the header's size added
    // to each.
    const std::uint64_t buckets_at = HEADER_SIZE;
    for (const std::uint32_t b : bucket) {
        put32(body, b);
    }
    pad8(body);
    const std::uint64_t entries_at = HEADER_SIZE + body.size();
    body += entries;
    // An entry takes 20 bytes, so an odd number of them leaves 4 to fill: three take 60 and are
    // padded to 64.
    pad8(body);
    const std::uint64_t readings_at = HEADER_SIZE + body.size();
    body += readings;
    pad8(body);
    const std::uint64_t strings_at = HEADER_SIZE + body.size();
    body += strings;
    std::string out(MAGIC);
    // From here the order is that of h[0] to h[17] in read_layout.
    put64(out, FORMAT_VERSION);
    put64(out, stamp.dic_size);
    put64(out, static_cast<std::uint64_t>(stamp.dic_time));
    put64(out, stamp.aff_size);
    put64(out, static_cast<std::uint64_t>(stamp.aff_time));
    put64(out, HEADER_SIZE + body.size());
    put64(out, buckets);
    put64(out, forms.size());
    put64(out, reading_count);
    put64(out, buckets_at);
    put64(out, entries_at);
    put64(out, readings_at);
    put64(out, strings_at);
    put64(out, strings.size());
    // Three words of zero bring the header to its 18 words, the check being the last.
    put64(out, 0);
    put64(out, 0);
    put64(out, 0);
    // Computed over the magic and the 17 words before it, 144 bytes, before the check itself is
    // appended.
    put64(out, fnv1a64(out));
    out += body;
    return out;
}

std::unique_ptr<CompiledReadings> CompiledReadings::open(const fs::path& file, const DictionaryStamp& stamp) {
    std::unique_ptr<CompiledReadings> table(new CompiledReadings(MappedFile(file)));
    if (!table->read_layout(stamp)) {
        return nullptr;
    }
    return table;
}

// The size is tested before any header word is read, and the check before any of them is used.
// Some members are already set when a later test fails, but open then discards the object.
bool CompiledReadings::read_layout(const DictionaryStamp& stamp) {
    const std::string_view bytes = file_.bytes();
    if (bytes.size() < HEADER_SIZE || bytes.substr(0, MAGIC.size()) != MAGIC) {
        return false;
    }
    std::array<std::uint64_t, HEADER_WORDS> h{};
    for (std::size_t k = 0; k < HEADER_WORDS; ++k) {
        h[k] = get64(bytes, MAGIC.size() + 8 * k);
    }
    if (h[HEADER_WORDS - 1] != fnv1a64(bytes.substr(0, HEADER_SIZE - 8)) || h[0] != FORMAT_VERSION) {
        return false;
    }
    const DictionaryStamp written{h[1], static_cast<std::int64_t>(h[2]), h[3], static_cast<std::int64_t>(h[4])};
    if (!(written == stamp) || h[5] != bytes.size()) {
        return false; // another dictionary, or a file cut short
    }
    const std::uint64_t buckets = h[6];
    const std::uint64_t forms = h[7];
    const std::uint64_t readings = h[8];
    buckets_at_ = h[9];
    entries_at_ = h[10];
    readings_at_ = h[11];
    strings_at_ = h[12];
    strings_size_ = h[13];
    constexpr std::uint64_t limit = 0xFFFFFFFFULL;
    // find turns a hash into a bucket with a mask, which needs a power of two. The limits also let
    // the counts fit the 32-bit members set at the end.
    if (buckets == 0 || (buckets & (buckets - 1)) != 0 || buckets > limit || forms >= buckets || readings > limit) {
        return false;
    }
    // The regions follow one another inside the file.
    if (buckets_at_ != HEADER_SIZE || entries_at_ < buckets_at_ + 4 * buckets ||
        readings_at_ < entries_at_ + 4 * ENTRY_WORDS * forms ||
        strings_at_ < readings_at_ + 4 * READING_WORDS * readings || strings_at_ > bytes.size() ||
        strings_size_ != bytes.size() - strings_at_) {
        // The regions may have gaps between them, because of the padding, but the strings must run
        // exactly to the end of the file.
        return false;
    }
    bucket_count_ = static_cast<std::uint32_t>(buckets);
    form_count_ = static_cast<std::uint32_t>(forms);
    reading_count_ = static_cast<std::uint32_t>(readings);
    return true;
}

// The offset counts from the start of the file, and the four bytes from it must lie inside: there
// is no test here.
std::uint32_t CompiledReadings::word_at(std::uint64_t offset) const {
    const std::string_view bytes = file_.bytes();
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) {
        v = (v << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::uint64_t>(k)]);
    }
    return v;
}

// Appends the form's readings to out without clearing it. The form must have the same bytes as in
// the table; nothing is normalised here.
bool CompiledReadings::find(std::string_view form, std::vector<WordReading>& out) const {
    const std::string_view bytes = file_.bytes();
    const std::string_view strings = bytes.substr(strings_at_);
    const std::uint32_t h = fnv1a(form);
    const std::uint32_t mask = bucket_count_ - 1;
    // At most every bucket once, whatever the file holds.
    for (std::uint32_t probe = 0, b = h & mask; probe < bucket_count_; ++probe, b = (b + 1) & mask) {
        const std::uint32_t slot = word_at(buckets_at_ + 4ULL * b);
        // A free bucket ends the search: the writer would have put the form there at the latest.
        if (slot == 0) {
            return false;
        }
        if (slot > form_count_) {
            return false; // damaged
        }
        const std::uint64_t entry = entries_at_ + 4ULL * ENTRY_WORDS * (slot - 1);
        // Comparing hashes first spares reading the string for most other forms met on the way.
        if (word_at(entry) != h) {
            continue;
        }
        const std::uint64_t at = word_at(entry + 4);
        const std::uint64_t length = word_at(entry + 8);
        // The sum of two 32-bit values cannot wrap in 64 bits. The bounds come first because
        // substr throws when its start is past the end; different forms with equal hashes are told
        // apart by the text.
        if (at + length > strings_size_ || strings.substr(at, length) != form) {
            continue;
        }
        const std::uint64_t first = word_at(entry + 12);
        const std::uint64_t count = word_at(entry + 16);
        if (first + count > reading_count_) {
            return false;
        }
        for (std::uint64_t r = first; r < first + count; ++r) {
            const std::uint64_t reading = readings_at_ + 4ULL * READING_WORDS * r;
            const std::uint64_t lemma_at = word_at(reading);
            const std::uint64_t lemma_length = word_at(reading + 4);
            if (lemma_at + lemma_length > strings_size_) {
                return false;
            }
            out.push_back({std::string(strings.substr(lemma_at, lemma_length)), word_at(reading + 8)});
        }
        return true;
    }
    return false;
}

} // namespace velora
