#include "correction/error_categories.h"

#include "correction/token_pairing.h"
#include "correction/unit_groups.h"
#include "correction/word_forms.h"
#include "correction/word_sounds.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace velora {

namespace {

// One of the texts compared, read token by token; spans are where its tokens lie. `known` holds
// the texts already had (null for the others), as many as there are tokens.
TextSide read_side(std::string_view text, const std::vector<std::string>& words, std::vector<TokenSpan> spans,
                   bool real_spans, std::vector<const TokenText*> known, TokenTexts& texts) {
    TextSide side;
    side.text = text;
    side.words = &words;
    side.spans = std::move(spans);
    side.real_spans = real_spans;
    side.texts = std::move(known);
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (side.texts[k] == nullptr) {
            side.texts[k] = &texts.text_of(words[k]);
        }
    }
    side.kinds = token_kinds(side.texts, side.spans);
    return side;
}

// The token texts of a dictation's tokens, worked out by its first correction and shared by the
// next ones (a class corrects the same dictation over and over). Never changed once made.
struct ReferenceTexts {
    std::string text;
    std::vector<std::string> words;
    TokenTexts texts;
    std::vector<const TokenText*> of_token;
};

// `compared`: the words were cut from this very text, which then tells them; other words are
// worked out apart.
std::shared_ptr<const ReferenceTexts> reference_texts(std::string_view text, const std::vector<std::string>& words,
                                                      bool compared) {
    // The last few dictations corrected: a few copies of each, and the accepted spellings of one
    // dictation with variants, in turn.
    constexpr std::size_t KEPT = 8;
    static std::mutex lock;
    static std::vector<std::shared_ptr<const ReferenceTexts>> kept;
    if (compared) {
        std::lock_guard guard(lock);
        for (std::size_t k = 0; k < kept.size(); ++k) {
            if (kept[k]->text == text) {
                std::shared_ptr<const ReferenceTexts> found = kept[k];
                std::rotate(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(k),
                            kept.begin() + static_cast<std::ptrdiff_t>(k) + 1);
                return found;
            }
        }
    }
    auto made = std::make_shared<ReferenceTexts>();
    made->text = std::string(text);
    made->words = words;
    made->of_token.reserve(words.size());
    for (const std::string& w : made->words) {
        made->of_token.push_back(&made->texts.text_of(w));
    }
    if (compared) {
        std::lock_guard guard(lock);
        kept.insert(kept.begin(), made);
        if (kept.size() > KEPT) {
            kept.pop_back();
        }
    }
    return made;
}

// The pupil's tokens typed as the dictation's in its equal stretches share their texts.
std::vector<const TokenText*> texts_from_reference(const ComparisonResult& result,
                                                   const std::vector<const TokenText*>& ref_texts) {
    std::vector<const TokenText*> out(result.stu_words.size(), nullptr);
    for (const DiffOp& op : result.diff_ops) {
        if (op.tag != DiffTag::equal || op.i2 > static_cast<int>(ref_texts.size()) ||
            op.j2 > static_cast<int>(out.size())) {
            continue;
        }
        for (int k = 0; k < op.i2 - op.i1; ++k) {
            const auto i = static_cast<std::size_t>(op.i1 + k);
            const auto j = static_cast<std::size_t>(op.j1 + k);
            if (result.stu_words[j] == result.ref_words[i]) {
                out[j] = ref_texts[i];
            }
        }
    }
    return out;
}

// Decides the category of each error of one comparison.
class Categoriser {
public:
    Categoriser(const ComparisonResult& result, std::string_view reference, std::string_view student,
                const LanguageData& data, bool compared)
        : result_(result), data_(data),
          // The comparison's own spans when these are the texts it compared; else cut again.
          compared_(compared || (spans_cut(result.ref_spans, result.ref_words, reference) &&
                                 spans_cut(result.stu_spans, result.stu_words, student))),
          reference_(reference_texts(reference, result.ref_words, compared_)), texts_(&reference_->texts) {
        std::vector<TokenSpan> ref_spans = compared_ ? result.ref_spans : token_spans(reference);
        std::vector<TokenSpan> stu_spans = compared_ ? result.stu_spans : token_spans(student);
        // The spans cut the same tokens as the comparison unless the caller passed other texts.
        bool real_spans = true;
        if (ref_spans.size() != result.ref_words.size() || stu_spans.size() != result.stu_words.size()) {
            ref_spans = touching_spans(result.ref_words);
            stu_spans = touching_spans(result.stu_words);
            real_spans = false;
        }
        ref_ = read_side(reference, result.ref_words, std::move(ref_spans), real_spans, reference_->of_token, texts_);
        stu_ = read_side(student, result.stu_words, std::move(stu_spans), real_spans,
                         texts_from_reference(result, ref_.texts), texts_);
        for (const TokenKind kind : ref_.kinds) {
            analysis_.ref_in_word.push_back(belongs_to_words(kind));
        }
        for (const TokenKind kind : stu_.kinds) {
            analysis_.stu_in_word.push_back(belongs_to_words(kind));
        }
        analysis_.ref_error.assign(result.ref_words.size(), -1);
        analysis_.stu_error.assign(result.stu_words.size(), -1);
        analysis_.ref_group.assign(result.ref_words.size(), -1);
        analysis_.stu_group.assign(result.stu_words.size(), -1);
        ref_paired_.assign(result.ref_words.size(), true);
        stu_paired_.assign(result.stu_words.size(), true);
    }

