#include "net/http_session.h"

#include "support/https_test_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace velora;
using namespace velora::test;

namespace {

// The certificate files belong to the server's fixture, so the server has to stay alive while
// these options are in use.
HttpOptions trusting(const HttpsTestServer& server, int timeout_s = 5) {
    return HttpOptions{server.certificates().ca_cert, timeout_s};
}

// Only HttpError is caught; another exception type passes through and fails the test. `status` is
// written on failure alone, so after a success it still holds the caller's initial value.
std::string error_of(const std::function<void()>& call, long* status = nullptr) {
    try {
        call();
    } catch (const HttpError& e) {
        if (status != nullptr) {
            *status = e.status();
        }
        return e.what();
    }
    return "";
}

} // namespace

TEST(HttpSession, VerifiesTheServerAgainstTheConfiguredAuthority) {
    HttpsTestServer server;
    server.serve("/m.json", 200, "{}");
    HttpSession session;
    // This success is the control: it shows that the server, the path and the session work, so the
    // refusals below come down to the bundle given.
    EXPECT_EQ(session.get_text(server.url("/m.json"), trusting(server)), "{}");

    TempDir other;
    const TestCertificates stranger = TestCertificates::generate(other / "certs", "Autre autorité");
    struct Case {
        const char* what;
        HttpOptions options;
    } refused[] = {
        {"an authority that did not sign the server", HttpOptions{stranger.ca_cert, 5}},
        {"the system's store alone", HttpOptions{{}, 5}},
        // OpenSSL would take a leaf of the bundle as a trust anchor unless partial chains are off.
        {"the server's own certificate as the bundle", HttpOptions{server.certificates().server_cert, 5}},
    };
    // The session has already reached this server with the right authority. Each refusal therefore
    // also shows that a connection kept from that request does not serve one made with another
    // bundle.
    for (const Case& c : refused) {
        const std::string error = error_of([&] { session.get_text(server.url("/m.json"), c.options); });
        EXPECT_TRUE(error.starts_with("connexion sécurisée refusée")) << c.what << ": " << error;
        // libcurl's "SSL certificate problem: ..." goes to the diagnostic output, not on screen.
        EXPECT_NE(error.find("(certificat du serveur refusé"), std::string::npos) << c.what << ": " << error;
    }
}

TEST(HttpSession, StatusesOfFourHundredAndAboveFailBeforeTheBody) {
    HttpsTestServer server;
    server.serve("/missing", 404, "page d'erreur");
    server.serve("/broken", 500, "");
    HttpSession session;
    // The `L` suffix gives the codes the type of `status`. "/none" is not registered on the
    // server, which is expected to answer 404 by itself.
    for (const auto& [path, code] :
         {std::pair{"/missing", 404L}, std::pair{"/broken", 500L}, std::pair{"/none", 404L}}) {
        bool started = false;
        std::string body;
        long status = 0;
        const std::string error = error_of(
            [&] {
                session.get_streamed(
                    server.url(path), trusting(server), [&] { started = true; },
                    [&](std::string_view piece) { body += piece; });
            },
            &status);
        EXPECT_EQ(status, code) << path;
        EXPECT_NE(error.find(std::to_string(code)), std::string::npos) << error;
        EXPECT_FALSE(started) << path;
        // "/missing" does send an error page, so an empty `body` there shows that the page was
        // withheld from the receiver and not merely absent.
        EXPECT_TRUE(body.empty()) << path;
    }
}

