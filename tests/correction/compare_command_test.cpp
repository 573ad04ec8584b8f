/*
 * Runs the compare command on a dictation and a pupil's copy, and checks the JSON it prints:
 * tokens, alignment, errors, points and score. The fixture gives each test a folder and two paths;
 * a test writes its files, starts the program and parses standard output. errors_of reduces the
 * error list to tuples that compare directly, and token_edit_count gives the ceiling for the
 * number of mistakes. The two large tables start one process per row at once, so each row there
 * has files of its own. The remaining cases cover limits of input, marking schemes, damaged
 * dictionaries, accepted spellings and cached sounds.
 */
#include "correction/correction_report.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <set>
#include <tuple>

namespace velora {
namespace {

using namespace std::chrono_literals;

// GoogleTest builds a new fixture for each test, so no file written by one test is there for the
// next.
class CompareCommandTest : public ::testing::Test {
protected:
    // Declared before the two paths because their initialisers use it, and members are built in
    // the order of their declaration.
    test::TempDir dir;
    // The spaces, accents and typographic apostrophe in these names are deliberate: a test that
    // uses the paths also checks that such arguments reach the program whole.
    std::filesystem::path ref = dir / "Dictées CM1" / "L’école fermée.txt";
    std::filesystem::path stu = dir / "Copies" / "Zoé Lefèvre.txt";
};

TEST_F(CompareCommandTest, PrintsTheCorrectionAsOneJsonObject) {
    // The two files differ in their line breaks and outer blanks, and the copy breaks its line
    // after "dors". None of this may show among the tokens or the errors.
    test::write_file(ref, "\r\nLe chat dort sur le tapis.\r\n");
    test::write_file(stu, "\n  Le chat dors\r\nsur le tapis\n\n");
    const test::ProgramRun r = test::run_cli({"compare", ref.string(), stu.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    // Compared as text, so the order of the members and the final line break are checked as well.
    // An alignment step is a tag, a range of the dictation and a range of the copy, each with its
    // end excluded: ["replace",2,3,2,3] sets "dort" against "dors". Two points over seven tokens
    // give 100 x (1 - 2 / 7) = 71.4, printed as 71.
    EXPECT_EQ(r.out, R"({"score":71,"mistakes":2,"total_words":7,)"
                     R"("ref_words":["Le","chat","dort","sur","le","tapis","."],)"
                     R"("stu_words":["Le","chat","dors","sur","le","tapis"],)"
                     R"("diff_ops":[["equal",0,2,0,2],["replace",2,3,2,3],["equal",3,6,3,6],["delete",6,7,6,6]],)"
                     R"("errors":[{"category":"accord","ref":"dort","typed":"dors","points":1},)"
                     R"({"category":"ponctuation","ref":".","typed":"","points":1}],"points":2,"bareme":"standard"})"
                     "\n");
}

TEST_F(CompareCommandTest, ApostrophesAndDecomposedAccentsCostNothing) {
    // The dictation file writes ASCII apostrophes and decomposed accents; the pupil types "'" and
    // precomposed letters: both texts are compared in the same form.
    test::write_file(ref, "L'e\u0301cole est ferme\u0301e.");
    test::write_file(stu, "L'école est fermée.");
    const test::ProgramRun r = test::run_cli({"compare", ref.string(), stu.string(), "--root", dir.path().string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto out = nlohmann::json::parse(r.out);
    EXPECT_EQ(out["score"], 100);
    EXPECT_EQ(out["mistakes"], 0);
    // The tokens are L, the apostrophe, école, est, fermée and the full stop: an apostrophe and a
    // punctuation mark each count as one.
    EXPECT_EQ(out["total_words"], 6);
    EXPECT_EQ(out["ref_words"], out["stu_words"]);
    // Both files hold the ASCII apostrophe, yet the token is U+2019: that is the form both sides
    // are brought to before they are compared.
    EXPECT_EQ(out["ref_words"][1], "\u2019");
    EXPECT_EQ(out["ref_words"][2], "\u00E9cole");
    // Searched in the raw output, because parsing would turn an escaped letter into the same
    // character and hide the difference.
    EXPECT_NE(r.out.find("\u00E9cole"), std::string::npos) << "UTF-8 printed as it is";
}

TEST_F(CompareCommandTest, TheByteOrderMarkOfAStudentsFileIsNotTyping) {
    // Notepad saves the pupil's copy with a byte-order mark; the pupil never typed it.
    test::write_file(ref, "Le chat dort.");
    // The escape \xBF ends at the L only because L is no hexadecimal digit. A copy that began with
    // a letter from A to F would need the literal split in two after the mark.
    test::write_file(stu, "\xEF\xBB\xBFLe chat dort.\r\n");
    const test::ProgramRun r = test::run_cli({"compare", ref.string(), stu.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, R"({"score":100,"mistakes":0,"total_words":4,"ref_words":["Le","chat","dort","."],)"
                     R"("stu_words":["Le","chat","dort","."],"diff_ops":[["equal",0,4,0,4]],)"
                     R"("errors":[],"points":0,"bareme":"standard"})"
                     "\n");
}

// With no token to count, the score is 100 by rule: the usual formula would divide by zero. A copy
// of blanks alone counts as empty, and the lists are printed empty, not left out.
TEST_F(CompareCommandTest, EmptyTextsAreAccepted) {
    test::write_file(ref, "");
    test::write_file(stu, " \n");
    const test::ProgramRun r = test::run_cli({"compare", ref.string(), stu.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, R"({"score":100,"mistakes":0,"total_words":0,"ref_words":[],"stu_words":[],"diff_ops":[],)"
                     R"("errors":[],"points":0,"bareme":"standard"})"
                     "\n");
}

TEST_F(CompareCommandTest, AStudentsTextPastTheLimitIsRefusedWithNoOutput) {
    test::write_file(ref, "Le chat dort sur le tapis.");
    std::string pasted;
    // Stops at the first length above the limit, so the copy passes it by one sentence at most.
    // Its content is ordinary: size alone is the ground for the refusal.
    while (pasted.size() <= MAX_STUDENT_TEXT_BYTES) {
        pasted += "Le chat dors sur le tapis. ";
    }
    test::write_file(stu, pasted);
    const test::ProgramRun r = test::run_cli({"compare", ref.string(), stu.string()});
    EXPECT_EQ(r.code, 1);
    // The refusal is told on standard error alone, so a caller that reads standard output never
    // finds half a result there.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Erreur : " + std::string(STUDENT_TEXT_TOO_LONG) + "\n");
}

TEST_F(CompareCommandTest, UnreadableInputFailsWithNoOutput) {
    test::write_file(ref, "Bonjour.");
    // \xC3 opens a two-byte sequence in UTF-8 and the file ends before the second byte, so the
    // text cannot be decoded.
    test::write_file(stu, "Bonjour \xC3");
    // One input is at fault in each run: the copy is undecodable, then the dictation is missing,
    // then the dictation is undecodable. The other argument is the readable file each time.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"compare", ref.string(), stu.string()},
             {"compare", (dir / "absente.txt").string(), ref.string()},
             {"compare", stu.string(), ref.string()},
         }) {
        const test::ProgramRun r = test::run_cli(args);
        EXPECT_EQ(r.code, 1) << args[1];
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_FALSE(r.err.empty());
    }
    // The message has to name the file at fault, with its accents intact, since two files are
    // given.
    EXPECT_NE(test::run_cli({"compare", ref.string(), stu.string()}).err.find("Zoé Lefèvre.txt"), std::string::npos);
    // A missing argument gives 2, apart from the 1 of an input that cannot be read.
    EXPECT_EQ(test::run_cli({"compare", ref.string()}).code, 2);
}

// One error as the command prints it: category, reference token, typed token.
using Error = std::tuple<std::string, std::string, std::string>;

// Keeps the order of printing, on which the comparisons rely, and leaves the points out; the tests
// that look at weights read them separately. The document must have an "errors" list, which may be
// empty.
std::vector<Error> errors_of(const nlohmann::json& out) {
    std::vector<Error> errors;
    for (const auto& e : out["errors"]) {
        errors.emplace_back(e["category"], e["ref"], e["typed"]);
    }
    return errors;
}

// The token errors of the alignment printed: what the count may never exceed.
int token_edit_count(const nlohmann::json& out) {
    // For the steps equal 0-2, replace 2-3 by 2-3, equal 3-6 and delete 6-7 by 6-6, the sum is 0 +
    // 1 + 0 + max(1, 0) = 2.
    int count = 0;
    for (const auto& op : out["diff_ops"]) {
        const int ref_tokens = op[2].get<int>() - op[1].get<int>();
        const int typed_tokens = op[4].get<int>() - op[3].get<int>();
        // The longer side counts, so three tokens replaced by one weigh 3, and a pure insertion or
        // deletion weighs its own length.
        count += op[0] == "equal" ? 0 : std::max(ref_tokens, typed_tokens);
    }
    return count;
}

TEST_F(CompareCommandTest, RealDictationMistakesGetTheirFrenchCategory) {
    // Errors are listed in the order of the text, as the command prints them. An empty string
    // marks the side where nothing stands: {"omission", "pomme", ""} for a word left out,
    // {"ajout", "", "chantent"} for one too many. A row with an empty list requires the two
    // writings to be taken as equal, with no mistake at all.
    const struct {
        std::string ref;
        std::string typed;
        std::vector<Error> errors;
    } cases[] = {
        {"Le chat dort.", "Le chat dort", {{"ponctuation", ".", ""}}},
        {"Viens ici !", "Viens ici ?", {{"ponctuation", "!", "?"}}},
        {"Il viendra peut-être demain.", "Il viendra peut être demain.", {{"trait-union", "-", ""}}},
        {"Il peut être content.", "Il peut-être content.", {{"trait-union", "", "-"}}},
        // A glued or split group is one error over the whole group, as written on each side.
        {"Il va à l’école.", "Il va à lécole.", {{"segmentation", "l’école", "lécole"}}},
        {"Il est alors parti.", "Il est a lors parti.", {{"segmentation", "alors", "a lors"}}},
        {"Aujourd’hui, il pleut.", "Aujourdhui, il pleut.", {{"segmentation", "Aujourd’hui", "Aujourdhui"}}},
        {"J’ai un chat.", "Jai un chat.", {{"segmentation", "J’ai", "Jai"}}},
        {"C’est l’hiver.", "Cest l’hiver.", {{"segmentation", "C’est", "Cest"}}},
        {"Il y a du vent.", "Ilya du vent.", {{"segmentation", "Il y a", "Ilya"}}},
        {"Tout à coup, il tombe.", "Toutacoup, il tombe.", {{"segmentation", "Tout à coup", "Toutacoup"}}},
        {"Quelquefois il chante.", "Quelque fois il chante.", {{"segmentation", "Quelquefois", "Quelque fois"}}},
        {"Ce n’est rien.", "Ce nest rien.", {{"segmentation", "n’est", "nest"}}},
        {"D’où viens-tu ?", "Doù viens-tu ?", {{"segmentation", "D’où", "Doù"}}},
        // An elided unit is compared whole with what the pupil wrote for it, by letters and sound.
        {"C’est beau.", "S’est beau.", {{"homophone", "C’est", "S’est"}}},
        {"Il s’est levé.", "Il c’est levé.", {{"homophone", "s’est", "c’est"}}},
        {"Il voit ses amis.", "Il voit c’est amis.", {{"homophone", "ses", "c’est"}}},
        {"Viens quand tu veux.", "Viens qu’en tu veux.", {{"homophone", "quand", "qu’en"}}},
        {"Il l’a vu.", "Il la vu.", {{"homophone", "l’a", "la"}}},
        // Only a case or a mark wrong in the elided word: each word keeps its own error.
        {"L’été est chaud.", "l’ete est chaud.", {{"majuscule", "L", "l"}, {"accent", "été", "ete"}}},
        {"Il aime l’école.", "Il aime l’écol.", {{"usage", "école", "écol"}}},
        {"Le train part pour Paris.",
         "le train part pour paris.",
         {{"majuscule", "Le", "le"}, {"majuscule", "Paris", "paris"}}},
        {"Les enfants jouent.", "Les enfant jouent.", {{"accord", "enfants", "enfant"}}},
        {"Ils mangeaient des pommes.", "Ils mangeait des pommes.", {{"accord", "mangeaient", "mangeait"}}},
        {"Elle a chanté.", "Elle a chanter.", {{"accord", "chanté", "chanter"}}},
        {"Ces livres sont à lui.", "Ses livres sont à lui.", {{"homophone", "Ces", "Ses"}}},
        {"Ils sont partis.", "Ils son partis.", {{"homophone", "sont", "son"}}},
        {"Ils ont faim.", "Ils on faim.", {{"homophone", "ont", "on"}}},
        {"Elle a peur.", "Elle à peur.", {{"homophone", "a", "à"}}},
        {"Où est le chat ?", "Ou est le chat ?", {{"homophone", "Où", "Ou"}}},
        {"Un verre d’eau.", "Un vert d’eau.", {{"homophone", "verre", "vert"}}},
        {"Le pain est chaud.", "Le pin est chaud.", {{"homophone", "pain", "pin"}}},
        // Heard as a French ear hears them: é and è, o and ò, length marks make no difference.
        {"Il est tard.", "Il et tard.", {{"homophone", "est", "et"}}},
        {"J’ai vu mes amis.", "J’ai vu mais amis.", {{"homophone", "mes", "mais"}}},
        {"Il a vu le pot.", "Il a vu le peau.", {{"homophone", "pot", "peau"}}},
        // Accent first: the letters are right but for a mark, unless the mark tells two words apart.
        {"Il est sûr de lui.", "Il est sur de lui.", {{"homophone", "sûr", "sur"}}},
        {"Il a dû partir.", "Il a du partir.", {{"homophone", "dû", "du"}}},
        {"Il est là.", "Il est la.", {{"homophone", "là", "la"}}},
        {"La forêt est belle.", "La foret est belle.", {{"accent", "forêt", "foret"}}},
        {"Il mange du maïs.", "Il mange du mais.", {{"accent", "maïs", "mais"}}},
        {"Il habite près du parc.", "Il habite prés du parc.", {{"accent", "près", "prés"}}},
        {"Le pêcheur dort.", "Le pécheur dort.", {{"accent", "pêcheur", "pécheur"}}},
        {"La petite école.", "La petite ecole.", {{"accent", "école", "ecole"}}},
        {"Vive Noël !", "Vive noel !", {{"accent", "Noël", "noel"}}},
        {"Le garçon court.", "Le garcon court.", {{"accent", "garçon", "garcon"}}},
        {"Il mange une pomme rouge.", "Il mange une rouge.", {{"omission", "pomme", ""}}},
        {"Les oiseaux chantent.", "Les oiseaux chantent chantent.", {{"ajout", "", "chantent"}}},
        {"Il prend le bateau.", "Il prend le batto.", {{"usage", "bateau", "batto"}}},
        // Mistakes of our own pupils' copies.
        {"Il faut qu’il vienne.", "Il faut qu’il vient.", {{"accord", "vienne", "vient"}}},
        {"Les feuilles tombent.",
         "Les feuille tombe.",
         {{"accord", "feuilles", "feuille"}, {"accord", "tombent", "tombe"}}},
        {"Mon père va à la pêche.",
         "Mon pere va à la peche.",
         {{"accent", "père", "pere"}, {"accent", "pêche", "peche"}}},
        {"C’est la fête.", "C’est la faite.", {{"homophone", "fête", "faite"}}},
        {"Il y a cent ans.", "Il y a sans ans.", {{"homophone", "cent", "sans"}}},
        {"Quand il pleut, je lis.",
         "Quant il pleut je lis.",
         {{"homophone", "Quand", "Quant"}, {"ponctuation", ",", ""}}},
        {"Ce sont des enfants.", "Se sont des enfants.", {{"homophone", "Ce", "Se"}}},
        {"Elle est très gentille.", "Elle est trés gentille.", {{"accent", "très", "trés"}}},
        {"C’est quelque chose.", "C’est quelquechose.", {{"segmentation", "quelque chose", "quelquechose"}}},
        {"Je suis allée à la plage.", "Je suis allé à la plage.", {{"accord", "allée", "allé"}}},
        {"La maîtresse écrit au tableau.",
         "La maitresse écrit au tablo.",
         {{"accent", "maîtresse", "maitresse"}, {"usage", "tableau", "tablo"}}},
        {"Il était une fois.", "Il étais une fois.", {{"accord", "était", "étais"}}},
        // A pronoun of the other number sounds the same but is an agreement.
        {"Ils jouent.", "Il jouent.", {{"accord", "Ils", "Il"}}},
        {"Elles dansent.", "Elle dansent.", {{"accord", "Elles", "Elle"}}},
        {"Il chante.", "Ils chante.", {{"accord", "Il", "Ils"}}},
        {"Tu as mangé.", "Tu a mangé.", {{"accord", "as", "a"}}},
        {"Elles se sont regardées.",
         "Elles ce sont regardé.",
         {{"homophone", "se", "ce"}, {"accord", "regardées", "regardé"}}},
        {"Le loup et l’agneau.", "Le loup est l’agneau.", {{"homophone", "et", "est"}}},
        // A wrong ending on the right stem makes a non-word, still an agreement.
        {"Les chevaux galopent.", "Les chevals galopent.", {{"accord", "chevaux", "chevals"}}},
        {"Les travaux avancent.", "Les travails avancent.", {{"accord", "travaux", "travails"}}},
        {"Nous chantons.", "Nous chanton.", {{"accord", "chantons", "chanton"}}},
        {"Il chante.", "Il chantes.", {{"accord", "chante", "chantes"}}},
        {"Les animaux dorment.", "Les animals dorment.", {{"accord", "animaux", "animals"}}},
        // A letter left out of the stem is no agreement.
        {"Les enfants jouent.", "Les enfans jouent.", {{"usage", "enfants", "enfans"}}},
        // What a keyboard types for French typography is no fault.
        {"Il dit : « Viens ! »", "Il dit : \"Viens !\"", {}},
        {"« Oui », dit-il. « Non ! »", "\"Oui\", dit-il. \"Non !\"", {}},
        {"Mon cœur bat pour l’Œuvre.", "Mon coeur bat pour l’Oeuvre.", {}},
        {"Le curriculum vitæ.", "Le curriculum vitae.", {}},
        {"— Viens ici !\n— Non.", "- Viens ici !\n-- Non.", {}},
        {"— Viens, dit-il.\n– Non.", "-- Viens, dit-il.\n- Non.", {}},
        {"Il hésita… puis partit.", "Il hésita... puis partit.", {}},
        {"Il hésita... puis partit.", "Il hésita… puis partit.", {}},
        // Only where a line of dialogue opens is a lone "-" a dash: elsewhere it is still a hyphen.
        {"Il viendra peut-être.", "Il viendra peut - être.", {}},
        {"Il dit : « Viens ! »", "Il dit : \"Viens !", {{"ponctuation", "»", ""}}},
    };
    // One process per copy, all at once.
    std::vector<std::unique_ptr<test::ChildProcess>> runs;
    // Every row has its own numbered pair of files. The fixture's ref and stu cannot serve here:
    // the next row would overwrite them while an earlier process may still be reading.
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const std::filesystem::path r = dir / ("dictée " + std::to_string(k) + ".txt");
        const std::filesystem::path s = dir / ("copie " + std::to_string(k) + ".txt");
        test::write_file(r, cases[k].ref);
        test::write_file(s, cases[k].typed);
        // Held by pointer, so the vector can grow without moving a process object that is already
        // running.
        runs.push_back(std::make_unique<test::ChildProcess>(
            test::cli_program(), std::vector<std::string>{"compare", r.string(), s.string()}));
    }
    // Waiting starts only once all the processes have been launched; a wait inside the first loop
    // would run them one after the other. The 20 seconds are allowed for each wait, and a failed
    // row ends the test with that program's own error output.
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].ref + " | " + cases[k].typed);
        ASSERT_EQ(runs[k]->wait(20s), 0) << runs[k]->stderr_text();
        const auto out = nlohmann::json::parse(runs[k]->stdout_text());
        EXPECT_EQ(errors_of(out), cases[k].errors);
        // The count must agree with the list: a group such as "Toutacoup" for "Tout à coup" adds
        // one to both.
        EXPECT_EQ(out["mistakes"], cases[k].errors.size());
        // Grouping tokens may lower the count but never raise it: "Toutacoup" replaces three
        // tokens, so the ceiling is 3 where the command counts 1.
        EXPECT_LE(out["mistakes"].get<int>(), token_edit_count(out));
    }
}

// One error with its weight under the demi-fautes scheme.
using WeighedError = std::tuple<std::string, std::string, std::string, double>;

// Words are read as their sentence has them: after a determiner a noun or an adjective, after a
// subject pronoun a verb, after that verb neither a verb nor a participle. A pupil's word that
// cannot be read so is no form of the dictation's word, nor a homophone of it.
TEST_F(CompareCommandTest, WordsAreReadAsTheirSentenceHasThem) {
    // The last number is the weight under demi-fautes: in this table 0.5 for accents and capitals,
    // 1 for the other categories. Rows are best read against each other. After "le", "tapit" can
    // only be a verb, so it is a plain spelling error; after "est", "partit" for "parti" remains
    // an agreement. A change to how a word's place is read should be checked against both kinds.
    const struct {
        std::string ref;
        std::string typed;
        std::vector<WeighedError> errors;
    } cases[] = {
        // Only a verb's form: "tapit" (tapir), "souri" (sourire), "nui" (nuire), "ri" (rire),
        // "bombons" (bomber), "parque" (parquer) where the sentence has a noun.
        {"Le chat dort sur le tapis.", "Le chat dort sur le tapit.", {{"usage", "tapis", "tapit", 1}}},
        {"La souris court.", "La souri court.", {{"usage", "souris", "souri", 1}}},
        {"Il fait nuit.", "Il fait nui.", {{"usage", "nuit", "nui", 1}}},
        {"Il mange des bonbons.", "Il mange des bombons.", {{"usage", "bonbons", "bombons", 1}}},
        {"Le riz cuit.", "Le ri cuit.", {{"usage", "riz", "ri", 1}}},
        {"Nous allons au parc.", "Nous allons au parque.", {{"usage", "parc", "parque", 1}}},
        {"Elle ferme la porte.", "Elle ferme la portent.", {{"usage", "porte", "portent", 1}}},
        {"Le marché est ouvert.", "Le marcher est ouvert.", {{"usage", "marché", "marcher", 1}}},
        // Accent first: the letters are right but for a mark.
        {"Il va au marché.", "Il va au marche.", {{"accent", "marché", "marche", 0.5}}},
        // Hunspell's French knows "li", a Chinese measure of length: a noun after "son", heard as "lit".
        {"Il dort dans son lit.", "Il dort dans son li.", {{"homophone", "lit", "li", 1}}},
        // Readings the sentence allows still make agreements and homophones.
        {"Je marche vite.", "Je marchais vite.", {{"accord", "marche", "marchais", 1}}},
        {"La porte claque.", "La portes claque.", {{"accord", "porte", "portes", 1}}},
        {"Il est parti.", "Il est partit.", {{"accord", "parti", "partit", 1}}},
        {"Elle semble fatiguée.", "Elle semble fatigués.", {{"accord", "fatiguée", "fatigués", 1}}},
        {"Il lit un livre.", "Il lie un livre.", {{"homophone", "lit", "lie", 1}}},
        {"Il a mal au cou.", "Il a mal au coup.", {{"homophone", "cou", "coup", 1}}},
        {"Un cygne blanc.", "Un signe blanc.", {{"homophone", "cygne", "signe", 1}}},
        {"C’est la fête.", "C’est la faite.", {{"homophone", "fête", "faite", 1}}},
        // A grammatical word out of place is still heard.
        {"Ils sont partis.", "Ils son partis.", {{"homophone", "sont", "son", 1}}},
        {"Il sent le pain.", "Il sans le pain.", {{"homophone", "sent", "sans", 1}}},
        // Between a subject and its verb, "le" and "la" are pronouns: the verb's forms still agree.
        {"Je le regarde.", "Je le regardes.", {{"accord", "regarde", "regardes", 1}}},
        {"Il la voit.", "Il la voient.", {{"accord", "voit", "voient", 1}}},
        // Weighed as the scheme has them, whatever the place.
        {"Le chat dort sur le Tapis.", "Le chat dort sur le tapis.", {{"majuscule", "Tapis", "tapis", 0.5}}},
        {"La forêt est belle.", "La foret est belle.", {{"accent", "forêt", "foret", 0.5}}},
    };
    // Same scheme as the table before: all the processes start first, each on its own two files,
    // and the waits follow in the same order.
    std::vector<std::unique_ptr<test::ChildProcess>> runs;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const std::filesystem::path r = dir / ("phrase " + std::to_string(k) + ".txt");
        const std::filesystem::path s = dir / ("copie " + std::to_string(k) + ".txt");
        test::write_file(r, cases[k].ref);
        test::write_file(s, cases[k].typed);
        runs.push_back(std::make_unique<test::ChildProcess>(
            test::cli_program(),
            std::vector<std::string>{"compare", r.string(), s.string(), "--bareme", "demi-fautes"}));
    }
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].ref + " | " + cases[k].typed);
        ASSERT_EQ(runs[k]->wait(20s), 0) << runs[k]->stderr_text();
        const auto out = nlohmann::json::parse(runs[k]->stdout_text());
        std::vector<WeighedError> errors;
        for (const auto& e : out["errors"]) {
            // A weight printed as 1 is read as an integer and becomes a double in the tuple. Both
            // 0.5 and 1 are exact in binary, so the plain equality below is reliable.
            errors.emplace_back(e["category"], e["ref"], e["typed"], e["points"]);
        }
        EXPECT_EQ(errors, cases[k].errors);
        EXPECT_EQ(out["mistakes"], cases[k].errors.size());
        EXPECT_LE(out["mistakes"].get<int>(), token_edit_count(out));
    }
}