    ErrorAnalysis run() {
        // First the structure of every replaced stretch, so that a hyphen's neighbours are known to
        // be there or not; then the categories, homophones last, with every word sounded at once.
        std::vector<std::pair<int, int>> pairs; // (ref index or -1, stu index or -1), text order
        for (const DiffOp& op : result_.diff_ops) {
            if (op.tag == DiffTag::equal) {
                continue;
            }
            groups_.find_in(op);
            pairer_.pair(op, pairs, ref_paired_, stu_paired_);
        }
        for (const auto& [r, s] : pairs) {
            CategorisedError e;
            e.ref_index = r;
            e.stu_index = s;
            if (r >= 0) {
                e.ref = ref_word(r);
                analysis_.ref_error[static_cast<std::size_t>(r)] = static_cast<int>(analysis_.errors.size());
            }
            if (s >= 0) {
                e.typed = stu_word(s);
                analysis_.stu_error[static_cast<std::size_t>(s)] = static_cast<int>(analysis_.errors.size());
            }
            e.category = category_of(r, s);
            analysis_.errors.push_back(std::move(e));
        }
        groups_.merge(
            result_.diff_ops,
            [this](const std::string& ref, const std::string& typed, bool& sounded) {
                return whole_unit_category(ref, typed, sounded);
            },
            pending_homophones_);
        settle_homophones();
        return std::move(analysis_);
    }

private:
    const std::string& ref_word(int k) const { return ref_.word(k); }
    const std::string& stu_word(int k) const { return stu_.word(k); }
    const TokenText& text_of(const std::string& token) { return texts_.text_of(token); }

    // A hyphen or apostrophe left out or added counts as one only while both its words are there.
    bool neighbours_there(const std::vector<bool>& there, int k) const {
        return k > 0 && static_cast<std::size_t>(k + 1) < there.size() && there[static_cast<std::size_t>(k - 1)] &&
               there[static_cast<std::size_t>(k + 1)];
    }

    ErrorCategory lone_category(TokenKind kind, int group, bool neighbours, ErrorCategory word_category) const {
        if (kind == TokenKind::punctuation) {
            return ErrorCategory::ponctuation;
        }
        if (group >= 0) {
            return groups_.category(group);
        }
        if (kind == TokenKind::hyphen && neighbours) {
            return ErrorCategory::trait_union;
        }
        if (kind == TokenKind::apostrophe && neighbours) {
            return ErrorCategory::segmentation;
        }
        return word_category;
    }

    ErrorCategory category_of(int r, int s) {
        if (s < 0) {
            return lone_category(ref_.kind(r), analysis_.ref_group[static_cast<std::size_t>(r)],
                                 neighbours_there(ref_paired_, r), ErrorCategory::omission);
        }
        if (r < 0) {
            return lone_category(stu_.kind(s), analysis_.stu_group[static_cast<std::size_t>(s)],
                                 neighbours_there(stu_paired_, s), ErrorCategory::ajout);
        }
        const TokenKind rk = ref_.kind(r);
        const TokenKind sk = stu_.kind(s);
        if (rk == TokenKind::punctuation || sk == TokenKind::punctuation) {
            return ErrorCategory::ponctuation;
        }
        const int group = std::max(analysis_.ref_group[static_cast<std::size_t>(r)],
                                   analysis_.stu_group[static_cast<std::size_t>(s)]);
        if (group >= 0) {
            return groups_.category(group);
        }
        if (rk == TokenKind::hyphen || sk == TokenKind::hyphen) {
            return ErrorCategory::trait_union;
        }
        if (rk == TokenKind::apostrophe || sk == TokenKind::apostrophe) {
            return ErrorCategory::segmentation;
        }
        if (rk != TokenKind::word || sk != TokenKind::word) {
            return ErrorCategory::usage;
        }
        return word_category(r, s);
    }

