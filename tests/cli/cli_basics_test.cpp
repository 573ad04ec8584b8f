/*
 * Runs the command-line program as a child process and checks what a script sees of it: exit
 * codes, French texts, and which stream they go to. Code 0 means success, 1 a command that refused
 * or failed, 2 a wrong call. Tests that need a data root prepare it directly, through the settings
 * functions, the lock or plain files, then run the program. Where a command changes stored
 * settings, they are read back the same way afterwards.
 */
#include "base/single_instance_lock.h"
#include "store/database.h"
#include "store/settings_store.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace velora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(CliBasicsTest, VersionHelpAndUsageErrors) {
    const test::ProgramRun version = test::run_cli({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_NE(version.out.find("velora-cli 2.0"), std::string::npos);

    const test::ProgramRun help = test::run_cli({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--root"), std::string::npos);
    EXPECT_NE(help.out.find("--config"), std::string::npos);

    EXPECT_EQ(test::run_cli({"no-such-command"}).code, 2);
    EXPECT_EQ(test::run_cli({"--no-such-option"}).code, 2);
}

// Qt GUI is the slowest library to load and only the PDF report draws with it: a correction from a
// script must not pay for it. The loader names every library it opens (LD_DEBUG=files).
TEST(CliBasicsTest, OnlyTheReportLoadsQt) {
    const test::TempDir dir;
    std::ofstream(dir / "dictée.txt") << "Le chat dort sur le tapis.";
    std::ofstream(dir / "copie.txt") << "Le chat dors sur le tapi.";
    // The loader writes its trace to standard error, mixed with the program's own messages, so
    // both checks below search err.
    const test::ProgramRun compare = test::run_cli(
        {"--root", (dir / "racine").string(), "compare", (dir / "dictée.txt").string(), (dir / "copie.txt").string()},
        {{"LD_DEBUG", "files"}});
    // The copy holds two mistakes, "dors" and "tapi", and the exit code is still 0: a faulty copy
    // is a result, not a failure.
    ASSERT_EQ(compare.code, 0) << compare.err;
    // Without this check the next one would also pass when the loader traced nothing at all.
    EXPECT_NE(compare.err.find("velora-cli-commands.so"), std::string::npos) << "the loader said nothing";
    EXPECT_EQ(compare.err.find("libQt6"), std::string::npos);
}

// The parser's own errors, each kind of CLI11 error in French, with the usage exit code.
TEST(CliBasicsTest, ArgumentErrorsAreFrench) {
    // message is the start of standard error, not all of it. The first case also fixes the line
    // that points to the help of its command, and the one with four file names stops before the
    // list, where only the plural form matters.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"compare"}, "Erreur : REF_FILE est obligatoire\nPour l'aide : velora-cli compare --help\n"},
        {{"--no-such-option"}, "Erreur : L'argument suivant n'était pas attendu : --no-such-option\n"},
        {{"no-such-command"}, "Erreur : L'argument suivant n'était pas attendu : no-such-command\n"},
        {{"compare", "a", "b", "c", "d"}, "Erreur : Les arguments suivants n'étaient pas attendus : "},
        {{"compare", "--bareme", "x", "a", "b"}, "Erreur : --bareme : « x » n'est pas parmi {standard,demi-fautes}\n"},
        {{"compare", "a", "b", "--root"}, "Erreur : --root : valeur DIR manquante\n"},
        {{"dictate", "CM1", "Le loup", "--repetitions", "9"},
         "Erreur : --repetitions : la valeur 9 n'est pas entre 1 et 4\n"},
        {{"compare", "a", "--bareme"}, "Erreur : --bareme : valeur TEXTE:{standard,demi-fautes} manquante\n"},
        {{"dictate", "CM1", "Le loup", "--listen=peut-être"}, "Erreur : Valeur illisible pour --listen : peut-être\n"},
    };
    for (const auto& c : cases) {
        const test::ProgramRun r = test::run_cli(c.args);
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.starts_with(c.message)) << r.err;
        // Errors leave standard output empty, so a script reading results there never takes an
        // error for one.
        EXPECT_EQ(r.out, "");
    }
}

TEST(CliBasicsTest, HelpIsFrench) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"compare", "--help"}}) {
        const test::ProgramRun help = test::run_cli(args);
        SCOPED_TRACE(args.front());
        EXPECT_EQ(help.code, 0);
        // The word has to begin a line, either the first one or a later one. A match in the middle
        // of a sentence does not count.
        EXPECT_TRUE(help.out.find("Utilisation : velora-cli") == 0 ||
                    help.out.find("\nUtilisation : velora-cli") != std::string::npos)
            << help.out;
        EXPECT_NE(help.out.find("\nOptions :\n"), std::string::npos) << help.out;
        // The spaces are part of the comparison, so another column width in the help breaks this
        // check as well as another wording.
        EXPECT_NE(help.out.find("-h,--help                   Affiche cette aide et quitte"), std::string::npos);
        // Words of the parser's built-in English help. "TEXT " and "TEXT:" carry their last
        // character so that the French "TEXTE" does not match them.
        for (const char* english :
             {"Usage", "Subcommands", "Positionals", "Print this", "REQUIRED", "TEXT ", "TEXT:", "Display"}) {
            EXPECT_EQ(help.out.find(english), std::string::npos) << english << " in\n" << help.out;
        }
    }
    const std::string top = test::run_cli({"--help"}).out;
    // Checked on the general help only, since the loop above covers what both pages share.
    EXPECT_NE(top.find("\nSous-commandes :\n"), std::string::npos) << top;
    EXPECT_NE(top.find("Affiche la version du programme et quitte"), std::string::npos);
    const std::string compare = test::run_cli({"compare", "--help"}).out;
    EXPECT_NE(compare.find("\nArguments :\n  REF_FILE TEXTE OBLIGATOIRE"), std::string::npos) << compare;
}