TEST_F(CompareCommandTest, AForgottenApostropheIsOneFaultInTheCountAndTheScore) {
    test::write_file(ref, "J’ai un chat.");
    test::write_file(stu, "Jai un chat.");
    // The error is a segmentation, which weighs a whole point in both schemes, so the same figures
    // are expected from the two runs.
    for (const std::string marking_scheme : {"standard", "demi-fautes"}) {
        SCOPED_TRACE(marking_scheme);
        const test::ProgramRun r = test::run_cli({"compare", ref.string(), stu.string(), "--bareme", marking_scheme});
        ASSERT_EQ(r.code, 0) << r.err;
        const auto out = nlohmann::json::parse(r.out);
        EXPECT_EQ(out["total_words"], 6);
        EXPECT_EQ(token_edit_count(out), 3); // "J", "’" and "ai" against "Jai"
        EXPECT_EQ(out["mistakes"], 1);
        EXPECT_EQ(out["points"], 1);
        // The score follows the single point, not the three token edits, which would have given
        // 100 x (1 - 3 / 6) = 50.
        EXPECT_EQ(out["score"], 83); // 100 x (1 - 1 / 6)
    }
}

TEST_F(CompareCommandTest, DemiFautesWeighHalfAnErrorForAccentsCapitalsPunctuationAndHyphens) {
    // One sentence gathers all four categories that weigh half, and a homophone, "ces" for "ses",
    // that does not. The tokens are the nine words, counting "peut" and "être" apart, with the
    // hyphen and the full stop.
    test::write_file(ref, "Le garçon viendra peut-être demain avec ses amis.");
    test::write_file(stu, "le garcon viendra peut être demain avec ces amis");
    const test::ProgramRun standard = test::run_cli({"compare", ref.string(), stu.string()});
    const test::ProgramRun demi = test::run_cli({"compare", ref.string(), stu.string(), "--bareme", "demi-fautes"});
    ASSERT_EQ(standard.code, 0) << standard.err;
    ASSERT_EQ(demi.code, 0) << demi.err;
    const auto s = nlohmann::json::parse(standard.out);
    const auto d = nlohmann::json::parse(demi.out);
    // majuscule, accent, trait-union, homophone, ponctuation: 5 errors of 11 tokens.
    EXPECT_EQ(s["bareme"], "standard");
    EXPECT_EQ(s["points"], 5);
    // 100 x (1 - 5 / 11) is 54.5 and a little more: the score is rounded to the nearest whole
    // number, since cutting it off would give 54.
    EXPECT_EQ(s["score"], 55);
    EXPECT_EQ(d["bareme"], "demi-fautes");
    EXPECT_EQ(d["mistakes"], 5);
    EXPECT_EQ(d["points"], 3); // four halves and one whole
    EXPECT_EQ(d["score"], 73); // 100 x (1 - 3 / 11)
    std::vector<double> points;
    for (const auto& e : d["errors"]) {
        points.push_back(e["points"]);
    }
    // The weights come in the order of the sentence: capital, accent, hyphen, homophone, full
    // stop.
    EXPECT_EQ(points, (std::vector<double>{0.5, 0.5, 0.5, 1, 0.5}));
    // Looked for in the raw text because nlohmann::json sorts the members of a parsed object: only
    // here does the order of category, ref, typed and points show.
    EXPECT_NE(demi.out.find(R"("errors":[{"category":"majuscule","ref":"Le","typed":"le","points":0.5},)"),
              std::string::npos);

    // An unknown scheme is refused as a mistake of the command line; the comparison must not fall
    // back on another scheme and print a result.
    const test::ProgramRun wrong = test::run_cli({"compare", ref.string(), stu.string(), "--bareme", "sévère"});
    EXPECT_EQ(wrong.code, 2);
    EXPECT_TRUE(wrong.out.empty());
}

