// The social network of quorvanta-sandbox over real HTTP: sign-in only to loopback addresses,
// tokens refused when missing, unknown or expired, the seeded friends up to 5,000, invitations
// by invite ids only, photo shares kept with their caption, its flags, and a restart that keeps
// what it stored.
#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <thread>

#include "SandboxFixture.h"
#include "server/ServerProcess.h"

using servertest::ServerProcess;
namespace fs = std::filesystem;

// Checks the sandbox's social network from outside, through HTTP replies, its log and its exit
// status. The fixture gives a test its own folder and process; signIn posts the login form, and
// token turns a successful sign-in into the access token that the later requests carry. A test has
// to call start() before either of them, since the HTTP client takes its port from the running
// process. The flag test at the end needs no fixture: it runs the binary through a shell and reads
// what it prints.
class SandboxService : public SandboxFixture {
protected:
    SandboxService() : SandboxFixture("qv-sandbox") {}
    // The values go into the form body unencoded, so callers pass an address with its '@' already
    // written as %40.
    httplib::Result signIn(const std::string& email, const std::string& password, const std::string& redirect) {
        return http().Post("/dialog/oauth",
                           "email=" + email + "&password=" + password + "&redirect_uri=" + redirect + "&state=s9",
                           "application/x-www-form-urlencoded");
    }
    // An empty result means the sign-in got no reply or a status other than 302. Otherwise the
    // token is cut out of the redirect address, from behind the 13 characters of "access_token="
    // up to the next '&'.
    std::string token(const std::string& email = "linh%40sandbox.test") {
        auto reply = signIn(email, "quorvanta", "http://127.0.0.1:9/cb");
        if (!reply || reply->status != 302)
            return {};
        std::string location = reply->get_header_value("Location");
        size_t at = location.find("access_token=");
        return location.substr(at + 13, location.find('&', at) - at - 13);
    }
};

TEST_F(SandboxService, SignInRedirectsOnlyToLoopbackWithTheState) {
    start();
    // Rows with bad credentials keep a loopback redirect and expect 401; rows with a bad redirect
    // keep the right password and expect 400. Each refusal therefore has a single cause. In the
    // user info row the real host is what follows the '@', so comparing only the start of the
    // address would accept it.
    struct Case {
        const char* what;
        std::string email, password, redirect;
        int status;
    } cases[] = {
        {"good", "linh%40sandbox.test", "quorvanta", "http://127.0.0.1:5000/callback", 302},
        {"localhost", "linh%40sandbox.test", "quorvanta", "http://localhost:5000/callback", 302},
        {"wrong password", "linh%40sandbox.test", "nope", "http://127.0.0.1:5000/callback", 401},
        {"no such account", "who%40sandbox.test", "quorvanta", "http://127.0.0.1:5000/callback", 401},
        {"friend without a login", "", "", "http://127.0.0.1:5000/callback", 401},
        {"another host", "linh%40sandbox.test", "quorvanta", "http://evil.example/callback", 400},
        {"look-alike host", "linh%40sandbox.test", "quorvanta", "http://127.0.0.1.evil.example/cb", 400},
        {"user info naming another host", "linh%40sandbox.test", "quorvanta", "http://127.0.0.1:80@evil.example/cb",
         400},
        {"https elsewhere", "linh%40sandbox.test", "quorvanta", "https://127.0.0.1:5000/cb", 400},
    };
    for (const Case& c : cases) {
        auto reply = signIn(c.email, c.password, c.redirect);
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ(reply->status, c.status) << c.what;
        if (c.status == 302) {
            std::string location = reply->get_header_value("Location");
            // rfind with position 0 tests for a prefix: the callback must come back unchanged,
            // with the token as its first query parameter.
            EXPECT_EQ(location.rfind(c.redirect + "?access_token=sbx_", 0), 0u) << location;
            EXPECT_NE(location.find("&state=s9"), std::string::npos) << location;
        }
    }
    // The state decodes to a quote, a closing bracket and a script tag, which would end an
    // attribute and open a script if the page repeated it raw.
    auto page = http().Get("/dialog/oauth?redirect_uri=http://127.0.0.1:1/cb&state=%22%3E%3Cscript%3E");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body.find("\"><script>"), std::string::npos) << "the state is escaped in the page";
}

TEST_F(SandboxService, TokensAreRefusedWhenMissingUnknownOrExpired) {
    // A lifetime that a loaded machine cannot use up between the sign-in and the first use.
    start({"--token-seconds", "3"});
    const auto issued = std::chrono::steady_clock::now();
    std::string live = token();
    ASSERT_FALSE(live.empty());
    auto me = http().Get(("/me?fields=id,name,cover&access_token=" + live).c_str());
    ASSERT_TRUE(me && me->status == 200);
    EXPECT_EQ(std::string(json(me)["id"].GetString()), "10000001");
    // Counts from before the sign-in, so time spent on the requests above shortens the sleep. At
    // 4.1 seconds a 3-second token has expired if it was issued within the first 1.1 seconds.
    std::this_thread::sleep_until(issued + std::chrono::milliseconds(4100));
    struct Case {
        const char* what;
        httplib::Headers headers;
        std::string query;
    } cases[] = {
        {"no token", {}, ""},
        {"unknown token", {}, "?access_token=sbx_00"},
        {"unknown bearer", {{"Authorization", "Bearer sbx_00"}}, ""},
        {"expired token", {}, "?access_token=" + live},
    };
    // Four cases on four paths make 16 requests, so a path that skips the token check shows up by
    // name.
    for (const Case& c : cases)
        for (const char* path : {"/me", "/me/invitable_friends", "/me/apprequests", "/me/photos"}) {
            auto reply = http().Get((path + c.query).c_str(), c.headers);
            ASSERT_TRUE(reply) << c.what;
            EXPECT_EQ(reply->status, 401) << c.what << " on " << path;
            EXPECT_TRUE(json(reply).HasMember("error")) << c.what;
        }
    EXPECT_NE(sandbox->log().find("refused an expired token"), std::string::npos);
    EXPECT_EQ(sandbox->log().find(live), std::string::npos) << "a token reached the log";
}

