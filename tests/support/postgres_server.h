#pragma once

#include "support/temp_dir.h"

#include <filesystem>
#include <memory>
#include <string>

namespace velora::test {

// A real PostgreSQL 15 server for one test program: a throw-away cluster made with initdb in a
// temporary folder, listening on a free port of 127.0.0.1 only (its socket in that folder too),
// with scram-sha-256 password authentication for every connection. Run as the "postgres" user
// when the tests run as root (the server refuses root), as the current user otherwise. Stopped,
// and its folder removed, at destruction; the server also dies with the thread that started it.
class PostgresServer {
public:
    static constexpr const char* ADMIN_USER = "velora_admin"; // the cluster's superuser

    // Makes the cluster and starts it. Throws std::runtime_error (with the server's log) when
    // the PostgreSQL binaries are missing or the server does not start.
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Starts on the same data folder and port; waits until it accepts connections.
    void start();
    // Fast shutdown: clients are disconnected, every commit is kept.
    void stop();
    // SIGKILL to the server and every process of it, as in a power cut of the server alone.
    void kill_hard();
    void restart() {
        stop();
        start();
    }
    // The server's host stops answering (SIGSTOP to the server): new connections are still
    // accepted by the system, then nothing comes back, until resume().
    void pause();
    void resume();
    bool running() const { return pid_ > 0; }

    int port() const { return port_; }
    const std::string& admin_password() const { return admin_password_; }

    // A new, empty database owned by ADMIN_USER; its name is unique in this cluster.
    std::string create_database();
    // A login role with that password.
    void create_role(const std::string& name, const std::string& password);
    // Runs SQL (several statements allowed) as ADMIN_USER in `database`; throws with the
    // server's message.
    void exec(const std::string& database, const std::string& sql) const;
    // The same as another role.
    void exec_as(const std::string& user, const std::string& password, const std::string& database,
                 const std::string& sql) const;

    // postgresql://USER[:PASSWORD]@127.0.0.1:PORT/DATABASE (no password part when it is empty).
    std::string uri(const std::string& database, const std::string& user = ADMIN_USER,
                    const std::string& password = "") const;
    // A libpq pass file (mode 0600) that gives `password` to `user` on this server.
    std::filesystem::path write_pass_file(const std::filesystem::path& file, const std::string& user,
                                          const std::string& password) const;

    std::string log_text() const;

private:
    void wait_until_ready();

    TempDir dir_;
    std::filesystem::path cluster_dir_; // owned by the server's user
    std::filesystem::path data_dir_;
    std::filesystem::path log_path_;
    std::string admin_password_;
    int port_ = 0;
    int pid_ = -1;
    int databases_made_ = 0;
};

// One server for the whole test program, made on first use (initdb runs once per program).
// A test that stops or kills it starts it again before it ends.
PostgresServer& shared_postgres_server();

// A TCP server on 127.0.0.1 that completes every connection and then never reads nor answers:
// the connections wait in its queue until it is released or destroyed. A client can leave it
// only by its own time-out, or once the test releases it.
class SilentTcpServer {
public:
    SilentTcpServer();
    ~SilentTcpServer();
    SilentTcpServer(const SilentTcpServer&) = delete;
    SilentTcpServer& operator=(const SilentTcpServer&) = delete;

    int port() const { return port_; }
    // Stops listening: every waiting connection is reset and later ones are refused.
    void release();

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace velora::test
