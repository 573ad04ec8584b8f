// The pupil's typing survives the real window being killed: typed into velora-zivov on an X
// server of the test's own (Xvfb, keys from xdotool), killed with SIGKILL, started again.
#include "store/drafts_store.h"
#include "store/results_store.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>

namespace velora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ChildProcess;
using test::eventually;

const fs::path WINDOW = fs::path(VELORA_BIN_DIR) / "velora-zivov";
// An ASCII name: xdotool types an accented letter by remapping a key for a moment, and a window
// busy enough to read that key after the mapping is back gets another letter.
const DraftKey HUGO{"CM1", "Le chat", "Hugo"};

bool installed(const char* program) {
    return fs::exists(fs::path("/usr/bin") / program);
}

class DraftProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!installed("Xvfb") || !installed("xdotool")) {
            GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps installs them)";
        }
        // -displayfd: the server picks a free display and writes its number when it is ready.
        xserver = std::make_unique<ChildProcess>(
            "/usr/bin/Xvfb",
            std::vector<std::string>{"-displayfd", "1", "-screen", "0", "1280x900x24", "-nolisten", "tcp"});
        ASSERT_TRUE(eventually([&] { return xserver->stdout_text().find('\n') != std::string::npos; }, 20s))
            << xserver->stderr_text();
        display = ":" + xserver->stdout_text().substr(0, xserver->stdout_text().find('\n'));
        test::write_file(root / "VL_Dictées" / "CM1" / "Le chat.txt", "Le chat dort.");
    }

    std::unique_ptr<ChildProcess> start_window() {
        std::map<std::string, std::string> env = test::headless_gui_env();
        env["QT_QPA_PLATFORM"] = "xcb";
        env["DISPLAY"] = display;
        auto window = std::make_unique<ChildProcess>(
            WINDOW, std::vector<std::string>{"--root", root.path().string(), "--config", config.string()}, env);
        // Mapped, then given the keyboard (no window manager runs to do it).
        const test::ProgramRun found = xdotool({"search", "--sync", "--onlyvisible", "--name", "Velora Zivov"});
        EXPECT_EQ(found.code, 0) << found.err << window->stderr_text();
        window_id = found.out.substr(0, found.out.find('\n'));
        EXPECT_EQ(xdotool({"windowfocus", "--sync", window_id}).code, 0);
        return window;
    }

    test::ProgramRun xdotool(std::vector<std::string> args) {
        return test::run_program("/usr/bin/xdotool", args, {{"DISPLAY", display}}, 20s);
    }
    // Keys as the pupil types them; the window gets each one.
    void type(const std::string& text) { ASSERT_EQ(xdotool({"type", "--delay", "30", text}).code, 0); }
    void key(const std::string& keys) { ASSERT_EQ(xdotool({"key", keys}).code, 0); }

    std::optional<Draft> draft() const { return find_draft(root / "Velora_Q.db", HUGO); }

    test::TempDir root;
    test::TempDir config_dir;
    fs::path config = test::write_test_config(config_dir.path());
    std::unique_ptr<ChildProcess> xserver;
    std::string display;
    std::string window_id;
};

TEST_F(DraftProcessTest, TypingKilledWithSigkillComesBackAndIsGoneOnceCorrected) {
    auto first = start_window();
    // The focus waits in the first name, and Entrée moves it to the text area.
    type("Hugo");
    key("Return");
    type("Le chat do");
    ASSERT_TRUE(eventually([&] { return draft() && draft()->text == "Le chat do"; }, 30s)) << first->stderr_text();
    first->signal(SIGKILL);
    ASSERT_EQ(first->wait(10s), -SIGKILL);

    auto second = start_window();
    type("Hugo"); // the same class, dictation and first name: the typing comes back
    key("Return");
    type("rt.");
    key("ctrl+Return");
    // The typing before the kill and after the restart, corrected and stored as one.
    ASSERT_TRUE(eventually([&] { return query_results(root / "Velora_Q.db").size() == 1; }, 30s))
        << second->stderr_text();
    const ResultRow row = query_results(root / "Velora_Q.db").front();
    EXPECT_EQ(row.student, "Hugo");
    EXPECT_EQ(row.student_text, "Le chat dort.");
    EXPECT_EQ(row.score, 100);
    EXPECT_TRUE(eventually([&] { return !draft(); }, 30s)) << "a stored correction deletes its draft";
}

} // namespace
} // namespace velora
