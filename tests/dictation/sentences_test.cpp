/*
 * Checks the two functions behind the reading of a dictation, directly on UTF-8 strings:
 * split_into_sentences cuts a text, and prepare_spoken_text turns one sentence into the words to
 * be read aloud, punctuation included. Tables pair inputs with exact results. For inputs whose
 * exact cut is not written down, covers_the_text checks instead that nothing but white space is
 * lost between sentences. Both functions are then run from several threads at once and must give
 * the same results as on one.
 */
#include "base/constants.h"
#include "dictation/sentences.h"

#include "text/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

#include <string>
#include <thread>
#include <vector>

namespace velora {
namespace {

using Sentences = std::vector<std::string>;

// Each row fixes one decision of the splitter, so a changed rule usually shows up as one or two
// failing rows whose text is printed. Rows with similar wording are often pairs that differ in a
// single condition, such as the space or the capital letter after a mark.
TEST(SplitIntoSentencesTest, ExampleTexts) {
    // The mark and what follows it decide together. "." ends a sentence even before a lower-case
    // word, but "..." followed by "puis" does not. ";" ends one and ":" does not. In "2.50" the
    // dot stands between digits and is kept inside; in "3. Ensuite" a space follows, so the
    // sentence ends there.
    const struct {
        std::string text;
        Sentences sentences;
    } cases[] = {
        {"Le chat dort. Le chien aboie ! Où est la souris ?",
         {"Le chat dort.", "Le chien aboie !", "Où est la souris ?"}},
        {"Bonjour, M. Dupont. Comment allez-vous ?", {"Bonjour, M. Dupont.", "Comment allez-vous ?"}},
        {"Il hésita... puis partit.", {"Il hésita... puis partit."}},
        {"Il dit : « Viens ! » Puis il partit.", {"Il dit : « Viens ! »", "Puis il partit."}},
        {"Il mesure 3.5 m.", {"Il mesure 3.5 m."}},
        {"Un; deux: trois, quatre.", {"Un;", "deux: trois, quatre."}},
        {"Titre de la dictée\nIl fait beau.", {"Titre de la dictée", "Il fait beau."}},
        {"Phrase un.\n\nPhrase deux.", {"Phrase un.", "Phrase deux."}},
        {"Texte sans aucune ponctuation", {"Texte sans aucune ponctuation"}},
        {"Ligne un\rLigne deux", {"Ligne un", "Ligne deux"}},
        {"", {}},
        {" \t\u00A0\u3000 ", {}},
        // The text after the last terminator is a last sentence: the pupil is graded on it.
        {"Première phrase. Texte sans fin", {"Première phrase.", "Texte sans fin"}},
        {"Texte sans ponctuation\nDeuxième ligne", {"Texte sans ponctuation", "Deuxième ligne"}},
        {"   \nBonjour", {"Bonjour"}},
        // Runs of marks stay whole, as written.
        {"Elle attendait...", {"Elle attendait..."}},
        {"Quoi ?! Encore ?", {"Quoi ?!", "Encore ?"}},
        {"Au secours !!! Vite.", {"Au secours !!!", "Vite."}},
        {"Bonjour.. Texte", {"Bonjour..", "Texte"}},
        {"Fin.  \u00A0", {"Fin."}},
        {"Il hésita… puis partit. Il revint…", {"Il hésita… puis partit.", "Il revint…"}},
        {"Il hésita… Puis il partit.", {"Il hésita…", "Puis il partit."}},
        // The "." of an abbreviation, of initials and of a number ends nothing.
        {"Mme Durand et Mlle Roux arrivent. Le Dr. Martin aussi.",
         {"Mme Durand et Mlle Roux arrivent.", "Le Dr. Martin aussi."}},
        {"MM. Dupont et Durand, Mmes. Roux et Vve. Blanc, Mlles. Petit. Fin.",
         {"MM. Dupont et Durand, Mmes. Roux et Vve. Blanc, Mlles. Petit.", "Fin."}},
        {"Le Pr. Lenoir et Me. Dupont vont à St. Malo et à Ste. Anne.",
         {"Le Pr. Lenoir et Me. Dupont vont à St. Malo et à Ste. Anne."}},
        {"Voir p. 12, cf. l'ex. 3 du cahier. Ensuite, lire.", {"Voir p. 12, cf. l'ex. 3 du cahier.", "Ensuite, lire."}},
        {"ST. Jean et mme. Roux.", {"ST. Jean et mme. Roux."}},
        {"J. K. Rowling écrit. J.-P. Martin lit.", {"J. K. Rowling écrit.", "J.-P. Martin lit."}},
        {"Le prix est 2.50 euros. Payé.", {"Le prix est 2.50 euros.", "Payé."}},
        {"Il a mangé 3. Ensuite 4.", {"Il a mangé 3.", "Ensuite 4."}},
        // "etc." ends its sentence before a capital letter or at the end only.
        {"Des pommes, des poires, etc. et des noix. Etc. Fin",
         {"Des pommes, des poires, etc. et des noix.", "Etc.", "Fin"}},
        {"Des fruits, etc., des légumes.", {"Des fruits, etc., des légumes."}},
        {"Des fruits, etc.", {"Des fruits, etc."}},
        // Words of the same letters are no abbreviations.
        {"Il prend le cap. Puis il rame.", {"Il prend le cap.", "Puis il rame."}},
        {"Dis-le-moi. Tom. Item.", {"Dis-le-moi.", "Tom.", "Item."}},
        // A lower-case word after "!", "?", "…" goes on with the sentence.
        {"« Hé ! bonjour, Monsieur du Corbeau. »", {"« Hé ! bonjour, Monsieur du Corbeau. »"}},
        {"Où vas-tu ? demanda-t-il. Nulle part.", {"Où vas-tu ? demanda-t-il.", "Nulle part."}},
        {"Il partit!puis revint.", {"Il partit!", "puis revint."}},  // no space: a new sentence
        {"Il partit. puis revint.", {"Il partit.", "puis revint."}}, // a lone "." always ends
        // Closing marks after a final mark belong to the sentence they close.
        {"« Viens ! » dit-elle. Il vint.", {"« Viens ! » dit-elle.", "Il vint."}},
        {"« Viens. »\u00A0Il vint.", {"« Viens. »", "Il vint."}},
        {"Il (le chat !) dort.", {"Il (le chat !) dort."}},
        {"Il dit “oui.” Puis “non !”", {"Il dit “oui.”", "Puis “non !”"}},
        {"« Pars (vite !) » Il part.", {"« Pars (vite !) »", "Il part."}},
        // Dialogue: every line its sentence.
        {"— Bonjour, dit-il.\n— Salut !", {"— Bonjour, dit-il.", "— Salut !"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split_into_sentences(c.text), c.sentences) << c.text;
    }
}

TEST(SplitIntoSentencesTest, EveryLineBoundaryEndsASentence) {
    const std::string text = "un\r\rdeux\vtrois\fquatre\x1C"
                             "cinq\x1D six\x1E sept\u0085huit\u2028neuf\u2029dix\r\nonze";
    EXPECT_EQ(split_into_sentences(text),
              (Sentences{"un", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf", "dix", "onze"}));
    // Leading empty lines vanish, and "à tous" starts a new sentence although it is in lower case
    // and no final mark comes before it.
    EXPECT_EQ(split_into_sentences("\n\n« Bonjour »\rà tous"), (Sentences{"« Bonjour »", "à tous"}));
    // A line boundary ends a sentence even after an abbreviation or inside guillemets.
    EXPECT_EQ(split_into_sentences("Voici M.\nSeguin « et\u2028sa chèvre"),
              (Sentences{"Voici M.", "Seguin « et", "sa chèvre"}));
}

TEST(SplitIntoSentencesTest, KeepsInvisibleCharactersAndInnerNoBreakSpaces) {
    // U+FEFF is not trimmed as white space, so it stays on the first sentence. The no-break space
    // after "titre." lies between two sentences and is dropped, while those before "!" and "?" lie
    // inside a sentence and are kept.
    EXPECT_EQ(split_into_sentences("\uFEFFLe titre.\u00A0Vraiment\u00A0! Oui\u202F?"),
              (Sentences{"\uFEFFLe titre.", "Vraiment\u00A0!", "Oui\u202F?"}));
    // The zero width space counts as text, so the "." after it ends a sentence of its own. The
    // next sentence needs no space before it.
    EXPECT_EQ(split_into_sentences("\u200B.Bonjour."), (Sentences{"\u200B.", "Bonjour."}));
}

// Every sentence non-empty and trimmed, and every character of the text in exactly one sentence
// or in the white space between two.
::testing::AssertionResult covers_the_text(const std::string& text, const Sentences& sentences) {
    // An empty piece passes too, because two sentences may touch, as in "Il partit!puis revint.".
    const auto only_white_space = [](std::string_view piece) {
        return trim_white_space(piece).empty();
    };
    // Byte offset just past the last sentence matched. It only moves forward, so a sentence that
    // occurs twice is matched to its own place each time.
    std::size_t pos = 0;
    for (std::size_t k = 0; k < sentences.size(); ++k) {
        const std::string& s = sentences[k];
        // This has to come before the search: an empty string is found at any position, and a
        // sentence with white space at its start could match inside the gap.
        if (s.empty() || trim_white_space(s) != s) {
            return ::testing::AssertionFailure() << "sentence " << k << " is empty or not trimmed: [" << s << "]";
        }
        // For "Un. Deux" the first sentence is found at 0 and pos becomes 3; "Deux" is found at 4,
        // and the gap is the single space at 3. A lost or reordered word would leave letters in
        // the gap and fail.
        const std::size_t at = text.find(s, pos);
        if (at == std::string::npos || !only_white_space(std::string_view(text).substr(pos, at - pos))) {
            return ::testing::AssertionFailure()
                   << "sentence " << k << " does not follow the one before: [" << s << "]";
        }
        pos = at + s.size();
    }
    // With no sentences at all pos is still 0, so the whole text must then be white space.
    if (!only_white_space(std::string_view(text).substr(pos))) {
        return ::testing::AssertionFailure() << "text left out after byte " << pos;
    }
    return ::testing::AssertionSuccess();
}

// A dictation of about 1 MiB made of everything the splitter treats apart, in a fixed random order.
std::string large_mixed_text() {
    const std::vector<std::string> parts = {"Le",     "chat",   "M.", "Mme",      "etc.", "J.",  "3.5", "«",
                                            "»",      "(",      ")",  "”",        "!",    "?",   "?!",  "...",
                                            "…",      ";",      ".",  ",",        " ",    "  ",  "\n",  "\r\n",
                                            "\u2028", "\u00A0", "— ", "dit-elle", "Puis", "ex.", "é"};
    // The seed fixes the numbers that mt19937 delivers, but the standard leaves to each library
    // how uniform_int_distribution maps them. The text is therefore the same on every run with one
    // library and may differ with another, which is why no exact cut is expected for it.
    std::mt19937 random(20240901);
    std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
    std::string text;
    // The size is tested before a part is added, so the text ends a few bytes above 1,048,576 at
    // most.
    while (text.size() < (1u << 20)) {
        text += parts[pick(random)];
        text += ' ';
    }
    return text;
}

TEST(SplitIntoSentencesTest, BadInputsNeverHangAndEveryCharacterStaysInASentence) {
    // Marks without words must not be lost or cut into pieces: a text of marks alone is one
    // sentence, and marks that open a text go with the words after them, as in "...Bonjour". A
    // closing "»" still belongs to the sentence before it when a space comes between. The inputs
    // of about 1 MiB, one made of dots alone, would show a running time that grows much faster
    // than the text.
    const struct {
        std::string text;
        std::optional<Sentences> sentences; // when the exact cut is of interest
    } cases[] = {
        {"M. Mme. MM. Dr. etc. p. ex. cf. St.", Sentences{"M. Mme. MM. Dr. etc. p. ex. cf. St."}},
        {"....!!!???;;;……", Sentences{"....!!!???;;;……"}},
        {"?! ... ; !", Sentences{"?! ... ; !"}},
        {"Il parle à M.", Sentences{"Il parle à M."}},
        {"M.", Sentences{"M."}},
        {"...Bonjour", Sentences{"...Bonjour"}},
        {"... Bonjour. Au revoir.", Sentences{"... Bonjour.", "Au revoir."}},
        {std::string(200, '!'), Sentences{std::string(200, '!')}},
        {"Oui" + std::string(200, '?') + " Non.", Sentences{"Oui" + std::string(200, '?'), "Non."}},
        {"« Viens ! dit-il. « Encore", Sentences{"« Viens ! dit-il.", "« Encore"}},
        {"»»» ))) Fin.", Sentences{"»»» ))) Fin."}},
        {"Fin. »", Sentences{"Fin. »"}},
        {"\uFEFF", Sentences{"\uFEFF"}},
        {"👩‍👩‍👧.e\u0301", Sentences{"👩‍👩‍👧.", "e\u0301"}},
        {". . . . . .", std::nullopt},
        {"J.-P.-M.-A.", std::nullopt},
        {std::string(1u << 20, '.'), Sentences{std::string(1u << 20, '.')}},
        {large_mixed_text(), std::nullopt},
    };
    for (const auto& c : cases) {
        const Sentences got = split_into_sentences(c.text);
        // Messages show the first 60 bytes only, because two of the inputs are about 1 MiB long.
        EXPECT_TRUE(covers_the_text(c.text, got)) << c.text.substr(0, 60);
        if (c.sentences) {
            EXPECT_EQ(got, *c.sentences) << c.text.substr(0, 60);
        }
        for (const std::string& sentence : got) {
            // Even a sentence made only of marks must leave something to read aloud.
            EXPECT_FALSE(trim_white_space(prepare_spoken_text(sentence)).empty());
        }
    }
    std::string big;
    // 20,000 times 5 bytes give 100,000 bytes in which no comma may end a sentence, so a very long
    // sentence has to come out whole.
    for (int i = 0; i < 20000; ++i) {
        big += "Mot, ";
    }
    EXPECT_EQ(split_into_sentences(big + "fin.").size(), 1u);
}

TEST(SplitIntoSentencesTest, EarlierSentencesDoNotDependOnTheTail) {
    // Text added at the end may add a sentence but must not move the cuts before it: "Un." and
    // "Deux !" stay the same with and without "Trois sans fin".
    const Sentences with_tail = split_into_sentences("Un. Deux ! Trois sans fin");
    const Sentences without = split_into_sentences("Un. Deux !");
    // The size is asserted first because std::equal reads as many elements of with_tail as without
    // has, and back() needs a list that is not empty.
    ASSERT_EQ(with_tail.size(), without.size() + 1);
    EXPECT_TRUE(std::equal(without.begin(), without.end(), with_tail.begin()));
    EXPECT_EQ(with_tail.back(), "Trois sans fin");
}

// The spaces are compared exactly. A mark is replaced by words with a space on either side, and
// the spaces of the sentence are kept, so doubled spaces are expected: "Un; deux" gives "Un", "
// point-virgule " and " deux".
TEST(PrepareSpokenTextTest, ExampleSentences) {
    // The six spaced dots are added when the spoken text does not already end with a period.
    // "dort." ends with "point." and gets none, while a final ";" is read as "point-virgule",
    // without a period, and gets them. A dash is read as "tiret" only at the start and with a
    // space after it, so "—Non." and the dash within a sentence stay as they are.
    const struct {
        std::string sentence;
        std::string spoken;
    } cases[] = {
        {"Le chat dort.", "Le chat dort point. "},
        {"Quelle heure est-il ?", "Quelle heure est-il  point d’interrogation. "},
        {"Attention !", "Attention  point d’exclamation. "},
        {"« Viens ici », dit-elle.",
         " ouvrons les guillemets.  Viens ici  fermons les guillemets.  virgule  dit-elle point. "},
        {"Le livre (rouge) est là;",
         "Le livre  parenthèse ouvrante. rouge parenthèse fermante.  est là point-virgule  . . . . . . "},
        {"Un; deux: trois, quatre.", "Un point-virgule  deux deux-points  trois virgule  quatre point. "},
        {"Titre de la dictée", "Titre de la dictée . . . . . . "},
        {"Premier, second", "Premier virgule  second . . . . . . "},
        {"l’arbre, l'eau", "l’arbre virgule  l'eau . . . . . . "},
        {"Il a dit \"oui\".", "Il a dit  guillemet. oui guillemet.  point. "},
        {"Il est tel.", "Il est tel point. "},
        {"Tom. Item.", "Tom point.  Item point. "},
        // "…" and "..." alike: the pupil writes one or the other.
        {"Il hésita… puis partit.", "Il hésita points de suspension.  puis partit point. "},
        {"Il hésita... puis partit.", "Il hésita points de suspension.  puis partit point. "},
        {"Elle attendait..", "Elle attendait points de suspension. "},
        {"Quoi ?!", "Quoi  point d’interrogation.  point d’exclamation. "},
        // A "." between two digits is the decimal point.
        {"Il mesure 3.5 m.", "Il mesure 3 point 5 m point. "},
        {"Page 3. 5 lignes.", "Page 3 point.  5 lignes point. "},
        // A dash that opens a line of dialogue.
        {"— Bonjour, dit-il.", " tiret.  Bonjour virgule  dit-il point. "},
        {"– Oui !", " tiret.  Oui  point d’exclamation. "},
        {"- Non.", " tiret.  Non point. "},
        {"—Non.", "—Non point. "},
        {"Un sous-marin - ou presque.", "Un sous-marin - ou presque point. "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(prepare_spoken_text(c.sentence), c.spoken) << c.sentence;
    }
}

// An abbreviation takes its full stop with it: "Dr." becomes "docteur" and a space, with no
// "point". When it closes the sentence, as in "Bonjour, M.", no period is left at the end, so the
// six dots follow.
TEST(PrepareSpokenTextTest, AbbreviationsAreReadAsTheirWords) {
    // "Dr", "etc" and "Mme" are recognised in any case, but "M", "Me", "p" and "ex" are stricter.
    // "M" needs its full stop, "Me" is "maître" before "Dupont" but a pronoun in "Me voici.", "P."
    // is not "page", and "ex" without a full stop is the ordinary word. An accented letter, a
    // digit or an underscore just before makes the letters part of a longer word, as in "éM.",
    // "2M." and "_Dr.".
    const struct {
        std::string sentence;
        std::string spoken;
    } cases[] = {
        {"Bonjour, M. Dupont.", "Bonjour virgule  monsieur  Dupont point. "},
        {"Bonjour, M.", "Bonjour virgule  monsieur  . . . . . . "},
        {"MM. Dupont et Durand.", "messieurs  Dupont et Durand point. "},
        {"Mme Durand et le Dr. Martin.", "madame Durand et le docteur  Martin point. "},
        {"Mmes Roux, Mlle Petit, Mlles Blanc.",
         "mesdames Roux virgule  mademoiselle Petit virgule  mesdemoiselles Blanc point. "},
        {"Le Pr Lenoir et Me Dupont.", "Le professeur Lenoir et maître Dupont point. "},
        {"St Louis, Ste Anne, Vve Roux.", "saint Louis virgule  sainte Anne virgule  veuve Roux point. "},
        {"Voir p. 12, cf. l'ex. 3.", "Voir page  12 virgule  confer  l'exemple  3 point. "},
        {"des pommes, des poires, etc.", "des pommes virgule  des poires virgule  et cetera  . . . . . . "},
        {"DR. ETC. mme.", "docteur  et cetera  madame  . . . . . . "},
        // Letters that are also ordinary words, or letters, need their usual form.
        {"Il me parle.", "Il me parle point. "},
        {"Me voici.", "Me voici point. "},
        {"Il mesure 3 m.", "Il mesure 3 m point. "},
        {"La lettre M et le P.", "La lettre M et le P point. "},
        {"J.-P. Martin.", "J point. -P point.  Martin point. "},
        {"Mon ex est là.", "Mon ex est là point. "},
        // Whole words only.
        {"Mmes.", "mesdames  . . . . . . "},
        {"Hm. Adr. Drôle. Stade.", "Hm point.  Adr point.  Drôle point.  Stade point. "},
        {"éM. _Dr. 2M.", "éM point.  _Dr point.  2M point. "},
        {"(M.", " parenthèse ouvrante. monsieur  . . . . . . "},
        {"M.M.", "monsieur monsieur  . . . . . . "},
        {"M", "M . . . . . . "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(prepare_spoken_text(c.sentence), c.spoken) << c.sentence;
    }
}

TEST(PrepareSpokenTextTest, TailIsAddedOnceAndOnlyWithoutFinalPeriod) {
    // White space at both ends, no-break space included, is removed before the six dots are added.
    EXPECT_EQ(prepare_spoken_text("  Bonjour  \u00A0"), "Bonjour . . . . . . ");
    // An empty sentence is accepted and gives the dots alone.
    EXPECT_EQ(prepare_spoken_text(""), " . . . . . . ");
    EXPECT_EQ(prepare_spoken_text("Fin ?"), "Fin  point d’interrogation. ");
    EXPECT_EQ(prepare_spoken_text("\uFEFFLe titre."), "\uFEFFLe titre point. ");
    // The expected text repeats the wording of the constant, so changing END_MESSAGE_TEXT means
    // changing this line as well.
    EXPECT_EQ(prepare_spoken_text(END_MESSAGE_TEXT),
              "La dictée est terminée Relisez votre texte et cliquez sur Correction . . . . . . ");
}

// The expected results are computed on one thread before the others start. From then on text,
// expected and spoken_expected are only read, so they need no lock, and a difference can come only
// from state shared inside the two functions.
TEST(SentenceRulesTest, RunOnSeveralThreadsAtOnce) {
    // The window splits a dictation while workers split files and prepare spoken texts.
    std::string text;
    for (int k = 0; k < 200; ++k) {
        text += "Bonjour, M. Dupont ! « Viens » dit-elle; etc. Texte (rouge)\n";
    }
    const Sentences expected = split_into_sentences(text);
    std::vector<std::string> spoken_expected;
    for (const std::string& s : expected) {
        spoken_expected.push_back(prepare_spoken_text(s));
    }
    // One counter per thread, so no two threads write to the same element. The threads count
    // differences instead of asserting, and the test's own thread checks the counters at the end.
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs. The
        // other variables are captured by reference and outlive the threads, which are joined
        // below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                const Sentences got = split_into_sentences(text);
                failures[static_cast<std::size_t>(t)] += got == expected ? 0 : 1;
                // A wrong number of sentences has already been counted above; the two bounds only
                // keep the comparison inside both lists.
                for (std::size_t k = 0; k < got.size() && k < spoken_expected.size(); ++k) {
                    failures[static_cast<std::size_t>(t)] += prepare_spoken_text(got[k]) == spoken_expected[k] ? 0 : 1;
                }
            }
        });
    }
    // Joining makes the counters written by the threads visible here, so they must not be read
    // earlier. Destroying a thread that is still joinable would end the program.
    for (std::thread& th : threads) {
        th.join();
    }
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

} // namespace
} // namespace velora