    struct Lexeme {
        bool known = false;
        std::vector<WordReading> readings;
    };

    const Lexeme& lexeme(const std::string& word) {
        auto [it, fresh] = lexemes_.try_emplace(word);
        if (fresh && data_.dictionary) {
            it->second.readings = data_.dictionary->readings(word);
            it->second.known = !it->second.readings.empty();
        }
        return it->second;
    }

    // What the words before a reference word let it be.
    enum class Place {
        any,
        after_determiner, // "le tapis": a noun or an adjective
        after_subject,    // "il fait": a verb
        after_verb,       // "il fait nuit": neither a conjugated verb nor a participle
    };

    // The word before reference token k, an elision's apostrophe passed over ("l’école": "l");
    // -1 when the text starts or a punctuation mark comes first.
    int word_before(int k) const {
        int p = k - 1;
        if (p >= 0 && ref_.kind(p) == TokenKind::apostrophe) {
            --p;
        }
        return p >= 0 && ref_.kind(p) == TokenKind::word ? p : -1;
    }

    static bool is_determiner(const std::string& lower) {
        static const std::unordered_set<std::string_view> words = {
            "le",  "la",  "les",   "l",     "un",    "une", "des", "du",   "au",   "aux",
            "ce",  "cet", "cette", "ces",   "mon",   "ma",  "mes", "ton",  "ta",   "tes",
            "son", "sa",  "ses",   "notre", "votre", "nos", "vos", "leur", "leurs"};
        return words.count(lower) != 0;
    }

    static bool is_subject_pronoun(const std::string& lower) {
        static const std::unordered_set<std::string_view> words = {"je", "j",    "tu",   "il",  "elle",
                                                                   "on", "nous", "vous", "ils", "elles"};
        return words.count(lower) != 0;
    }

    // Verbs a participle follows: "il est venu", "elle semble fatiguée".
    static bool takes_participle(const std::string& lemma) {
        static const std::unordered_set<std::string_view> verbs = {"avoir",   "être",   "sembler", "paraître",
                                                                   "devenir", "rester", "demeurer"};
        return verbs.count(lemma) != 0;
    }

    Place place_of(int r) {
        const int p = word_before(r);
        if (p < 0) {
            return Place::any;
        }
        const std::string& before = ref_.token(p).lower;
        const int pp = word_before(p);
        static const std::string none;
        const std::string& two_before = pp >= 0 ? ref_.token(pp).lower : none;
        if (is_subject_pronoun(before)) {
            return Place::after_subject;
        }
        if (is_determiner(before)) {
            // Between a subject and its verb, "le", "la", "l’", "les" and "leur" are object pronouns.
            const bool object = is_subject_pronoun(two_before) || two_before == "ne" || two_before == "n";
            return object ? Place::any : Place::after_determiner;
        }
        if (is_subject_pronoun(two_before)) {
            // The word before is the subject's verb.
            bool finite = false;
            for (const WordReading& reading : lexeme(ref_word(p)).readings) {
                if ((reading.kinds & reading_kind::finite_verb) != 0) {
                    if (takes_participle(reading.lemma)) {
                        return Place::any;
                    }
                    finite = true;
                }
            }
            return finite ? Place::after_verb : Place::any;
        }
        return Place::any;
    }

    static bool fits(const WordReading& reading, Place place) {
        switch (place) {
        case Place::after_determiner:
            return (reading.kinds & (reading_kind::noun | reading_kind::adjective)) != 0;
        case Place::after_subject:
            return (reading.kinds & reading_kind::verb) != 0;
        case Place::after_verb:
            return reading.kinds == 0 || (reading.kinds & ~(reading_kind::finite_verb | reading_kind::participle)) != 0;
        case Place::any:
            break;
        }
        return true;
    }

    static std::vector<const WordReading*> readings_in(const Lexeme& lexeme, Place place) {
        std::vector<const WordReading*> out;
        for (const WordReading& reading : lexeme.readings) {
            if (fits(reading, place)) {
                out.push_back(&reading);
            }
        }
        return out;
    }

    static bool grammatical(const Lexeme& lexeme) {
        return std::any_of(lexeme.readings.begin(), lexeme.readings.end(),
                           [](const WordReading& r) { return (r.kinds & reading_kind::grammatical) != 0; });
    }