TEST_F(CompareCommandTest, ARefrainCountsTheMistakesNotTheVersesOutOfStep) {
    // One sentence eight times, a word left out near the start and five words misspelt.
    const std::filesystem::path fixtures = std::filesystem::path(VELORA_FIXTURES_DIR) / "correction";
    // After the word left out, the rest of the copy is one token behind the dictation. As the
    // verses are all alike, an alignment could pair words with those of a neighbouring verse and
    // report whole runs of false errors; the exact list below rules that out.
    const test::ProgramRun r =
        test::run_cli({"compare", (fixtures / "refrain_eight_verses.txt").string(),
                       (fixtures / "refrain_copy_one_word_left_out_five_misspelt.txt").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto out = nlohmann::json::parse(r.out);
    // Eight verses of 15 tokens. Six mistakes then cost 100 x 6 / 120 = 5 points of the score,
    // which leaves 95.
    EXPECT_EQ(out["total_words"], 120);
    EXPECT_EQ(out["mistakes"], 6);
    EXPECT_EQ(out["score"], 95);
    EXPECT_EQ(errors_of(out), (std::vector<Error>{{"omission", "forêt", ""},
                                                  {"usage", "lointaine", "lointène"},
                                                  {"usage", "entend", "entent"},
                                                  {"usage", "coucou", "coucoux"},
                                                  {"usage", "chêne", "chaine"},
                                                  {"usage", "haut", "hau"}}));
}

// Every error has one of the ids, and there are as many as the count.
void expect_all_categorised(const nlohmann::json& out) {
    static const std::set<std::string> ids = {"ponctuation", "trait-union", "segmentation", "majuscule", "accord",
                                              "homophone",   "accent",      "omission",     "ajout",     "usage"};
    // A failed ASSERT leaves this helper only, not the test that called it: the failure is
    // recorded and the caller goes on. That form of ASSERT also requires the helper to return
    // void.
    ASSERT_EQ(out["errors"].size(), out["mistakes"].get<std::size_t>());
    for (const auto& e : out["errors"]) {
        // The dumped error in the message shows which word carries an unknown category.
        EXPECT_EQ(ids.count(e["category"]), 1u) << e.dump();
    }
}

TEST_F(CompareCommandTest, OddCopiesAreCorrectedAndEveryErrorCategorised) {
    // The longest copy the correction takes, against as long a dictation.
    const std::string sentence = "Le petit chat, qui dormait près du feu, s’éveilla soudain et bâilla. ";
    std::string long_ref;
    // The length is tested before a sentence is added, so the text comes as near the limit as
    // whole sentences allow and never passes it.
    while (long_ref.size() + sentence.size() <= MAX_STUDENT_TEXT_BYTES) {
        long_ref += sentence;
    }
    std::string long_copy = long_ref;
    int changes = 0;
    // One pair of changes every 5000 bytes, far more than the length of a sentence, so no two
    // pairs touch. Stopping 1000 bytes before the end leaves several whole sentences ahead, so
    // both searches below find their text; a failed search would make replace throw.
    for (std::size_t at = 1000; at + 1000 < long_copy.size(); at += 5000) {
        // Seven bytes for seven: this change moves nothing that follows it.
        long_copy.replace(long_copy.find("dormait", at), 7, "dormais");
        // Drops the comma and shortens the copy by one byte, so the copy stays within the limit
        // that the dictation already respects. The loop condition reads the size again at each
        // turn.
        long_copy.replace(long_copy.find(", qui", at), 5, " qui");
        // One agreement and one missing comma are added in each turn, two errors that stay
        // separate in the count.
        changes += 2;
    }
    // The first four rows have no exact list of errors: what they ask is that the program ends
    // normally and gives each error a known category, even for text without letters, joined emoji
    // or another alphabet.
    const struct {
        std::string name;
        std::string ref;
        std::string typed;
    } cases[] = {
        {"no letters", "!!! ... ???", "?? ..."},
        {"emoji", "Bonjour 😀, mon ami !", "Bonjour 👩‍👧‍👦 mon ami 🎉🎉 !"},
        {"another language", "Le chat dort sur le tapis. Il rêve de souris.",
         "The cat is sleeping on the mat. He dreams of mice and cheese."},
        {"letters of other scripts", "Le chat dort.", "Кошка спит. 猫が寝ている。"},
        {"the longest copy", long_ref, long_copy},
    };
    // The rows run one after the other, so they can share the fixture's two files, which are
    // written again each time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_file(ref, c.ref);
        test::write_file(stu, c.typed);
        const test::ProgramRun r = test::run_cli({"compare", ref.string(), stu.string()});
        ASSERT_EQ(r.code, 0) << r.err;
        const auto out = nlohmann::json::parse(r.out);
        expect_all_categorised(out);
        if (c.name == "the longest copy") {
            // Guards the test itself: with 17 tokens to a sentence, more than 14000 means over 820
            // sentences, so a much lower limit would be noticed here.
            EXPECT_GT(out["total_words"].get<int>(), 14000);
            // An exact count on a text this long shows that the alignment does not drift between
            // the places that were changed.
            EXPECT_EQ(out["mistakes"], changes);
        }
    }
}

TEST_F(CompareCommandTest, AMissingOrDamagedDictionaryLeavesTheLetterBasedCategories) {
    // One sentence for both halves of the test: some of its errors keep their category without a
    // dictionary, and others can only be told apart with one.
    test::write_file(ref, "Noël, les enfants sont à l’école.");
    test::write_file(stu, "noel les enfant son a lécole.");
    std::string noise;
    for (int k = 0; k < 200000; ++k) {
        // The noise is the same in each run. The multiplier is odd, so any 256 bytes in a row hold
        // every byte value once, zero and line breaks included. The largest product, 199999 x
        // 7919, is about 1.58 thousand million and still fits a 32-bit int.
        noise += static_cast<char>((k * 7919 + 13) % 256);
    }
    const std::filesystem::path damaged = dir / "damaged";
    test::write_file(damaged / "noise.aff", noise.substr(0, 4000));
    test::write_file(damaged / "noise.dic", noise);
    // Real files cut at a fixed number of bytes, which may fall inside a line or a rule. The test
    // therefore needs the French Hunspell dictionary installed at this path.
    test::write_file(damaged / "truncated.aff", test::read_file("/usr/share/hunspell/fr_FR.aff").substr(0, 3000));
    test::write_file(damaged / "truncated.dic", test::read_file("/usr/share/hunspell/fr_FR.dic").substr(0, 300000));
    // The affix file ends on an SFX line without its fields, so the ZZ flag used in the word list
    // has no rule behind it.
    test::write_file(damaged / "huge_count.aff", "SET UTF-8\nFLAG long\nSFX\n");
    // The first line of a .dic file announces the number of words. Here it claims 999999999 and
    // one follows, so the announced figure cannot be relied on to reserve memory.
    test::write_file(damaged / "huge_count.dic", "999999999\nmaison/ZZ\n");
    // A sound word list, but with no .aff file of the same name beside it.
    test::write_file(damaged / "without_affixes.dic", "2\nmaison\nécole\n");
    // "à" for "a" needs no dictionary: the accent tells two short words apart.
    const std::vector<Error> letter_based = {
        {"accent", "Noël", "noel"}, {"ponctuation", ",", ""}, {"usage", "enfants", "enfant"},
        {"usage", "sont", "son"},   {"homophone", "à", "a"},  {"segmentation", "l’école", "lécole"},
    };
    // The cases are a path that does not exist, four damaged pairs and, last, a folder in place of
    // a file. All six must give the same list, so a half-read dictionary may not influence even
    // one category.
    for (const std::filesystem::path& dictionary :
         {dir / "absent.dic", damaged / "noise.dic", damaged / "truncated.dic", damaged / "huge_count.dic",
          damaged / "without_affixes.dic", damaged}) {
        SCOPED_TRACE(dictionary.string());
        const test::ProgramRun r =
            test::run_cli({"compare", ref.string(), stu.string(), "--dictionary", dictionary.string()});
        // A dictionary that cannot be used does not make the command fail: the copy is still
        // corrected, with fewer distinctions.
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(errors_of(nlohmann::json::parse(r.out)), letter_based);
    }
    // With the dictionary, the same copy has its agreements and homophones.
    const test::ProgramRun full = test::run_cli({"compare", ref.string(), stu.string()});
    ASSERT_EQ(full.code, 0) << full.err;
    const std::vector<Error> errors = errors_of(nlohmann::json::parse(full.out));
    // Checked with ASSERT because the lines below index into the list, which would be out of
    // bounds if it were shorter.
    ASSERT_EQ(errors.size(), letter_based.size());
    // Without the dictionary "enfant" and "son" were both plain spelling errors. Reading them as
    // an agreement and a homophone is what it adds, while "à" keeps the category it had.
    EXPECT_EQ(errors[2], (Error{"accord", "enfants", "enfant"}));
    EXPECT_EQ(errors[3], (Error{"homophone", "sont", "son"}));
    EXPECT_EQ(errors[4], (Error{"homophone", "à", "a"}));
}

// Dictations that accept several spellings of a word: any of them counts right and the
// correction takes the one the pupil wrote; the first is the one read, and the others still fail
// as before.
TEST_F(CompareCommandTest, AcceptedSpellingsCountRightAsTheStudentWroteThem) {
    // A group in braces lists the spellings, separated by bars, and a doubled brace stands for the
    // character itself. ref_words shows which spelling was kept: the pupil's own when it is
    // accepted, the first one when the word is wrong or left out, as in "cle" or "La tourne.".
    // Spellings may differ in their number of tokens: "au-revoir" makes three where "au revoir"
    // makes two.
    const struct {
        const char* name;
        std::string ref;
        std::string typed;
        std::vector<std::string> ref_words; // as the correction took the dictation
        std::vector<Error> errors;
    } cases[] = {
        {"première graphie", "La {clé|clef} tourne.", "La clé tourne.", {"La", "clé", "tourne", "."}, {}},
        {"seconde graphie", "La {clé|clef} tourne.", "La clef tourne.", {"La", "clef", "tourne", "."}, {}},
        {"troisième graphie", "Un {cuissot|cuisseau|cuissaut}.", "Un cuissaut.", {"Un", "cuissaut", "."}, {}},
        {"aucune graphie",
         "La {clé|clef} tourne.",
         "La cle tourne.",
         {"La", "clé", "tourne", "."},
         {{"accent", "clé", "cle"}}},
        {"graphie de plusieurs mots",
         "Il dit {au revoir|au-revoir}.",
         "Il dit au-revoir.",
         {"Il", "dit", "au", "-", "revoir", "."},
         {}},
        {"graphie en un mot", "Le {week-end|weekend} finit.", "Le weekend finit.", {"Le", "weekend", "finit", "."}, {}},
        {"deux groupes",
         "{Événement|Évènement} et {clé|clef}.",
         "Évènement et clé.",
         {"Évènement", "et", "clé", "."},
         {}},
        {"mot oublié", "La {clé|clef} tourne.", "La tourne.", {"La", "clé", "tourne", "."}, {{"omission", "clé", ""}}},
        {"accolade doublée", "Un {{ seul.", "Un { seul.", {"Un", "{", "seul", "."}, {}},
        // A capital on another accepted spelling is a capital fault, as on any word.
        {"la majuscule compte",
         "La {clé|clef} tourne.",
         "La Clef tourne.",
         {"La", "clef", "tourne", "."},
         {{"majuscule", "clef", "Clef"}}},
        {"majuscule sur la première graphie",
         "La {clé|clef} tourne.",
         "La Clé tourne.",
         {"La", "clé", "tourne", "."},
         {{"majuscule", "clé", "Clé"}}},
        {"majuscule oubliée",
         "{Clé|Clef} en main.",
         "clef en main.",
         {"Clef", "en", "main", "."},
         {{"majuscule", "Clef", "clef"}}},
    };
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].name);
        test::write_file(ref, cases[k].ref);
        test::write_file(stu, cases[k].typed);
        const test::ProgramRun r = test::run_cli({"compare", ref.string(), stu.string()});
        ASSERT_EQ(r.code, 0) << r.err;
        const auto out = nlohmann::json::parse(r.out);
        // The tokens are checked as well as the errors: an empty error list alone would not show
        // which spelling the correction took, nor that the braces and bars are gone from the text.
        EXPECT_EQ(out["ref_words"], cases[k].ref_words);
        EXPECT_EQ(errors_of(out), cases[k].errors);
        EXPECT_EQ(out["mistakes"], cases[k].errors.size());
    }
}

