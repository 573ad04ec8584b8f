#include "store/server_uri.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

TEST(ServerUriTest, PasswordsAreMaskedWhereverTheUriCarriesThem) {
    struct Case {
        const char* uri;
        const char* shown;
    } cases[] = {
        {"postgresql://velora@srv-ecole/velora?sslmode=verify-full",
         "postgresql://velora@srv-ecole/velora?sslmode=verify-full"},
        {"postgresql://velora:S3cr%40t!@srv-ecole:5433/velora", "postgresql://velora:***@srv-ecole:5433/velora"},
        {"postgres://velora:pw@h1,h2/velora", "postgres://velora:***@h1,h2/velora"},
        {"postgresql://srv/velora?user=velora&password=Tr%C3%A9sor&sslmode=require",
         "postgresql://srv/velora?user=velora&password=***&sslmode=require"},
        {"postgresql://u:first@srv/db?password=second", "postgresql://u:***@srv/db?password=***"},
        // A ':' or '@' after the host part is no password.
        {"postgresql://srv:5432/db@x", "postgresql://srv:5432/db@x"},
        {"postgresql://", "postgresql://"},
        {"not a uri", "not a uri"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(redact_server_uri(c.uri), c.shown);
    }
    const auto secrets = server_uri_secrets("postgresql://velora:S3cr%40t!@srv/velora?password=Tr%C3%A9sor");
    EXPECT_EQ(secrets, (std::vector<std::string>{"S3cr%40t!", "S3cr@t!", "Tr%C3%A9sor", "Trésor"}));
}

TEST(ServerUriTest, PassFilePasswordsAreFoundAndScrubbed) {
    const std::string pass_file = "# salle informatique\n"
                                  "srv-ecole:5432:velora:velora:Mot\\:de\\\\passe:long\r\n"
                                  "*:*:*:autre:deuxieme\n"
                                  "incomplete:line\n";
    const auto secrets = pass_file_secrets(pass_file);
    EXPECT_EQ(secrets, (std::vector<std::string>{"Mot:de\\passe:long", "deuxieme"}));

    const std::string message = "échec pour Mot:de\\passe:long, puis deuxieme et deuxieme; abc reste";
    EXPECT_EQ(scrub_secrets(message, secrets), "échec pour ***, puis *** et ***; abc reste");
    // Too short to be told from ordinary words: left alone.
    EXPECT_EQ(scrub_secrets("a abc", {"abc", ""}), "a abc");
}

} // namespace
} // namespace velora