    // Two words that differ; a homophone check is left pending when the pupil wrote a word.
    ErrorCategory word_category(int ref_index, int stu_index) {
        const TokenText& r = ref_.token(ref_index);
        const TokenText& t = stu_.token(stu_index);
        const std::string& ref = ref_word(ref_index);
        const std::string& typed = stu_word(stu_index);
        if (r.lower == t.lower) {
            return ErrorCategory::majuscule;
        }
        const bool same_letters = r.folded == t.folded;
        if (same_letters) {
            // Accent first: the letters are right, only a mark differs.
            return told_apart_by_accent(r.lower) || told_apart_by_accent(t.lower) ? ErrorCategory::homophone
                                                                                  : ErrorCategory::accent;
        }
        if (differ_by_number(r.lower, t.lower)) {
            return ErrorCategory::accord;
        }
        if (!data_.dictionary) {
            return ErrorCategory::usage;
        }
        const Lexeme& typed_lexeme = lexeme(typed);
        if (!typed_lexeme.known) {
            return wrong_inflection(r, t) ? ErrorCategory::accord : ErrorCategory::usage;
        }
        // Both words are read as the sentence has the reference word: after "le", "tapis" is the
        // noun, and "tapit" (only the verb "tapir") is no form of it, nor a word in that place.
        // A place the reference word itself does not fit says nothing.
        const Lexeme& ref_lexeme = lexeme(ref);
        const Place place = place_of(ref_index);
        std::vector<const WordReading*> ref_readings = readings_in(ref_lexeme, place);
        const bool placed = place != Place::any && !ref_readings.empty();
        if (!placed) {
            ref_readings = readings_in(ref_lexeme, Place::any);
        }
        const std::vector<const WordReading*> typed_readings = readings_in(typed_lexeme, placed ? place : Place::any);
        if (typed_readings.empty() && !grammatical(typed_lexeme)) {
            return ErrorCategory::usage; // a spelling fault, whatever it sounds like
        }
        for (const WordReading* typed_reading : typed_readings) {
            for (const WordReading* ref_reading : ref_readings) {
                if (typed_reading->lemma == ref_reading->lemma) {
                    return ErrorCategory::accord;
                }
            }
        }
        // Another French word: a homophone if it sounds the same, otherwise a misspelling. A
        // grammatical word out of place ("ils son partis") is still heard.
        pending_homophones_.push_back(analysis_.errors.size());
        return ErrorCategory::usage;
    }

    // A non-word made of the reference word's stem and another inflection ending: "chevals" for
    // "chevaux", "chanton" for "chantons". Read from the letters alone: the dictionary's lemmas of
    // every misspelt word would cost a look-up each, and the stems that differ from their word's,
    // past the verbs whose pupils' forms the word itself shows, are those of the plurals in -aux.
    static bool wrong_inflection(const TokenText& r, const TokenText& t) {
        // Cheap first: a wrong ending leaves the word's beginning as it is.
        if (t.lower.size() < 4 || r.lower.compare(0, 3, t.lower, 0, 3) != 0) {
            return false;
        }
        std::vector<std::string> singulars;
        if (r.lower.ends_with("aux")) {
            const std::string cheva = r.lower.substr(0, r.lower.size() - 2);
            singulars = {cheva + "l", cheva + "il"}; // "cheval", "travail"
        }
        return inflected_alike(t.lower, r.lower, singulars);
    }

    void settle_homophones() {
        if (pending_homophones_.empty() || !data_.pronounce) {
            return;
        }
        std::vector<std::string> words;
        std::unordered_map<std::string, std::size_t> index;
        const auto want = [&](const std::string& w) {
            const std::string& lower = text_of(w).lower;
            if (index.try_emplace(lower, words.size()).second) {
                words.push_back(lower);
            }
        };
        for (const std::size_t e : pending_homophones_) {
            want(analysis_.errors[e].ref);
            want(analysis_.errors[e].typed);
        }
        std::vector<std::string> sounds = data_.pronounce(words);
        sounds.resize(words.size());
        for (std::string& s : sounds) {
            s = sound_of(s);
        }
        for (const std::size_t e : pending_homophones_) {
            CategorisedError& error = analysis_.errors[e];
            const std::string& a = sounds[index.at(text_of(error.ref).lower)];
            const std::string& b = sounds[index.at(text_of(error.typed).lower)];
            if (!a.empty() && a == b) {
                error.category = ErrorCategory::homophone;
            }
        }
    }