TEST(HttpSession, StreamsPiecesOfAtMostEightKibibytesAfterTheStart) {
    HttpsTestServer server;
    // The size is not a multiple of 8192: 122 full pieces make 999,424 bytes and leave 579, so a
    // short last piece is covered too.
    std::string big(1'000'003, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
        // The pattern repeats every 251 bytes, which does not divide 8192. Two full pieces
        // delivered in the wrong order would therefore show up in the comparison with `big`.
        big[i] = static_cast<char>(i * 7 % 251);
    }
    server.serve("/big.zip", 200, big);
    server.serve("/empty.zip", 200, "");
    Reply moved;
    moved.status = 302;
    moved.location = server.url("/big.zip");
    server.serve("/moved.zip", moved);

    HttpSession session;
    for (const char* path : {"/big.zip", "/moved.zip"}) {
        std::string received;
        std::size_t largest = 0;
        bool started_first = false;
        // The flag records whether nothing had been received when the start callback ran. It stays
        // false if the callback is not called, and becomes false if the callback runs after a
        // piece. For "/moved.zip" the start has to belong to the final answer, not to the
        // redirect.
        session.get_streamed(
            server.url(path), trusting(server), [&] { started_first = received.empty(); },
            [&](std::string_view piece) {
                EXPECT_FALSE(piece.empty());
                largest = std::max(largest, piece.size());
                received += piece;
            });
        EXPECT_TRUE(started_first) << path;
        EXPECT_EQ(received, big) << path;
        EXPECT_LE(largest, HTTP_PIECE_SIZE) << path;
    }

    bool started = false;
    session.get_streamed(
        server.url("/empty.zip"), trusting(server), [&] { started = true; },
        [](std::string_view) { ADD_FAILURE() << "no piece for an empty body"; });
    EXPECT_TRUE(started) << "an empty body still starts, so its file gets created";
}

TEST(HttpSession, SilenceLongerThanTheTimeOutEndsTheTransfer) {
    HttpsTestServer server;
    Reply stall;
    stall.body = std::string(100000, 'x');
    stall.stall_after = 20000;
    server.serve("/stall.zip", stall);
    Reply late;
    late.body = "{}";
    late.delay = std::chrono::hours(1); // held until the server stops: only the time-out ends the wait
    server.serve("/late.json", late);

    HttpSession session;
    for (const char* path : {"/stall.zip", "/late.json"}) {
        std::size_t received = 0;
        const auto begin = std::chrono::steady_clock::now();
        const std::string error = error_of([&] {
            session.get_streamed(server.url(path), trusting(server, 1), {},
                                 [&](std::string_view piece) { received += piece.size(); });
        });
        EXPECT_TRUE(error.starts_with("délai dépassé")) << path << ": " << error;
        EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1)) << path;
        if (std::string(path) == "/stall.zip") {
            EXPECT_EQ(received, 20000u);
        }
    }
}

// A school PC offline: the teacher reads the reason in French, not libcurl's English.
TEST(HttpSession, EverydayConnectionFailuresAreExplainedInFrench) {
    // A port on which nothing listens: bound once to learn it, then closed.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(probe, 0);
    // Zero initialisation leaves sin_port at 0, which asks the kernel to pick a free port at bind;
    // getsockname then reads back the one chosen.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe);
    const std::string closed_port = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/m.json";

    // A name with a label longer than 63 bytes can never be put in a DNS query: the resolver
    // refuses it at once, without the network, whatever the machine's name servers do.
    const std::string unresolvable = "https://" + std::string(64, 'a') + ".invalid/m.json";

    struct Case {
        std::string url;
        const char* reason;
    } cases[] = {
        {unresolvable, "(serveur introuvable ; vérifiez la connexion Internet)"},
        {closed_port, "(le serveur ne répond pas ou refuse la connexion)"},
    };
    HttpSession session;
    for (const Case& c : cases) {
        // No bundle is needed: both failures happen before a TLS handshake could begin.
        const std::string error = error_of([&] { session.get_text(c.url, HttpOptions{{}, 5}); });
        EXPECT_EQ(error, "échec de la connexion à " + c.url + " " + c.reason);
    }
}

