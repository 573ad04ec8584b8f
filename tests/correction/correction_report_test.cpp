#include "correction/alignment.h"
#include "correction/correction_report.h"
#include "correction/error_points.h"
#include "correction/result_recording.h"
#include "correction/word_sounds.h"
#include "dictation/catalogue.h"
#include "store/database.h"
#include "store/results_store.h"
#include "support/temp_dir.h"
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace velora {

namespace {

// A piece as the tests write it: tag, text, correction, and for a missing piece its spaces.
struct Shown {
    CorrectionTag tag;
    std::string text;
    // Defaults let the tables leave out what a piece doesn't have. The defaulted comparison still
    // covers all five fields, so an unexpected correction or space flag fails the case.
    std::string correction = {};
    bool space_before = false;
    bool space_after = false;
    bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* os) {
    *os << correction_tag_name(s.tag);
    *os << " «" << s.text << "»";
    if (!s.correction.empty()) {
        *os << " (" << s.correction << ")";
    }
    *os << (s.space_before ? " +before" : "") << (s.space_after ? " +after" : "");
}

std::vector<Shown> shown(const CorrectionReport& r) {
    std::vector<Shown> out;
    for (const TextPiece& p : r.pieces) {
        out.push_back({p.tag, p.text, p.correction, p.space_before, p.space_after});
    }
    return out;
}

// Every piece but the missing ones, put back together.
std::string typed_back(const CorrectionReport& r) {
    std::string out;
    for (const TextPiece& p : r.pieces) {
        if (p.tag != CorrectionTag::missing) {
            out += p.text;
        }
    }
    return out;
}

const LanguageData& french() {
    // Loaded on the first call and kept for the whole run, so the tests share one dictionary
    // instead of reading it again. It is const because a change made by one test would reach the
    // others.
    static const LanguageData data = french_language_data(default_french_dictionary_path(), "fr");
    return data;
}

constexpr CorrectionTag right = CorrectionTag::equal;
constexpr CorrectionTag wrong = CorrectionTag::mistake;
constexpr CorrectionTag missing = CorrectionTag::missing;
constexpr CorrectionTag added = CorrectionTag::extra;
// Blanks between pieces get a piece of their own, while those inside a right stretch stay in it,
// as in "Le chat".
constexpr CorrectionTag space = CorrectionTag::space;

TEST(CorrectionReportTest, TheStudentsTextIsShownAsTypedWithTheRightFormsBeside) {
    const struct {
        std::string ref;
        std::string typed;
        std::vector<Shown> pieces;
    } cases[] = {
        {"Le chat dort sur le tapis.",
         "Le chat dors sur le tapis",
         {{right, "Le chat"},
          {space, " "},
          {wrong, "dors", "dort"},
          {space, " "},
          {right, "sur le tapis"},
          {missing, "."}}},
        // Words whole: the right form of a glued word is the dictation's word, apostrophe and all;
        // the comma left out goes against the word it follows, before the pupil's space.
        {"Aujourd’hui, il fait beau.",
         "Aujourdhui il fait beau.",
         {{wrong, "Aujourdhui", "Aujourd’hui"}, {missing, ","}, {space, " "}, {right, "il fait beau."}}},
        {"Il est alors parti.",
         "Il est a lors parti.",
         {{right, "Il est"}, {space, " "}, {wrong, "a lors", "alors"}, {space, " "}, {right, "parti."}}},
        // A word left out between two typed words is inserted with a space after it.
        {"Le petit chat dort.",
         "Le chat dort.",
         {{right, "Le"}, {space, " "}, {missing, "petit", "", false, true}, {right, "chat dort."}}},
        {"Le chat dort.",
         "Le gros chat dort.",
         {{right, "Le"}, {space, " "}, {added, "gros"}, {space, " "}, {right, "chat dort."}}},
        // The pupil's line breaks and spaces stay as typed.
        {"Le chat dort. Il rêve.",
         "Le chat  dort.\n\nIl reve.",
         {{right, "Le chat  dort.\n\nIl"}, {space, " "}, {wrong, "reve", "rêve"}, {right, "."}}},
        {"Il viendra peut-être demain.",
         "Il viendra peut être demain.",
         {{right, "Il viendra peut"}, {missing, "-"}, {space, " "}, {right, "être demain."}}},
        // Nothing typed but the end: the words left out come first, with spaces between.
        {"Le chat dort.", "dort.", {{missing, "Le chat", "", false, true}, {right, "dort."}}},
        {"Le chat dort.", "Le", {{right, "Le"}, {missing, "chat dort.", "", true, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ref + " | " + c.typed);
        const CorrectionReport r = correct_dictation(c.ref, c.typed, MarkingScheme::standard, french());
        EXPECT_EQ(shown(r), c.pieces);
        EXPECT_EQ(typed_back(r), c.typed);
    }
}

TEST(CorrectionReportTest, PiecesGiveBackAnyTypedTextAndNameEveryError) {
    std::mt19937 rng(99);
    const std::vector<std::string> words = {"le",   "chat", "l’école", "peut-être", ",", ".",   "aujourd’hui",
                                            "Noël", "a",    "à",       "lécole",    "😀", "ses", "ces"};
    const std::vector<std::string> spaces = {" ", " ", "\n", "  ", ""};
    for (int round = 0; round < 300; ++round) {
        const auto text = [&](int length) {
            std::string out;
            for (int k = 0; k < length; ++k) {
                out += words[rng() % words.size()] + spaces[rng() % spaces.size()];
            }
            return prepare_student_text(out);
        };
        const std::string ref = text(static_cast<int>(rng() % 40));
        const std::string typed = text(static_cast<int>(rng() % 40));
        SCOPED_TRACE(ref + " | " + typed);
        const CorrectionReport r = correct_dictation(ref, typed, MarkingScheme::standard, french());
        // The pieces carry the text in its prepared form, so that form is the one to compare with.
        EXPECT_EQ(typed_back(r), prepare_for_comparison(typed));
        // Each counted mistake has one entry in errors. named is sized from that list, and the
        // pieces refer to it by index.
        ASSERT_EQ(static_cast<int>(r.errors.size()), r.comparison.mistakes);
        std::vector<int> named(r.errors.size(), 0);
        for (const TextPiece& p : r.pieces) {
            // Works in both directions: a right or blank piece names no error, and a mistake,
            // missing or extra piece names at least one.
            EXPECT_EQ(p.tag == CorrectionTag::equal || p.tag == CorrectionTag::space, p.errors.empty());
            for (const int e : p.errors) {
                ++named[static_cast<std::size_t>(e)];
            }
        }
        for (std::size_t e = 0; e < named.size(); ++e) {
            EXPECT_EQ(named[e], 1) << "error " << e << " belongs to one piece";
        }
    }
}

TEST(CorrectionReportTest, CountsWordsAndMarksApartAndGroupsErrorsByKind) {
    // 29 written words ("l’école" is one) and 6 punctuation marks; the score's 39 tokens count
    // the words' two apostrophes and cut "l’école" in two.
    const std::string ref = "Ce matin, la petite Léa court vers l’école : elle est encore en retard ! Dans la cour, "
                            "tous ses amis l’attendent près du grand arbre. La cloche sonne déjà fort.";
    const std::string typed = "Ce matin, la petite Léa court vers l’ecole : elle est encore en retard ! Dans la cour, "
                              "tous ses amis l’attendent près du grand arbre. La cloche sonne deja fort.";
    const CorrectionReport r = correct_dictation(ref, typed, MarkingScheme::standard, french());
    EXPECT_EQ(r.word_count, 29);
    EXPECT_EQ(r.mark_count, 6);
    EXPECT_EQ(r.comparison.total_words, 39);
    EXPECT_EQ(r.count_line, "2 erreurs sur 29 mots et 6 signes de ponctuation");
    EXPECT_EQ(r.category_line, "Accents : 2");

    const CorrectionReport mixed = correct_dictation(
        "Noël, le garçon mange des pommes.", "Noel, le garcon mange des pomme.", MarkingScheme::standard, french());
    EXPECT_EQ(mixed.category_line, "Accents : 2 · Accords : 1");
    ASSERT_EQ(mixed.by_category.size(), 2u);
    EXPECT_EQ(mixed.by_category[0].category, ErrorCategory::accent);

    EXPECT_EQ(correct_dictation("Le chat dort.", "Le chat dort.", MarkingScheme::standard, french()).count_line,
              "0 erreur sur 3 mots et 1 signe de ponctuation");
    EXPECT_EQ(correct_dictation("Bonjour", "Bonjur", MarkingScheme::standard, french()).count_line,
              "1 erreur sur 1 mot");
    EXPECT_EQ(correct_dictation("", "", MarkingScheme::standard, french()).category_line, "");
}

TEST(CorrectionReportTest, DemiFautesWeighHalfForAccentsCapitalsPunctuationAndHyphens) {
    const struct {
        std::string ref;
        std::string typed;
        double standard_points;
        double demi_points;
        int demi_score;
    } cases[] = {
        // One glued word (one segmentation, whole) + 1 punctuation of 8 tokens: 100 x (1 - 1.5 / 8).
        {"Aujourd’hui, il fait beau.", "Aujourdhui il fait beau.", 2, 1.5, 81},
        // Capital, accent, hyphen, punctuation: four halves of 7 tokens.
        {"Le garçon viendra peut-être.", "le garcon viendra peut être", 4, 2, 71},
        // Accord and homophone weigh a whole error under both schemes.
        {"Les enfants sont là.", "Les enfant son là.", 2, 2, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ref);
        const CorrectionReport standard = correct_dictation(c.ref, c.typed, MarkingScheme::standard, french());
        const CorrectionReport demi = correct_dictation(c.ref, c.typed, MarkingScheme::demi_fautes, french());
        EXPECT_EQ(standard.points, c.standard_points);
        EXPECT_EQ(standard.score, standard.comparison.score) << "the standard scheme is the stored score";
        EXPECT_EQ(demi.points, c.demi_points);
        EXPECT_EQ(demi.score, c.demi_score);
        EXPECT_EQ(demi.score, score_from_points(c.demi_points, demi.comparison.total_words));
        EXPECT_EQ(demi.comparison.mistakes, standard.comparison.mistakes) << "the count does not change";
    }
    EXPECT_EQ(format_points(3.5), "3,5");
    EXPECT_EQ(format_points(4), "4");
    EXPECT_EQ(format_points(0.5), "0,5");
    EXPECT_EQ(marking_scheme_from_id("demi-fautes"), MarkingScheme::demi_fautes);
    EXPECT_EQ(marking_scheme_from_id("standard"), MarkingScheme::standard);
    EXPECT_EQ(marking_scheme_from_id("Demi-fautes"), std::nullopt);
}

// A text of exactly `bytes` UTF-8 bytes, of words with accents so that bytes and letters differ.
std::string students_text(std::size_t bytes) {
    std::string text;
    while (text.size() + 15 <= bytes) {
        text += "l’été fini "; // 15 bytes, 11 characters
    }
    text.append(bytes - text.size(), 'a');
    return text;
}

TEST(CorrectionReportTest, AStudentsTextPastSixtyFourKibibytesIsRefusedAndNeverStored) {
    const std::string reference = "L’été fini.";
    // At the limit the copy is corrected as any other.
    const CorrectionReport at_limit =
        correct_dictation(reference, students_text(MAX_STUDENT_TEXT_BYTES), MarkingScheme::standard, LanguageData{});
    EXPECT_EQ(at_limit.refusal, "");
    EXPECT_GT(at_limit.comparison.stu_words.size(), 10'000u) << "every word compared";
    EXPECT_EQ(typed_back(at_limit), students_text(MAX_STUDENT_TEXT_BYTES));

    // One byte more, and it is refused before any comparison, with the pupil's wording.
    for (const CorrectionReport& refused : {correct_dictation(reference, students_text(MAX_STUDENT_TEXT_BYTES + 1),
                                                              MarkingScheme::standard, LanguageData{}),
                                            correct_dictation(reference, students_text(5'000'000))}) {
        EXPECT_EQ(refused.refusal,
                  "Texte trop long pour être corrigé (plus de 64 Kio, environ 10 000 mots) : raccourcis-le.");
        EXPECT_TRUE(refused.comparison.stu_words.empty());
        EXPECT_TRUE(refused.errors.empty());
        EXPECT_TRUE(refused.pieces.empty());

        // A refused copy has no score to store: save_correction says why and stores nothing.
        test::TempDir dir;
        const DatabaseFile db(dir / "Velora_Q.db");
        init_db(db);
        try {
            save_correction(db, {"Léa", "CM1", "L’été", students_text(MAX_STUDENT_TEXT_BYTES + 1), reference}, refused,
                            "PC-1");
            ADD_FAILURE() << "stored";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), refused.refusal);
        }
        EXPECT_TRUE(query_results(db).empty());
    }
}

TEST(CorrectionReportTest, EncouragementFollowsTheScoreBand) {
    // The bands begin at 90 and 75; 89 and 74 stand just below each bound.
    const std::map<int, std::string> lines = {
        {100, "Bravo !"},
        {90, "Bravo !"},
        {89, "Très bien !"},
        {75, "Très bien !"},
        {74, "Continue, tu progresses !"},
        {0, "Continue, tu progresses !"},
    };
    for (const auto& [score, line] : lines) {
        EXPECT_EQ(encouragement_for(score), line) << score;
    }
    // Under demi-fautes the band follows the weighted score.
    const CorrectionReport r = correct_dictation("Le garçon viendra peut-être.", "le garcon viendra peut être",
                                                 MarkingScheme::demi_fautes, french());
    EXPECT_EQ(r.encouragement, "Continue, tu progresses !");
}

TEST(CorrectionReportTest, ARefrainWithOneWordLeftOutCountsItsSixMistakes) {
    // A sentence eight times over, one word left out in the first verse and five words misspelt:
    // the block alignment paired the verses one apart and counted 63 errors.
    const std::filesystem::path fixtures = std::filesystem::path(VELORA_FIXTURES_DIR) / "correction";
    const std::string ref = read_dictation_file(fixtures / "refrain_eight_verses.txt");
    const std::string typed = test::read_file(fixtures / "refrain_copy_one_word_left_out_five_misspelt.txt");
    const CorrectionReport r = correct_dictation(ref, prepare_student_text(typed), MarkingScheme::standard, french());
    EXPECT_EQ(r.comparison.total_words, 120);
    EXPECT_EQ(r.comparison.mistakes, 6);
    // 100 x (1 - 6 / 120) = 95: the word left out of the first verse costs one mistake instead of
    // shifting the verses after it.
    EXPECT_EQ(r.score, 95);
    EXPECT_EQ(r.category_line, "Orthographe : 5 · Mots oubliés : 1");

    std::map<std::string, int> ids;
    const auto intern = [&ids](const std::vector<std::string>& words) {
        std::vector<int> out;
        for (const std::string& w : words) {
            // try_emplace keeps the number a word already has and gives a new word the current
            // size of the map. Both texts share ids, so a word gets the same number on either
            // side; which text is numbered first makes no difference to that.
            out.push_back(ids.try_emplace(w, static_cast<int>(ids.size())).first->second);
        }
        return out;
    };
    EXPECT_EQ(count_mistakes(align_tokens(intern(r.comparison.ref_words), intern(r.comparison.stu_words))), 63);
}

TEST(CorrectionReportTest, WithoutADictionaryOnlyLetterBasedCategoriesRemain) {
    test::TempDir dir;
    const LanguageData none = french_language_data(dir / "absent.dic", "fr");
    EXPECT_EQ(none.dictionary, nullptr);
    const CorrectionReport r =
        correct_dictation("Noël, les enfants sont là.", "noel, les enfant son la.", MarkingScheme::standard, none);
    std::vector<ErrorCategory> categories;
    for (const ReportedError& e : r.errors) {
        categories.push_back(e.category);
    }
    // "la" for "là" needs no dictionary: the accent tells two short words apart.
    EXPECT_EQ(categories, (std::vector<ErrorCategory>{ErrorCategory::accent, ErrorCategory::usage, ErrorCategory::usage,
                                                      ErrorCategory::homophone}));
}

// Choosing a dictation prepares its correction: its words are sounded into the cache folder, and
// a correction after it sounds only the pupil's new words.
TEST(CorrectionReportTest, APreparedDictationsWordsAreSoundedOnceAndKept) {
    test::TempDir dir;
    CorrectionOptions options;
    options.cache_dir = dir / "cache";
    // Words no other test of this program sounds: the process keeps what it has heard.
    const std::string dictation = "Le zébu mâchonne un brin de thym.";
    prepare_correction(dictation, options);
    const std::filesystem::path file = word_sounds_path(options.cache_dir, options.lang_code);
    const std::string sounds = test::read_file(file);
    for (const char* word : {"zébu\t", "mâchonne\t", "brin\t", "thym\t"}) {
        EXPECT_NE(sounds.find(word), std::string::npos) << word;
    }
    prepare_correction(dictation, options);
    EXPECT_EQ(test::read_file(file), sounds) << "nothing sounded twice";
    // "tain" is a word but not the dictation's: its sound is asked for, and kept.
    const CorrectionReport report = correct_dictation(dictation, "Le zébu mâchonne un brin de tain.", options);
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(report.errors[0].category, ErrorCategory::homophone);
    const std::string after = test::read_file(file);
    EXPECT_EQ(after.substr(0, sounds.size()), sounds);
    EXPECT_EQ(after.substr(sounds.size(), std::string("tain\t").size()), "tain\t");
    EXPECT_EQ(after.back(), '\n');
}

// A class corrects the copies of one dictation after another, the window a pupil's again, and a
// PC several at once: each correction is the same whatever was corrected before or beside it.
// More dictations than are kept ready, some one character apart, and the same dictation with and
// without accepted spellings.
TEST(CorrectionReportTest, ACopyIsCorrectedAlikeWhateverWasCorrectedBeforeOrBeside) {
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"Le chat dort sur le tapis.", "Le chat dors sur le tapi."},
        {"Le chat dort sur le tapis !", "Le chat dort sur le tapis."},
        {"Le chat mord sur le tapis.", "Le chat dors sur le tapi."},
        {"Le chien dort sur le tapis.", "Le chat dort sur le tapis."},
        {"J’ai un chat.", "Jai un chat."},
        {"J’ai une {clé|clef} dans le cœur.", "J’ai une clef dans le coeur."},
        {"J’ai une clé dans le cœur.", "J’ai une clef dans le coeur."},
        {"C’est l’école, aujourd’hui.", "S’est lécole, aujourdhui."},
        {"Il pleut sur la ville, il pleut dans mon cœur.", "Il pleu sur la ville il pleut dans mon coeur."},
        {"« Viens ici ! » dit-elle.", "\"Viens ici !\" dit elle."},
        {"Ils chantent et elles dansent.", "Il chante est elle danse."},
        {"Les enfants jouent dans le jardin.", "Les enfant joue dans le jardin"},
    };
    struct Seen {
        std::vector<Shown> pieces;
        std::vector<std::pair<ErrorCategory, std::string>> errors;
        std::string count_line;
        int score = 0;
        bool operator==(const Seen&) const = default;
    };
    const auto seen = [](const CorrectionReport& r) {
        Seen out{shown(r), {}, r.count_line, r.score};
        for (const ReportedError& e : r.errors) {
            out.errors.emplace_back(e.category, e.ref + "|" + e.typed);
        }
        return out;
    };
    const auto correct = [&](std::size_t k) {
        return seen(correct_dictation(pairs[k].first, prepare_student_text(pairs[k].second), MarkingScheme::standard,
                                      french()));
    };
    std::vector<Seen> first;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        first.push_back(correct(k));
    }
    ASSERT_NE(first[4], first[5]) << "the accepted spelling counts right";
    for (int round = 0; round < 3; ++round) {
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            const std::size_t at = (k * 7 + static_cast<std::size_t>(round)) % pairs.size();
            EXPECT_EQ(correct(at), first[at]) << pairs[at].first << " round " << round;
        }
    }
    std::vector<std::thread> threads;
    std::vector<int> differing(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                const auto at = static_cast<std::size_t>(t * 3 + round) % pairs.size();
                differing[static_cast<std::size_t>(t)] += correct(at) == first[at] ? 0 : 1;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(differing, std::vector<int>(4, 0));
}

} // namespace
} // namespace velora