    // An elided unit and what the pupil wrote for it, compared whole. `sounded` is set when a
    // homophone check is left pending: the pupil wrote another word or elided unit.
    ErrorCategory whole_unit_category(const std::string& ref, const std::string& typed, bool& sounded) {
        const TokenText& r = text_of(ref);
        const TokenText& t = text_of(typed);
        if (r.lower == t.lower) {
            return ErrorCategory::majuscule;
        }
        const bool same_letters = letters_only(r.folded) == letters_only(t.folded);
        // Only a unit that ends in a grammatical word ("c’est", "l’a", "qu’en") has homophones a
        // teacher names so; "lange" for "l’ange" is an apostrophe forgotten.
        const bool grammatical = ends_in_grammatical_word(r.lower) || ends_in_grammatical_word(t.lower);
        const bool typed_word = grammatical && !typed.empty() && typed.find(' ') == std::string::npos &&
                                data_.dictionary && lexeme(typed).known;
        sounded = typed_word && data_.pronounce != nullptr;
        return same_letters ? ErrorCategory::segmentation : ErrorCategory::usage;
    }

    // Whether an elided unit's last word is one of the short grammatical words that follow an
    // elision: the forms of avoir and être, en, y, où, on and the subject pronouns.
    static bool ends_in_grammatical_word(const std::string& lower) {
        static const std::unordered_set<std::string_view> words = {
            "a",  "ai", "as", "ont", "avait", "est",   "es", "était", "en",  "y",
            "où", "on", "il", "ils", "elle",  "elles", "un", "une",   "eût", "aurait"};
        const std::size_t apostrophe = lower.rfind("\u2019");
        if (apostrophe == std::string::npos) {
            return false;
        }
        return words.count(std::string_view(lower).substr(apostrophe + std::string_view("\u2019").size())) != 0;
    }

    const ComparisonResult& result_;
    const LanguageData& data_;
    const bool compared_; // the texts are those the comparison cut its tokens from
    std::shared_ptr<const ReferenceTexts> reference_;
    TokenTexts texts_; // its entries never move
    TextSide ref_;
    TextSide stu_;
    ErrorAnalysis analysis_;
    UnitGroups groups_{ref_, stu_, analysis_};
    TokenPairer pairer_{ref_, stu_, analysis_.ref_group, analysis_.stu_group};
    std::vector<bool> ref_paired_; // false for a reference token left out
    std::vector<bool> stu_paired_; // false for a pupil's token added
    std::vector<std::size_t> pending_homophones_;
    std::unordered_map<std::string, Lexeme> lexemes_;
};

} // namespace

std::string_view category_id(ErrorCategory category) {
    switch (category) {
    case ErrorCategory::ponctuation:
        return "ponctuation";
    case ErrorCategory::trait_union:
        return "trait-union";
    case ErrorCategory::segmentation:
        return "segmentation";
    case ErrorCategory::majuscule:
        return "majuscule";
    case ErrorCategory::accord:
        return "accord";
    case ErrorCategory::homophone:
        return "homophone";
    case ErrorCategory::accent:
        return "accent";
    case ErrorCategory::omission:
        return "omission";
    case ErrorCategory::ajout:
        return "ajout";
    case ErrorCategory::usage:
        break;
    }
    return "usage";
}

std::string_view category_label(ErrorCategory category) {
    switch (category) {
    case ErrorCategory::ponctuation:
        return "Ponctuation";
    case ErrorCategory::trait_union:
        return "Traits d’union";
    case ErrorCategory::segmentation:
        return "Mots collés ou coupés";
    case ErrorCategory::majuscule:
        return "Majuscules";
    case ErrorCategory::accord:
        return "Accords";
    case ErrorCategory::homophone:
        return "Homophones";
    case ErrorCategory::accent:
        return "Accents";
    case ErrorCategory::omission:
        return "Mots oubliés";
    case ErrorCategory::ajout:
        return "Mots en trop";
    case ErrorCategory::usage:
        break;
    }
    return "Orthographe";
}

LanguageData french_language_data(const std::filesystem::path& dic_path, const std::string& lang_code,
                                  const std::filesystem::path& cache_dir) {
    LanguageData data;
    data.dictionary = FrenchDictionary::shared(dic_path, cache_dir);
    data.pronounce = [lang_code, cache_dir](const std::vector<std::string>& words) {
        return word_sounds(words, lang_code, cache_dir);
    };
    return data;
}

ErrorAnalysis analyse_errors(const ComparisonResult& result, std::string_view reference, std::string_view student,
                             const LanguageData& data, bool compared) {
    return Categoriser(result, reference, student, data, compared).run();
}

} // namespace velora