TEST_F(SandboxService, FriendsInvitationsAndSharesAreKeptAcrossARestart) {
    start();
    std::string crowd = token("crowd%40sandbox.test");
    // The limit can shorten the list but not stretch it: 3 gives 3 friends, while 99999 still
    // gives 5000.
    for (auto [limit, expected] :
         std::vector<std::pair<std::string, size_t>>{{"5000", 5000}, {"99999", 5000}, {"3", 3}}) {
        auto reply = http().Get(
            ("/me/invitable_friends?fields=id,name,picture&limit=" + limit + "&access_token=" + crowd).c_str());
        ASSERT_TRUE(reply && reply->status == 200);
        EXPECT_EQ(json(reply)["data"].Size(), expected) << limit;
    }
    std::string linh = token();
    // Kept until after the restart, where the stored invitation's name is compared with this first
    // friend's.
    auto friends = json(http().Get(("/me/invitable_friends?limit=5000&access_token=" + linh).c_str()));
    std::string first = friends["data"][0]["id"].GetString();
    // Copied into a std::string because the parsed document is a temporary that is gone after this
    // statement; a plain pointer into it would dangle.
    std::string crowdsFriend =
        json(http().Get(("/me/invitable_friends?limit=1&access_token=" + crowd).c_str()))["data"][0]["id"].GetString();
    // Another account's invite id is refused with the whole batch.
    auto refused = http().Post(("/me/apprequests?to=" + first + "," + crowdsFriend + "&access_token=" + linh).c_str(),
                               "", "text/plain");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    auto sent =
        http().Post(("/me/apprequests?to=" + first + "&message=hi&access_token=" + linh).c_str(), "", "text/plain");
    ASSERT_TRUE(sent && sent->status == 200);

    // A photo share keeps the picture and its caption; a body that is no picture is refused.
    std::string png;
    {
        std::ifstream in(root / "data" / "social-pictures" / "cover-90000001.png", std::ios::binary);
        // If the picture is not on disk yet, it is requested over HTTP and the second open relies
        // on that request having put it there. Otherwise png stays empty and the assertion below
        // ends the test.
        if (!in) {
            ASSERT_TRUE(http().Get("/pictures/cover-90000001.png"));
            in.open(root / "data" / "social-pictures" / "cover-90000001.png", std::ios::binary);
        }
        png.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(png.empty());
    // The caption is percent-encoded UTF-8: %20 is a space and the last four bytes are the emoji
    // expected after the restart.
    auto photo =
        http().Post(("/me/photos?caption=I%20won%20%F0%9F%8E%89&access_token=" + linh).c_str(), png, "image/png");
    ASSERT_TRUE(photo && photo->status == 200);
    auto junk = http().Post(("/me/photos?caption=x&access_token=" + linh).c_str(), "<html>", "image/png");
    ASSERT_TRUE(junk);
    EXPECT_EQ(junk->status, 400);

    sandbox->stop(SIGTERM);
    // Starts a new process on the same data folder, which only SetUp and TearDown erase. http()
    // reads the port on each call, so later requests reach the new process.
    start();
    std::string again = token();
    auto invitations = json(http().Get(("/me/apprequests?access_token=" + again).c_str()));
    // One entry shows that the refused batch left nothing behind, although its first id was valid.
    ASSERT_EQ(invitations["data"].Size(), 1u);
    EXPECT_EQ(std::string(invitations["data"][0]["to"]["name"].GetString()), friends["data"][0]["name"].GetString());
    auto photos = json(http().Get(("/me/photos?access_token=" + again).c_str()));
    // The rejected upload must not appear here; the size check below ties the one entry to the
    // picture sent.
    ASSERT_EQ(photos["data"].Size(), 1u);
    EXPECT_EQ(std::string(photos["data"][0]["caption"].GetString()), "I won 🎉");
    EXPECT_EQ(photos["data"][0]["bytes"].GetUint64(), png.size());
}

TEST(SandboxFlags, HelpAndBadSettings) {
    // Every row has to make the program exit by itself, because the read loop below lasts until
    // its output closes. 70000 is above the highest port, 65535.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* text;
    } cases[] = {
        {{"--help"}, 0, "--data-dir"},
        {{"--port", "70000"}, 2, "bad value '70000' for --port"},
        {{"--token-seconds", "0"}, 2, "bad value"},
        {{"--frobnicate", "1"}, 2, "unknown option --frobnicate"},
        {{"--port"}, 2, "missing value"},
    };
    for (const Case& c : cases) {
        std::string command = std::string(QV_SANDBOX_BINARY);
        // Single quotes keep the shell from splitting or expanding an argument, so a row's
        // argument must not contain one itself.
        for (const std::string& a : c.args)
            command += " '" + a + "'";
        // popen reads standard output alone; this adds standard error, so a message is found on
        // either.
        command += " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        // pclose returns a wait status, not the exit code, so WEXITSTATUS has to extract the 0 or
        // 2.
        int status = pclose(pipe);
        EXPECT_EQ(WEXITSTATUS(status), c.status) << command;
        EXPECT_NE(out.find(c.text), std::string::npos) << out;
    }
}
