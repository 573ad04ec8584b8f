/*
 * Runs the command-line program's sentences command on text files and checks the exit code, the
 * JSON on standard output and the message on standard error. Except for the sample dictations,
 * which are read from VELORA_FIXTURES_DIR, the tests write their input into a temporary directory
 * first. Where JSON is parsed, the exit code is asserted before it: a failed run leaves standard
 * output empty, and parsing an empty string throws. The whole way from file bytes to JSON is
 * exercised here, so a failure can come from reading, cutting, speaking or printing.
 */
#include "base/paths.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace velora {
namespace {

using namespace std::chrono_literals;

// The path is part of the test: it holds spaces, accents, a typographic apostrophe and a degree
// sign, and its parent folder does not exist before write_file runs.
TEST(SentencesCommandTest, PrintsEachSentenceWithItsSpokenText) {
    test::TempDir dir;
    const std::filesystem::path file = dir / "Classe de CE2" / "Dictée d’été n°1.txt";
    // The file opens with the UTF-8 byte order mark EF BB BF and mixes CRLF with a lone CR, so its
    // three lines must give three sentences. The mark is kept as U+FEFF in both fields of the
    // first one. A hex escape swallows every hex digit that follows it; here the L of "Le" stops
    // it.
    test::write_file(file, "\xEF\xBB\xBFLe chat dort.\r\nBonjour, M. Dupont.\rTexte sans fin\r\n");
    const test::ProgramRun r = test::run_cli({"sentences", file.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto expected = nlohmann::json::parse(R"([
        {"sentence": "\ufeffLe chat dort.", "spoken": "\ufeffLe chat dort point. "},
        {"sentence": "Bonjour, M. Dupont.", "spoken": "Bonjour virgule  monsieur  Dupont point. "},
        {"sentence": "Texte sans fin", "spoken": "Texte sans fin . . . . . . "}
    ])");
    // Comparing parsed values ignores key order, spacing and escaping, so the checks below search
    // the raw output for those.
    EXPECT_EQ(nlohmann::json::parse(r.out), expected);
    // UTF-8 as it is, not escaped; keys in the documented order.
    EXPECT_NE(r.out.find("\"sentence\":\"Bonjour, M. Dupont.\",\"spoken\":"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\\u"), std::string::npos) << r.out;
    EXPECT_TRUE(r.err.empty()) << r.err;
}

// One dictation and its expected result. The name is also the stem of the file, so it must be
// valid as a file name. The text stays empty when the file is already on disk.
struct SentencesCase {
    std::string name;
    std::string text;
    std::vector<std::string> sentences;
    std::vector<std::string> spoken; // empty: not looked at
};

// The sentences of a dictation as French classrooms write them, and what the pupil hears.
TEST(SentencesCommandTest, FrenchDictationsAreCutWhereTheirSentencesEnd) {
    // The "etc." case shows how both fields are decided: before "et" the sentence goes on, before
    // the capital of "Fin" it ends. In the spoken text the full stop belongs to the abbreviation,
    // so "Des fruits, etc." gets no "point." and closes with the six spaced dots that follow a
    // sentence without a spoken final mark.
    const SentencesCase cases[] = {
        {"abréviation",
         "Bonjour, M. Dupont. Comment allez-vous ?",
         {"Bonjour, M. Dupont.", "Comment allez-vous ?"},
         {"Bonjour virgule  monsieur  Dupont point. ", "Comment allez-vous  point d’interrogation. "}},
        {"points de suspension",
         "Il hésita... puis partit.",
         {"Il hésita... puis partit."},
         {"Il hésita points de suspension.  puis partit point. "}},
        {"guillemets", "Il dit : « Viens ! » Puis il partit.", {"Il dit : « Viens ! »", "Puis il partit."}, {}},
        {"nombre", "Il mesure 3.5 m.", {"Il mesure 3.5 m."}, {"Il mesure 3 point 5 m point. "}},
        {"point-virgule", "Un; deux: trois, quatre.", {"Un;", "deux: trois, quatre."}, {}},
        {"incise", "« Viens ! » dit-elle. Il vint.", {"« Viens ! » dit-elle.", "Il vint."}, {}},
        {"initiales", "J. K. Rowling écrit. J.-P. Martin lit.", {"J. K. Rowling écrit.", "J.-P. Martin lit."}, {}},
        {"et cetera",
         "Des pommes, des poires, etc. et des noix. Des fruits, etc. Fin",
         {"Des pommes, des poires, etc. et des noix.", "Des fruits, etc.", "Fin"},
         {"Des pommes virgule  des poires virgule  et cetera  et des noix point. ",
          "Des fruits virgule  et cetera  . . . . . . ", "Fin . . . . . . "}},
        {"titres",
         "Mme Durand parle au Dr. Roux et à Me Blanc. Mlles Petit écoutent.",
         {"Mme Durand parle au Dr. Roux et à Me Blanc.", "Mlles Petit écoutent."},
         {"madame Durand parle au docteur  Roux et à maître Blanc point. ", "mesdemoiselles Petit écoutent point. "}},
        {"références",
         "Lis p. 12, cf. l'ex. 3. Puis écris.",
         {"Lis p. 12, cf. l'ex. 3.", "Puis écris."},
         {"Lis page  12 virgule  confer  l'exemple  3 point. ", "Puis écris point. "}},
        {"dialogue",
         "— Où vas-tu ? demanda-t-il.\n— Au marché !",
         {"— Où vas-tu ? demanda-t-il.", "— Au marché !"},
         {" tiret.  Où vas-tu  point d’interrogation.  demanda-t-il point. ",
          " tiret.  Au marché  point d’exclamation. "}},
        {"marques répétées", "Quoi ?! Tu pars… Reviens !!!", {"Quoi ?!", "Tu pars…", "Reviens !!!"}, {}},
        {"parenthèse", "Il (le chat !) dort. Fin.", {"Il (le chat !) dort.", "Fin."}, {}},
        {"séparateur de ligne", "Première ligne\u2028Seconde ligne.", {"Première ligne", "Seconde ligne."}, {}},
    };
    test::TempDir dir;
    for (const SentencesCase& c : cases) {
        const std::filesystem::path file = dir / (c.name + ".txt");
        test::write_file(file, c.text);
        const test::ProgramRun r = test::run_cli({"sentences", file.string()});
        // ASSERT ends the whole test at the first failed run, while the EXPECT checks further down
        // let the other cases go on.
        ASSERT_EQ(r.code, 0) << c.name << ": " << r.err;
        const nlohmann::json out = nlohmann::json::parse(r.out);
        std::vector<std::string> sentences, spoken;
        for (const auto& item : out) {
            // at() throws when a key is missing, so both fields must be there even for a case that
            // does not compare its spoken text.
            sentences.push_back(item.at("sentence").get<std::string>());
            spoken.push_back(item.at("spoken").get<std::string>());
        }
        EXPECT_EQ(sentences, c.sentences) << c.name;
        if (!c.spoken.empty()) {
            EXPECT_EQ(spoken, c.spoken) << c.name;
        }
    }
}

// Three dictations of the sample catalogue, as they are on disk.
TEST(SentencesCommandTest, SampleDictationsAreCutAsTheyAreRead) {
    // The sentences are compared in full, so a change to one of these fixture files must be
    // repeated here. Spoken texts are given for the first sentence at most. In the verse, each
    // line is a sentence of its own even when it ends with a comma.
    const SentencesCase cases[] = {
        {"La chèvre de M. Seguin",
         {},
         {"M. Seguin n’avait jamais eu de bonheur avec ses chèvres.",
          "Il les perdait toutes de la même façon : un beau matin, elles cassaient leur corde, s’en allaient dans la "
          "montagne, et là-haut le loup les mangeait.",
          "Ni les caresses de leur maître, ni la peur du loup, rien ne les retenait."},
         {"monsieur  Seguin n’avait jamais eu de bonheur avec ses chèvres point. "}},
        {"Le Corbeau et le Renard",
         {},
         {"Maître Corbeau, sur un arbre perché,", "Tenait en son bec un fromage.",
          "Maître Renard, par l’odeur alléché,", "Lui tint à peu près ce langage :",
          "« Hé ! bonjour, Monsieur du Corbeau.", "Que vous êtes joli ! que vous me semblez beau ! »"},
         {}},
        {"La maîtresse",
         {},
         {"Mme Durand entra dans la classe.", "« Bonjour les enfants ! » dit-elle en souriant.",
          "Elle posa son vieux cartable (un cadeau de son grand-père) sur le bureau…",
          "Puis elle écrivit la date au tableau : jeudi 3 octobre."},
         {"madame Durand entra dans la classe point. "}},
    };
    for (const SentencesCase& c : cases) {
        // The names are UTF-8 with accented letters, hence path_from_utf8 for the last part of the
        // path.
        const std::filesystem::path file =
            std::filesystem::path(VELORA_FIXTURES_DIR) / "dictation" / path_from_utf8(c.name + ".txt");
        const test::ProgramRun r = test::run_cli({"sentences", file.string()});
        ASSERT_EQ(r.code, 0) << c.name << ": " << r.err;
        const nlohmann::json out = nlohmann::json::parse(r.out);
        std::vector<std::string> sentences;
        for (const auto& item : out) {
            sentences.push_back(item.at("sentence").get<std::string>());
        }
        EXPECT_EQ(sentences, c.sentences) << c.name;
        // Only as many spoken texts as the case lists are compared, and the second bound keeps a
        // list that came out too short from being read past its end.
        for (std::size_t k = 0; k < c.spoken.size() && k < out.size(); ++k) {
            EXPECT_EQ(out[k].at("spoken").get<std::string>(), c.spoken[k]) << c.name;
        }
        // Nothing is spoken as a lone mark any more ("M  . . . . . .").
        for (const auto& item : out) {
            // size() counts bytes: "M." has 2 and "…" has 3, so either one standing alone as a
            // sentence fails.
            EXPECT_GT(item.at("sentence").get<std::string>().size(), 3u) << c.name;
        }
    }
}

// An input without sentences is a success and not an error: the output is an empty JSON array with
// its newline. The --root option is given before the command name.
TEST(SentencesCommandTest, EmptyFileGivesAnEmptyList) {
    test::TempDir dir;
    // The file is not empty in bytes; it holds a space, a line feed and a no-break space, which
    // all count as white space.
    test::write_file(dir / "vide.txt", " \n\u00A0");
    const test::ProgramRun r = test::run_cli({"--root", dir.path().string(), "sentences", (dir / "vide.txt").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "[]\n");
}

TEST(SentencesCommandTest, UnreadableFilesFailWithAFrenchMessageAndNoOutput) {
    test::TempDir dir;
    // E2 announces a three-byte UTF-8 sequence, but the "t" after it is no continuation byte. The
    // five bytes of "Le ch" take offsets 0 to 4, so the message has to name position 5, counted
    // from zero.
    test::write_file(dir / "ancien encodage.txt", "Le ch\xE2teau.");
    const struct {
        std::string file;
        std::string message_part;
    } cases[] = {
        {(dir / "ancien encodage.txt").string(), "position 5"},
        {(dir / "absente.txt").string(), "introuvable"},
        {dir.path().string(), "dossier"},
    };
    for (const auto& c : cases) {
        const test::ProgramRun r = test::run_cli({"sentences", c.file});
        EXPECT_EQ(r.code, 1) << c.file;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find(c.message_part), std::string::npos) << r.err;
    }
    // A missing file argument is an error of usage and exits with 2, unlike the 1 of a file that
    // cannot be read.
    EXPECT_EQ(test::run_cli({"sentences"}).code, 2);
}

// The reading hears the first of the accepted spellings only: the spoken text and the cut
// never see the braces, nor a full stop inside a group.
TEST(SentencesCommandTest, AcceptedSpellingsAreReadAsTheirFirst) {
    test::TempDir dir;
    // A doubled brace stands for one literal brace and opens no group, so "Écris {{ ici." is read
    // with a single "{". In the second case the group is resolved before the abbreviation rules
    // apply: "M. Seguin" is chosen, not cut, and then spoken as "monsieur".
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> sentences;
        std::vector<std::string> spoken;
    } cases[] = {
        {"deux graphies",
         "La {clé|clef} tourne. Il entre.",
         {"La clé tourne.", "Il entre."},
         {"La clé tourne point. ", "Il entre point. "}},
        {"point dans une graphie",
         "Il voit {M. Seguin|Monsieur Seguin} arriver.",
         {"Il voit M. Seguin arriver."},
         {"Il voit monsieur  Seguin arriver point. "}},
        {"accolade doublée", "Écris {{ ici.", {"Écris { ici."}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same file is written again for each case, so write_file has to replace the earlier
        // content.
        test::write_file(dir / "dictée.txt", c.text);
        const test::ProgramRun r = test::run_cli({"sentences", (dir / "dictée.txt").string()});
        ASSERT_EQ(r.code, 0) << r.err;
        const auto out = nlohmann::json::parse(r.out);
        std::vector<std::string> sentences;
        std::vector<std::string> spoken;
        for (const auto& s : out) {
            sentences.push_back(s["sentence"]);
            spoken.push_back(s["spoken"]);
        }
        EXPECT_EQ(sentences, c.sentences);
        if (!c.spoken.empty()) {
            EXPECT_EQ(spoken, c.spoken);
        }
    }
}

} // namespace
} // namespace velora
