/*
 * Pins down, by tables of input and expected output, how a dictation text is cut into sentences
 * and how a sentence is turned into the text to be spoken. The two steps form a chain: the pieces
 * returned by split_into_sentences are what prepare_spoken_text receives, as the threaded test at
 * the end does. Spaces count in the expected strings, doubled ones included, because the
 * comparison is exact. Both functions are expected to give the same result for the same input,
 * from several threads too.
 */
#include "app/constants.h"
#include "dictation/sentences.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace velora {
namespace {

using Sentences = std::vector<std::string>;

// A terminator stays with the sentence it ends, and further ones right after it are skipped: "Il
// hésita... puis partit." gives "Il hésita." and "puis partit.". Commas and colons do not cut,
// while a period cuts even inside "3.5" or after "M". With no finished sentence, as in
// "...Bonjour", the text is cut by lines only and keeps its leading dots.
TEST(SplitIntoSentencesTest, ExampleTexts) {
    const struct {
        std::string text;
        Sentences sentences;
    } cases[] = {
        {"Le chat dort. Le chien aboie ! Où est la souris ?",
         {"Le chat dort.", "Le chien aboie !", "Où est la souris ?"}},
        {"Bonjour, M. Dupont. Comment allez-vous ?", {"Bonjour, M.", "Dupont.", "Comment allez-vous ?"}},
        {"Il hésita... puis partit.", {"Il hésita.", "puis partit."}},
        {"Titre de la dictée\nIl fait beau.", {"Titre de la dictée", "Il fait beau."}},
        {"Un; deux: trois, quatre.", {"Un;", "deux: trois, quatre."}},
        {"Il dit : « Viens ! » Puis il partit.", {"Il dit : « Viens !", "» Puis il partit."}},
        {"Il mesure 3.5 m.", {"Il mesure 3.", "5 m."}},
        {"Phrase un.\n\nPhrase deux.", {"Phrase un.", "Phrase deux."}},
        {"Texte sans aucune ponctuation", {"Texte sans aucune ponctuation"}},
        {"...Bonjour", {"...Bonjour"}},
        {"Ligne un\rLigne deux", {"Ligne un", "Ligne deux"}},
        {"", {}},
        {" \t\u00A0\u3000 ", {}},
        // The text after the last terminator is read as a last sentence (these three rows were
        // dropped or empty before): the pupil is graded on it.
        {"Première phrase. Texte sans fin", {"Première phrase.", "Texte sans fin"}},
        {"Texte sans ponctuation\nDeuxième ligne", {"Texte sans ponctuation", "Deuxième ligne"}},
        {"   \nBonjour", {"Bonjour"}},
        {"Elle attendait...", {"Elle attendait."}},
        {"Bonjour.. Texte", {"Bonjour.", "Texte"}},
        {"Fin.  \u00A0", {"Fin."}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split_into_sentences(c.text), c.sentences) << c.text;
    }
}

TEST(SplitIntoSentencesTest, FallbackCutsAtEveryLineBoundary) {
    // No terminator at all: every Unicode line boundary cuts.
    const std::string text = "un\r\rdeux\vtrois\fquatre\x1C"
                             "cinq\x1D six\x1E sept\u0085huit\u2028neuf\u2029dix";
    // The two carriage returns after "un" leave an empty line, which gives no piece, and the space
    // before "six" is trimmed. Ten pieces therefore come out, none of them empty.
    EXPECT_EQ(split_into_sentences(text),
              (Sentences{"un", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf", "dix"}));
    // A line feed at the start is a skipped terminator, so the fallback still applies.
    EXPECT_EQ(split_into_sentences("\n\n« Bonjour »\rà tous"), (Sentences{"« Bonjour »", "à tous"}));
}

TEST(SplitIntoSentencesTest, KeepsInvisibleCharactersAndInnerNoBreakSpaces) {
    // The no-break space after "titre." lies between two sentences and is trimmed, while the ones
    // before "!" and "?" lie inside a sentence and stay. The byte order mark is not treated as
    // blank.
    EXPECT_EQ(split_into_sentences("\uFEFFLe titre.\u00A0Vraiment\u00A0! Oui\u202F?"),
              (Sentences{"\uFEFFLe titre.", "Vraiment\u00A0!", "Oui\u202F?"}));
    // A zero-width space is not blank either, so it is enough to make a sentence of its own with
    // the period after it.
    EXPECT_EQ(split_into_sentences("\u200B.Bonjour."), (Sentences{"\u200B.", "Bonjour."}));
}

TEST(SplitIntoSentencesTest, EarlierIndexesDoNotDependOnTheTail) {
    // Adding the tail must not move the earlier sentences: their indexes name cached audio.
    const Sentences with_tail = split_into_sentences("Un. Deux ! Trois sans fin");
    const Sentences without = split_into_sentences("Un. Deux !");
    // Checking the size first also keeps std::equal from reading past the end of with_tail.
    ASSERT_EQ(with_tail.size(), without.size() + 1);
    EXPECT_TRUE(std::equal(without.begin(), without.end(), with_tail.begin()));
    EXPECT_EQ(with_tail.back(), "Trois sans fin");
}

TEST(SplitIntoSentencesTest, OddInputsNeverFail) {
    EXPECT_EQ(split_into_sentences("\uFEFF"), (Sentences{"\uFEFF"}));
    // The joined emoji and the combining accent must come through whole, so a cut may fall after
    // the period but not within a character's bytes.
    EXPECT_EQ(split_into_sentences("👩‍👩‍👧.e\u0301"), (Sentences{"👩‍👩‍👧.", "e\u0301"}));
    // Terminators only: no piece, so the fallback keeps the line as it is.
    EXPECT_EQ(split_into_sentences("....!!!???;;;\n\n"), (Sentences{"....!!!???;;;"}));
    std::string big;
    for (int i = 0; i < 20000; ++i) {
        big += "Mot, ";
    }
    // The commas do not cut, so about 100,000 bytes must come back as a single sentence.
    EXPECT_EQ(split_into_sentences(big + "fin.").size(), 1u);
}

// Signs become words with spaces around them, and the spaces of the sentence are kept too, hence
// the double ones: "Bonjour, M." gives "Bonjour virgule  M" and then the tail. The period of an
// abbreviation becomes a space instead of "point". A sentence that then has no spoken final mark
// gets the tail of six dots, as does one ending in a semicolon.
TEST(PrepareSpokenTextTest, ExampleSentences) {
    const struct {
        std::string sentence;
        std::string spoken;
    } cases[] = {
        {"Le chat dort.", "Le chat dort point. "},
        {"Quelle heure est-il ?", "Quelle heure est-il  point d’interrogation. "},
        {"Attention !", "Attention  point d’exclamation. "},
        {"Il hésita… puis partit.", "Il hésita suspension.  puis partit point. "},
        {"« Viens ici », dit-elle.",
         " ouvrons les guillemets.  Viens ici  fermons les guillemets.  virgule  dit-elle point. "},
        {"Le livre (rouge) est là;",
         "Le livre  parenthèse ouvrante. rouge parenthèse fermante.  est là point-virgule  . . . . . . "},
        {"Un; deux: trois, quatre.", "Un point-virgule  deux deux-points  trois virgule  quatre point. "},
        {"Bonjour, M. Dupont.", "Bonjour virgule  M  Dupont point. "},
        {"Bonjour, M.", "Bonjour virgule  M  . . . . . . "},
        {"Mme Durand et le Dr. Martin.", "Mme Durand et le Dr  Martin point. "},
        {"des pommes, des poires, etc.", "des pommes virgule  des poires virgule  etc  . . . . . . "},
        {"Il est tel.", "Il est tel  . . . . . . "},
        {"DR. ETC. mme.", "DR  ETC  mme  . . . . . . "},
        {"Tom. Item.", "Tom point.  Item point. "},
        {"Titre de la dictée", "Titre de la dictée . . . . . . "},
        {"Premier, second", "Premier virgule  second . . . . . . "},
        {"l’arbre, l'eau", "l’arbre virgule  l'eau . . . . . . "},
        {"Il a dit \"oui\".", "Il a dit  guillemet. oui guillemet.  point. "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(prepare_spoken_text(c.sentence), c.spoken) << c.sentence;
    }
}

// The abbreviation is matched whatever its case, but not when a letter, digit or underscore stands
// before it: "Tom." ends in "m." and still gets "point". In "M.M." the second "M" follows a
// period, so both count as abbreviations.
TEST(PrepareSpokenTextTest, AbbreviationsAtAWordStartOnly) {
    const struct {
        std::string sentence;
        std::string spoken;
    } cases[] = {
        {"mme.", "mme  . . . . . . "},
        {"MME.", "MME  . . . . . . "},
        {"dr.", "dr  . . . . . . "},
        {"ETC.", "ETC  . . . . . . "},
        {"Tel.", "Tel  . . . . . . "},
        {"m.", "m  . . . . . . "},
        {"Mmes.", "Mmes point. "},
        {"Tom.", "Tom point. "},
        {"Hm.", "Hm point. "},
        {"Adr.", "Adr point. "},
        {"Item.", "Item point. "},
        {"éM.", "éM point. "}, // an accented letter is a word character too
        {"_M.", "_M point. "},
        {"2M.", "2M point. "},
        {"(M.", " parenthèse ouvrante. M  . . . . . . "},
        {"M.M.", "M M  . . . . . . "},
        {"M", "M . . . . . . "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(prepare_spoken_text(c.sentence), c.spoken) << c.sentence;
    }
}

TEST(PrepareSpokenTextTest, TailIsAddedOnceAndOnlyWithoutFinalPeriod) {
    EXPECT_EQ(prepare_spoken_text("  Bonjour  \u00A0"), "Bonjour . . . . . . ");
    // Empty input is not an error: it gives the bare tail, whose leading space is also the one
    // seen after "Bonjour" above.
    EXPECT_EQ(prepare_spoken_text(""), " . . . . . . ");
    EXPECT_EQ(prepare_spoken_text("Fin ?"), "Fin  point d’interrogation. ");
    EXPECT_EQ(prepare_spoken_text("\uFEFFLe titre."), "\uFEFFLe titre point. ");
    EXPECT_EQ(prepare_spoken_text(END_MESSAGE_TEXT),
              "La dictée est terminée Relisez votre texte et cliquez sur Correction . . . . . . ");
}

TEST(SentenceRulesTest, RunOnSeveralThreadsAtOnce) {
    // The window splits a dictation while workers split files and prepare spoken texts.
    std::string text;
    for (int k = 0; k < 200; ++k) {
        text += "Bonjour, M. Dupont ! « Viens » dit-elle; etc. Texte (rouge)\n";
    }
    // The expected values are computed on this thread before the others start, so the threads only
    // read them.
    const Sentences expected = split_into_sentences(text);
    std::vector<std::string> spoken_expected;
    for (const std::string& s : expected) {
        spoken_expected.push_back(prepare_spoken_text(s));
    }
    // One counter for each thread: a thread writes only to its own slot, so the counters need no
    // lock. They are read after the joins.
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                const Sentences got = split_into_sentences(text);
                failures[static_cast<std::size_t>(t)] += got == expected ? 0 : 1;
                // Both sizes bound the loop, so a split of the wrong length, already counted as a
                // failure above, cannot lead to an index out of range.
                for (std::size_t k = 0; k < got.size() && k < spoken_expected.size(); ++k) {
                    failures[static_cast<std::size_t>(t)] += prepare_spoken_text(got[k]) == spoken_expected[k] ? 0 : 1;
                }
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

} // namespace
} // namespace velora
