#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velora::test {

// A child process started from a test, with extra environment variables; its stdout and stderr
// go to files so a test can read them. Killed (SIGKILL) at destruction if still running.
class ChildProcess {
public:
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int pid() const { return pid_; }
    void signal(int sig) const;
    // The exit code once the process ended within the time-out; -signal when killed by one.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    bool running();
    std::string stdout_text() const;
    std::string stderr_text() const;

private:
    int pid_ = -1;
    std::optional<int> exit_code_;
    std::filesystem::path out_path_;
    std::filesystem::path err_path_;
};

// Runs a program to its end (killed after the time-out, code -999) and returns what it printed.
struct ProgramRun {
    int code = -999;
    std::string out;
    std::string err;
};
ProgramRun run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env = {},
                       std::chrono::milliseconds timeout = std::chrono::seconds(60));

// The velora-cli of this build.
std::filesystem::path cli_program();

// velora-cli run to its end with these arguments, as run_program does.
ProgramRun run_cli(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
                   std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Polls until pred holds or the time-out passes.
bool eventually(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The environment every GUI child gets: offscreen platform, dummy audio, boxes as stderr lines.
std::map<std::string, std::string> headless_gui_env();

} // namespace velora::test