TEST(CliBasicsTest, ResetTeacherPasswordForgetsTheStoredHashWithOptionsAfterTheCommand) {
    test::TempDir root;
    test::TempDir conf;
    const fs::path config = test::write_test_config(conf.path());
    const fs::path db = root / "Velora_Q.db";
    init_db(db);
    set_setting(db, "teacher_password_hash", hash_password("secret"));
    set_setting(db, "teacher_password_argon2id", "$argon2id$v=19$m=65536,t=2,p=1$c2VsIGRlIG1lcg$aGFjaMOp");
    // A setting that has nothing to do with the password, there to show that the reset leaves the
    // others alone. It is stored as a number and comes back as the text "5".
    set_setting(db, "pause", 5);

    const test::ProgramRun r =
        test::run_cli({"reset-teacher-password", "--root", root.path().string(), "--config", config.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    // No value at all is expected, which is different from an empty one. Both password entries
    // have to be gone.
    EXPECT_EQ(get_setting(db, "teacher_password_hash"), std::nullopt);
    EXPECT_EQ(get_setting(db, "teacher_password_argon2id"), std::nullopt);
    EXPECT_EQ(get_setting(db, "pause"), "5");
}

TEST(CliBasicsTest, CommandsThatWriteIntoTheRootRefuseWhileTheWindowHoldsTheLock) {
    test::TempDir root;
    test::TempDir conf;
    const fs::path config = test::write_test_config(conf.path());
    // The test process holds the lock in the window's place, and the commands run as other
    // processes that find it taken.
    LockAcquisition held = acquire_instance_lock(root / "VLrun.lock");
    ASSERT_EQ(held.outcome, LockAcquisition::Outcome::acquired);
    // The dictation really exists, so dictate cannot fail for lack of its text before the lock
    // matters.
    test::write_file(root / "VL_Dictées" / "CE1" / "Le chat.txt", "Le chat dort.");
    const std::vector<std::vector<std::string>> commands = {
        {"pregen"}, {"update"}, {"dictate", "CE1", "Le chat"}, {"reset-teacher-password"}};
    // Copied on purpose: the common options are appended to each command below, while the table
    // stays const.
    for (std::vector<std::string> args : commands) {
        SCOPED_TRACE(args[0]);
        args.insert(args.end(), {"--root", root.path().string(), "--config", config.string()});
        const test::ProgramRun r = test::run_cli(args);
        EXPECT_EQ(r.code, 1);
        // Code 1 alone could come from another failure; the text ties the refusal to the lock.
        EXPECT_NE(r.err.find("déjà en cours d'exécution"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(fs::exists(root / "VLrun.lock")); // the window's lock stays
    held.lock.release();
}

TEST(CliBasicsTest, InvalidConfigurationFailsWithAMessage) {
    test::TempDir root;
    // The options stand before the command here and after it in the reset test, so both places
    // have to work. The call itself is well formed, hence code 1 for the missing file and not 2.
    const test::ProgramRun r = test::run_cli(
        {"--root", root.path().string(), "--config", (root / "missing.toml").string(), "reset-teacher-password"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("configuration"), std::string::npos) << r.err;
}

} // namespace
} // namespace velora
