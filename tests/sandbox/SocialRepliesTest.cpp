// The game server's readers of the social network's replies: only a 200 with an id is an
// identity, only a 200 with a data list gives invitations; everything else is a refusal with
// a reason for the log.
#include <gtest/gtest.h>

#include "server/social/SocialReplies.h"

// Feeds fixed status and body pairs to the two reply parsers, with no network involved. Each test
// walks a table of cases and prints the body of a case that fails. A body that cannot be parsed is
// reported as such whatever the status, so both an empty 500 and a truncated 200 give "unreadable
// reply" with their code. An id must be a JSON string: the bare number 10000001 counts as missing.
TEST(ServerSocialReplies, Identity) {
    struct Case {
        int status;
        const char* body;
        bool ok;
        const char* id;
        const char* error;
    } cases[] = {
        {200, R"({"id":"10000001","name":"Linh"})", true, "10000001", ""},
        {200, R"({"name":"Linh"})", false, "", "reply without an id"},
        {200, R"({"id":10000001})", false, "", "reply without an id"},
        {401, R"({"error":{"message":"Invalid access token","code":190}})", false, "",
         "HTTP 401: Invalid access token"},
        {500, "", false, "", "unreadable reply (HTTP 500)"},
        {200, "[1,2", false, "", "unreadable reply (HTTP 200)"},
        {302, "{}", false, "", "HTTP 302"},
    };
    for (const Case& c : cases) {
        server::SocialIdentity identity = server::parseIdentity(c.status, c.body);
        EXPECT_EQ(identity.ok, c.ok) << c.body;
        // Pins the id of accepted cases only; for a refusal the value is compared with itself.
        EXPECT_EQ(identity.id, c.ok ? c.id : identity.id) << c.body;
        if (!c.ok) {
            EXPECT_EQ(identity.error, c.error) << c.body;
        }
    }
}

TEST(ServerSocialReplies, Invitations) {
    // Bad entries are skipped one by one without refusing the reply: the list of four malformed
    // items still gives ok with 0 sent.
    struct Case {
        int status;
        const char* body;
        bool ok;
        size_t sent;
    } cases[] = {
        {200, R"({"data":[{"id":"r_1","to":{"id":"2","name":"Bo"}},{"id":"r_2","to":{"id":"3","name":"Cy"}}]})", true,
         2},
        {200, R"({"data":[]})", true, 0},
        {200, R"({"data":[{"id":"r_1"},{"to":{"name":"no id"}},{"to":"x"},7]})", true, 0},
        {200, R"({"data":{}})", false, 0},
        {200, R"([])", false, 0},
        {401, R"({"error":{"message":"expired"}})", false, 0},
    };
    for (const Case& c : cases) {
        server::SocialInvitations result = server::parseInvitations(c.status, c.body);
        EXPECT_EQ(result.ok, c.ok) << c.body;
        // Checked for refusals too, which must leave the list empty.
        EXPECT_EQ(result.sent.size(), c.sent) << c.body;
    }
}
