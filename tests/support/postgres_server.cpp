/*
 * Runs a throw-away PostgreSQL server as a child process for tests, and a TCP listener that never
 * answers. Construction makes a cluster with initdb and a random administrator password, then
 * starts the server on a free loopback port and waits until it answers. Databases, roles and SQL
 * go through libpq connections that last for one call. The process id ties the methods together:
 * start() sets it, stop() and kill_hard() reset it to -1, and a stopped server can be started
 * again on the same port and data.
 */
#include "support/postgres_server.h"

#include <libpq-fe.h>

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <netinet/in.h>
#include <optional>
#include <pwd.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velora::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path PG_BIN = "/usr/lib/postgresql/15/bin";

// The account the server runs under: "postgres" when we are root (the server refuses root).
struct ServerAccount {
    bool switch_user = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// For a caller that is not root the default account comes back, which means no change of user and
// no chown.
ServerAccount server_account() {
    ServerAccount account;
    if (::geteuid() != 0) {
        return account;
    }
    const passwd* pw = ::getpwnam("postgres");
    if (pw == nullptr) {
        throw std::runtime_error("PostgresServer: running as root, but there is no \"postgres\" user to run the "
                                 "server as (scripts/install-deps installs the postgresql package that makes it)");
    }
    account.switch_user = true;
    account.uid = pw->pw_uid;
    account.gid = pw->pw_gid;
    return account;
}

// What root creates must be handed over, or initdb and the server could not use it after the
// change of user.
void give_to(const fs::path& path, const ServerAccount& account) {
    if (account.switch_user && ::chown(path.c_str(), account.uid, account.gid) != 0) {
        throw std::runtime_error("PostgresServer: chown " + path.string() + " failed");
    }
}

std::string random_hex(std::size_t length) {
    std::random_device rd;
    std::string out;
    const char* digits = "0123456789abcdef";
    while (out.size() < length) {
        out += digits[rd() % 16];
    }
    return out;
}

// Port 0 lets the kernel choose. The socket is closed before returning, so the port is free at
// that moment but not reserved.
int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::runtime_error("PostgresServer: no free port");
    }
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Starts `argv` under the server's account with stdout and stderr appended to `log`. With
// `die_with_parent`, the kernel kills it when the calling thread ends, so a crashed test program
// leaves no server behind.
pid_t spawn(const std::vector<std::string>& argv, const fs::path& log, const fs::path& work_dir,
            const ServerAccount& account, bool die_with_parent) {
    // Built before the fork, because allocating memory in the child is not async-signal-safe.
    // execv needs writable strings and a null pointer at the end.
    std::vector<std::string> store = argv;
    std::vector<char*> args;
    for (std::string& a : store) {
        args.push_back(a.data());
    }
    args.push_back(nullptr);
    // O_CLOEXEC closes this descriptor at exec; the copies dup2 makes on 1 and 2 stay open for the
    // new program.
    const int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log_fd < 0) {
        throw std::runtime_error("PostgresServer: cannot open " + log.string());
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(log_fd);
        throw std::runtime_error("PostgresServer: fork failed");
    }
    // The child's exit code tells which step failed: 126 the change of user, 125 the parent
    // already gone, 124 the working directory, 127 the exec.
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        if (account.switch_user) {
            // Groups go first and the user last: after setuid the process may no longer change its
            // groups.
            if (::setgroups(1, &account.gid) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0) {
                ::_exit(126);
            }
        }
        // Comes after the change of user, which clears this setting. A parent that died before the
        // prctl call would trigger no signal, so the child also compares its parent with the id
        // taken before the fork.
        if (die_with_parent) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) {
                ::_exit(125);
            }
        }
        if (::chdir(work_dir.c_str()) != 0) {
            ::_exit(124);
        }
        const int null_fd = ::open("/dev/null", O_RDONLY);
        ::dup2(null_fd, 0);
        ::dup2(log_fd, 1);
        ::dup2(log_fd, 2);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(log_fd);
    return pid;
}

// The exit status once `pid` ended within the time-out.
std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD)) {
            // A child ended by a signal gives -1, which no normal exit status can be; an empty
            // result means it is still running.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(2ms);
    }
}

// Processes whose parent is `parent`, read from /proc.
std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid …; comm may hold spaces and parentheses.
        const auto close = line.rfind(')');
        // A process may end between the listing and the read; its line is then empty and it is
        // skipped.
        if (close == std::string::npos) {
            continue;
        }
        // For "42 (a) b) S 7" the text after the last parenthesis is " S 7", so the state is S and
        // the parent 7.
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent) {
            out.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return out;
}