TEST(HttpSession, AddressesInMessagesLoseTheirUserPasswordAndQuery) {
    const struct {
        const char* url;
        const char* shown;
    } cases[] = {
        {"https://tts.example/v1/say?key=abc&t=Bonjour", "https://tts.example/v1/say…"},
        {"https://eleve:pw123@tts.example:8443/v1/say", "https://tts.example:8443/v1/say"},
        {"https://eleve:p@ss@tts.example/?key=abc", "https://tts.example/…"},
        {"https://eleve@tts.example#frag", "https://tts.example…"},
        {"https://contenu.velora.example/updates/manifest.json",
         "https://contenu.velora.example/updates/manifest.json"},
        {"https://tts.example/a@b/c", "https://tts.example/a@b/c"}, // an @ of the path is no user
        {"a.zip?x=1", "a.zip…"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(url_for_messages(c.url), c.shown) << c.url;
    }
}

TEST(HttpSession, OnlyHttpAndHttpsAreFetched) {
    HttpSession session;
    // The last two entries have no scheme at all. libcurl would by default guess a protocol for
    // such an address, so the refusal has to come from a check on the address itself.
    for (const char* url : {"ftp://127.0.0.1/a.zip", "file:///etc/passwd", "gopher://x/", "a.zip", ""}) {
        EXPECT_TRUE(error_of([&] { session.get_text(url, HttpOptions{}); }).starts_with("adresse non prise en charge"))
            << url;
    }
    // The scheme is matched whatever its case.
    EXPECT_TRUE(is_http_url("HTTPS://Exemple.org/a.zip"));
    EXPECT_TRUE(is_http_url("http://exemple.org/"));
}

TEST(HttpSession, ReceiverFailureEndsTheTransferWithItsOwnError) {
    HttpsTestServer server;
    server.serve("/a.zip", 200, std::string(50000, 'a'));
    HttpSession session;
    int pieces = 0;
    EXPECT_THROW(session.get_streamed(server.url("/a.zip"), trusting(server), {},
                                      [&](std::string_view) {
                                          ++pieces;
                                          throw std::runtime_error("disque plein");
                                      }),
                 std::runtime_error);
    // The 50,000 bytes would need several pieces, so a count of 1 shows that the receiver is not
    // called again once it has thrown.
    EXPECT_EQ(pieces, 1);
    // The handle stays usable after an aborted transfer.
    server.serve("/m.json", 200, "ok");
    EXPECT_EQ(session.get_text(server.url("/m.json"), trusting(server)), "ok");
}

// A manifest or a speech answer sent on to plain http could be read and changed on the way; an
// archive may go there, its SHA-256 protects it.
TEST(HttpSession, RedirectsToPlainHttpAreRefusedUnlessAsked) {
    httplib::Server plain;
    plain.Get("/a.zip", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("archive", "application/zip");
    });
    const int plain_port = plain.bind_to_any_port("127.0.0.1");
    // This assertion leaves the test on failure, so it stands before the thread is created:
    // destroying a joinable std::thread would call std::terminate.
    ASSERT_GT(plain_port, 0);
    std::thread listening([&] { plain.listen_after_bind(); });
    const std::string plain_url = "http://127.0.0.1:" + std::to_string(plain_port) + "/a.zip";

    HttpsTestServer server;
    Reply down;
    down.status = 302;
    down.location = plain_url;
    server.serve("/down", down);
    Reply up;
    up.status = 301;
    up.location = server.url("/m.json");
    server.serve("/up", up);
    server.serve("/m.json", 200, "{}");

    {
        HttpSession session;
        // The message quotes the target of the redirect, not the address that was requested.
        EXPECT_EQ(error_of([&] { session.get_text(server.url("/down"), trusting(server)); }),
                  "redirection refusée vers une adresse non sécurisée (http) : " + plain_url);
        EXPECT_EQ(session.get_text(server.url("/up"), trusting(server)), "{}") << "https to https is followed";
        HttpOptions archive = trusting(server);
        // Only this flag differs from the refused request above, so it alone decides whether the
        // step down to http is followed.
        archive.follow_redirects_to_http = true;
        EXPECT_EQ(session.get_text(server.url("/down"), archive), "archive");
    } // the kept connection closes, so the plain server stops at once

    // stop() makes listen_after_bind return in the thread; joining first would wait forever.
    plain.stop();
    listening.join();
}