// The sounds of words already heard are read from the cache folder before espeak-ng is asked;
// lines a killed process cut short, or not UTF-8, are passed over.
TEST_F(CompareCommandTest, SoundsKeptInTheCacheFolderAnswerFirst) {
    const std::filesystem::path root = dir / "racine";
    // "table" is given the sound of "pomme" on purpose, a falsehood that can only come from this
    // file. The lines after it are each unusable in their own way: a broken UTF-8 byte, no tab, no
    // word before the tab, no sound after it. They must be skipped without losing the two good
    // lines.
    test::write_file(root / "VL_CacheAudio" / "sounds-fr.txt",
                     "pomme\tpˈɔm\ntable\tpˈɔm\n\xC3\tx\nsans tabulation\n\tvide\nchat\t");
    test::write_file(ref, "Il mange une pomme.");
    test::write_file(stu, "Il mange une table.");
    // Here --root comes before the name of the command, where an earlier test puts it after the
    // files: both places are accepted.
    const test::ProgramRun r = test::run_cli({"--root", root.string(), "compare", ref.string(), stu.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    // The two words share neither letters nor sound, so the homophone proves that the cached line
    // was used.
    EXPECT_EQ(errors_of(nlohmann::json::parse(r.out)), (std::vector<Error>{{"homophone", "pomme", "table"}}));
    // Without that file the two words are told apart.
    const test::ProgramRun fresh =
        test::run_cli({"--root", (dir / "autre").string(), "compare", ref.string(), stu.string()});
    // The other root has no such file, so the sounds are worked out afresh and the same pair falls
    // back to a spelling error.
    ASSERT_EQ(fresh.code, 0) << fresh.err;
    EXPECT_EQ(errors_of(nlohmann::json::parse(fresh.out)), (std::vector<Error>{{"usage", "pomme", "table"}}));
}

} // namespace
} // namespace velora