// Gone, or a zombie nobody reaps yet (it holds no resource of the server any more).
bool process_gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return true;
    }
    const auto close = line.rfind(')');
    // The state letter stands two places after the last parenthesis, past one space.
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Keeps the characters a URI leaves unreserved and writes every other byte as two hex digits: '@'
// (0x40) becomes "%40". The unsigned type keeps bytes above 127 from turning negative in isalnum
// and the shift.
std::string percent_encode(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            const char* digits = "0123456789ABCDEF";
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Doubles single quotes, so O'Neil becomes 'O''Neil'. Backslashes stay as they are, which fits the
// server's default, standard_conforming_strings on.
std::string sql_literal(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    return out + "'";
}

} // namespace

PostgresServer::PostgresServer() {
    for (const char* tool : {"initdb", "postgres"}) {
        if (!fs::exists(PG_BIN / tool)) {
            throw std::runtime_error("PostgresServer: " + (PG_BIN / tool).string() +
                                     " is missing; scripts/install-deps installs Debian's postgresql package");
        }
    }
    const ServerAccount account = server_account();
    cluster_dir_ = dir_ / "pg";
    data_dir_ = cluster_dir_ / "data";
    log_path_ = dir_ / "server.log";
    fs::create_directory(cluster_dir_);
    fs::permissions(cluster_dir_, fs::perms::owner_all);
    give_to(cluster_dir_, account);
    // The temporary folder itself must let the server's account through.
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);

    admin_password_ = random_hex(24);
    // The password reaches initdb through a file, not its command line, where other users could
    // see it. The file goes as soon as initdb has ended or timed out.
    const fs::path pw_file = cluster_dir_ / "admin.pw";
    write_file(pw_file, admin_password_ + "\n");
    give_to(pw_file, account);

    const pid_t initdb =
        spawn({(PG_BIN / "initdb").string(), "-D", data_dir_.string(), "-U", ADMIN_USER, "--pwfile=" + pw_file.string(),
               "--auth-host=scram-sha-256", "--auth-local=scram-sha-256", "-E", "UTF8", "--locale=C", "--no-sync",
               "--no-instructions"},
              log_path_, cluster_dir_, account, false);
    const std::optional<int> code = wait_exit(initdb, 120s);
    fs::remove(pw_file);
    // An empty optional also differs from 0, so this covers both a failed initdb and one still
    // running after 120 s, which is killed and reaped first.
    if (code != 0) {
        if (!code) {
            ::kill(initdb, SIGKILL);
            wait_exit(initdb, 5s);
        }
        throw std::runtime_error("PostgresServer: initdb failed:\n" + log_text());
    }
    // Another program may take the port between our probe and the server's bind: try others.
    for (int attempt = 0;; ++attempt) {
        port_ = free_port();
        try {
            start();
            return;
        } catch (const std::runtime_error&) {
            // Five tries at most, and a new port only helps when binding failed; other errors go
            // straight to the caller. By then the failed server has ended, so start() can run
            // again.
            if (attempt == 4 || log_text().find("could not bind") == std::string::npos) {
                throw;
            }
        }
    }
}

// An exception must not leave a destructor, so any failure of the orderly stop falls back to
// killing.
PostgresServer::~PostgresServer() {
    try {
        stop();
    } catch (...) {
        kill_hard();
    }
}

void PostgresServer::start() {
    if (running()) {
        return;
    }
    // The last argument ties the server to the thread that calls start(): if a short-lived thread
    // restarts it, the server dies with that thread.
    pid_ = spawn({(PG_BIN / "postgres").string(), "-D", data_dir_.string(), "-p", std::to_string(port_), "-k",
                  cluster_dir_.string(), "-c", "listen_addresses=127.0.0.1", "-c", "unix_socket_permissions=0700",
                  // Throw-away data: no waiting for the disk. Commits still reach the system's cache
                  // before they are acknowledged, so a killed server keeps them (not so with
                  // synchronous_commit=off).
                  "-c", "fsync=off", "-c", "full_page_writes=off", "-c", "shared_buffers=16MB", "-c",
                  "max_connections=60"},
                 log_path_, cluster_dir_, server_account(), true);
    wait_until_ready();
}

void PostgresServer::wait_until_ready() {
    const std::string conninfo = "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=postgres connect_timeout=2";
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // Looking for an early exit first reports a failed start at once, with its log, instead of
        // after 60 s. waitpid has then reaped the process, so pid_ must be cleared before the
        // number can be used again by another one.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("PostgresServer: the server ended at start:\n" + log_text());
        }
        // Ready once it answers and the answer is ours: the pid file names our process.
        if (PQping(conninfo.c_str()) == PQPING_OK) {
            std::ifstream pid_file(data_dir_ / "postmaster.pid");
            long pid = 0;
            if (pid_file >> pid && pid == pid_) {
                return;
            }
        }
        std::this_thread::sleep_for(5ms);
    }
    kill_hard();
    throw std::runtime_error("PostgresServer: the server did not start within 60 s:\n" + log_text());
}

// SIGINT asks PostgreSQL for a fast shutdown, which disconnects clients; SIGTERM would wait for
// them to leave. A server still there after 60 s is killed.
void PostgresServer::stop() {
    if (!running()) {
        return;
    }
    ::kill(pid_, SIGCONT); // a paused server would never see the shutdown
    ::kill(pid_, SIGINT);
    if (!wait_exit(pid_, 60s)) {
        kill_hard();
        return;
    }
    pid_ = -1;
}

void PostgresServer::kill_hard() {
    if (!running()) {
        return;
    }
    // Listed before the kill, because orphans get a new parent and could no longer be found
    // through pid_.
    const std::vector<pid_t> children = children_of(pid_);
    ::kill(pid_, SIGKILL);
    for (pid_t child : children) {
        ::kill(child, SIGKILL);
    }
    wait_exit(pid_, 10s);
    pid_ = -1;
    // A restart finds the shared memory free only once every old process is gone.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // These are the server's children, not ours, so waitpid cannot wait for them and /proc is
    // polled instead. All of them share the one 10 s deadline.
    for (pid_t child : children) {
        while (!process_gone(child) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(2ms);
        }
    }
}

// Only the main process is stopped. Sessions already open have processes of their own and go on,
// while new connections get no answer until resume().
void PostgresServer::pause() {
    if (running()) {
        ::kill(pid_, SIGSTOP);
    }
}

void PostgresServer::resume() {
    if (running()) {
        ::kill(pid_, SIGCONT);
    }
}

std::string PostgresServer::create_database() {
    // Counting up gives t1, t2 and so on: unique within this server and valid in SQL without
    // quotes.
    const std::string name = "t" + std::to_string(++databases_made_);
    exec("postgres", "CREATE DATABASE " + name);
    return name;
}

// The double quotes keep the case of the role name, which must not contain one itself. The
// password may hold quotes, since sql_literal doubles them.
void PostgresServer::create_role(const std::string& name, const std::string& password) {
    exec("postgres", "CREATE ROLE \"" + name + "\" LOGIN PASSWORD " + sql_literal(password));
}

void PostgresServer::exec(const std::string& database, const std::string& sql) const {
    exec_as(ADMIN_USER, admin_password_, database, sql);
}

void PostgresServer::exec_as(const std::string& user, const std::string& password, const std::string& database,
                             const std::string& sql) const {
    const std::string conninfo = uri(database, user, password) + "?connect_timeout=10";
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(conninfo.c_str()), &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        throw std::runtime_error("PostgresServer: cannot connect: " + std::string(PQerrorMessage(conn.get())));
    }
    // Drops notices, which libpq would otherwise print on stderr.
    PQsetNoticeProcessor(
        conn.get(), [](void*, const char*) {}, nullptr);
    // Several statements in one string run as a single transaction unless they contain their own
    // BEGIN or COMMIT, so an error undoes them together. Rows from a query are accepted and thrown
    // away.
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn.get(), sql.c_str()), &PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throw std::runtime_error("PostgresServer: " + sql + ": " + PQerrorMessage(conn.get()));
    }
}

// User and password are encoded, so "a@b" becomes "a%40b" and cannot end the user part early.
// `database` goes in as given. An empty password leaves out the colon, and libpq then looks
// elsewhere, for instance in a password file.
std::string PostgresServer::uri(const std::string& database, const std::string& user,
                                const std::string& password) const {
    std::string out = "postgresql://" + percent_encode(user);
    if (!password.empty()) {
        out += ":" + percent_encode(password);
    }
    return out + "@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

fs::path PostgresServer::write_pass_file(const fs::path& file, const std::string& user,
                                         const std::string& password) const {
    // A colon separates the fields of a password file and a backslash escapes, so both get a
    // backslash in front: "a:b" becomes "a\:b".
    auto escaped = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == ':' || c == '\\') {
                out += '\\';
            }
            out += c;
        }
        return out;
    };
    write_file(file, "# test server\n127.0.0.1:" + std::to_string(port_) + ":*:" + escaped(user) + ":" +
                         escaped(password) + "\n");
    // libpq ignores a password file that group or others can access.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    return file;
}

std::string PostgresServer::log_text() const {
    return read_file(log_path_);
}

// Created by the first call and stopped at program exit. The thread that makes this first call
// must live as long as the server is needed.
PostgresServer& shared_postgres_server() {
    static PostgresServer server;
    return server;
}

// The port stays 0 in the address, so the kernel picks one and getsockname reads it back. Nothing
// calls accept, so a client connects but receives no byte.
SilentTcpServer::SilentTcpServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The kernel completes connections up to the backlog without our accepting them.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 64) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        throw std::runtime_error("SilentTcpServer: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(addr.sin_port);
}

SilentTcpServer::~SilentTcpServer() {
    release();
}

// Can be called early and more than once: -1 marks the socket as closed, so the destructor does
// not close it again.
void SilentTcpServer::release() {
    if (fd_ >= 0) {
        ::close(fd_); // the kernel resets the connections still in the queue
        fd_ = -1;
    }
}

} // namespace velora::test
