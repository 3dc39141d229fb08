// Social logins and the invitation reward, with the real game server and the real
// quorvanta-sandbox as its social network: the server believes a social login only when the
// network confirms the token belongs to the claimed account, and pays for invitations only
// when the network confirms them, each invited account once.
#include <httplib.h>
#include <rapidjson/document.h>
#include <signal.h>

#include "AppFixture.h"
#include "engine/base/Base64.h"
#include "msocket/MessageText.h"
#include "msocket/requests/FreeChargeRequest.h"
#include "msocket/responses/FreeChargeResponse.h"

using namespace servertest;

namespace {

// Invitations and claims use different halves of this: invite() sends inviteId to the network,
// while claim() reports only the name to the game server, which has to match the two through the
// network.
struct Friend {
    std::string inviteId;
    std::string name;
};

}  // namespace

class SocialLogin : public AppFixture {
protected:
    // Has to run before startServer() when the server is to use the network, because sandboxUrl()
    // reads the port from the process started here.
    void startSandbox(std::vector<std::string> settings = {}) {
        std::vector<std::string> all = {"--data-dir", (root / "sandbox").string()};
        all.insert(all.end(), settings.begin(), settings.end());
        sandbox = ServerProcess::sandbox(QV_SANDBOX_BINARY, all, (root / "sandbox.log").string());
        ASSERT_TRUE(sandbox->start()) << sandbox->error();
    }
    std::string sandboxUrl() const { return "http://127.0.0.1:" + std::to_string(sandbox->httpPort()); }

    // Signs in on the network's login form, as the game's browser login does; the token comes
    // back in the redirect to the loopback address.
    std::string tokenFor(const std::string& email) {
        httplib::Client http("127.0.0.1", sandbox->httpPort());
        auto reply = http.Post("/dialog/oauth",
                               "email=" + email + "&password=quorvanta&redirect_uri=http://127.0.0.1:9/cb&state=s1",
                               "application/x-www-form-urlencoded");
        // httplib does not follow redirects unless told to, so the 302 itself is seen here and
        // nothing has to listen on port 9.
        if (!reply || reply->status != 302)
            return {};
        std::string location = reply->get_header_value("Location");
        size_t at = location.find("access_token=");
        if (at == std::string::npos)
            return {};
        // 13 is the length of "access_token=". With that text at position 22, followed by
        // "abc&state=s1", the '&' is at 38 and 38 - 22 - 13 = 3 characters are taken. Without a
        // later '&', find() returns npos, the count becomes huge and substr() stops at the end of
        // the string.
        return location.substr(at + 13, location.find('&', at) - at - 13);
    }
    // A failed request gives an empty list, so a test checks the size before it indexes into the
    // result.
    std::vector<Friend> friendsOf(const std::string& token) {
        httplib::Client http("127.0.0.1", sandbox->httpPort());
        auto reply =
            http.Get(("/me/invitable_friends?fields=id,name,picture&limit=5000&access_token=" + token).c_str());
        std::vector<Friend> friends;
        if (!reply || reply->status != 200)
            return friends;
        rapidjson::Document json;
        json.Parse(reply->body.c_str());
        for (auto& f : json["data"].GetArray())
            friends.push_back({f["id"].GetString(), f["name"].GetString()});
        return friends;
    }
    // Returns the HTTP status, or 0 when no reply came at all. The ids are joined with commas, so
    // two ids a and b are sent as "a,b" in one request.
    int invite(const std::string& token, const std::vector<std::string>& inviteIds) {
        httplib::Client http("127.0.0.1", sandbox->httpPort());
        std::string to;
        for (const std::string& id : inviteIds)
            to += (to.empty() ? "" : ",") + id;
        auto reply = http.Post(("/me/apprequests?access_token=" + token + "&to=" + to + "&message=hi").c_str(), "",
                               "text/plain");
        return reply ? reply->status : 0;
    }
    // Accepted and refused logins are both answered with code 100001, so a value here only means
    // that the server replied; the caller still has to look at success().
    std::optional<server::ServerMessage> socialLogin(server::ProtocolClient& client, const std::string& account,
                                                     const std::string& name, const std::string& token) {
        client.send(server::ProtocolClient::login(account, name, 2, token));
        return client.waitFor(100001, 10s);
    }
    // Returns the coins granted, or -1 when the server refuses the claim. A result of 0 therefore
    // means a claim that was accepted but paid nothing.
    long claim(server::ProtocolClient& client, const std::vector<std::string>& names, bool* ok = nullptr) {
        std::unique_ptr<msocket::IRequest> request(msocket::FreeChargeRequest::createInvitableType(names));
        client.send(request->pack());
        auto reply = client.waitFor(200001, 10s);
        auto parsed = asClient<msocket::FreeChargeResponse>(reply ? reply->text : std::string());
        if (ok)
            *ok = parsed->success;
        return parsed->success ? parsed->grantedCoin : -1;
    }

    // Null until startSandbox() has run; the helpers above dereference it without a check.
    std::unique_ptr<ServerProcess> sandbox;
};

TEST_F(SocialLogin, OnlyATokenOfTheClaimedAccountLogsIn) {
    startSandbox();
    startServer({"--sandbox-url", sandboxUrl(), "--allow-test-receipt-key", "on"});
    std::string linh = tokenFor("linh%40sandbox.test");
    std::string minh = tokenFor("minh%40sandbox.test");
    ASSERT_FALSE(linh.empty());
    ASSERT_FALSE(minh.empty());

    struct Case {
        const char* what;
        std::string token;
        bool accepted;
    } cases[] = {
        {"no token", "", false},
        {"a made-up token", "sbx_0123456789abcdef", false},
        {"another account's token", minh, false},
        {"the account's own token", linh, true},
    };
    for (const Case& c : cases) {
        auto client = connect();
        auto reply = socialLogin(*client, "10000001", "Claimed Name", c.token);
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ(reply->success(), c.accepted) << c.what;
        if (c.accepted) {
            auto login = asClient<msocket::LoginResponse>(reply->text);
            EXPECT_EQ(login->name, "Linh Trần") << "the network's name wins over the claimed one";
            EXPECT_EQ(login->avatar, "10000001");
        }
    }
    EXPECT_NE(server->log().find("the token belongs to another account"), std::string::npos);
}

TEST_F(SocialLogin, ADownOrStalledNetworkRefusesSocialLoginsAndHoldsUpNothingElse) {
    startSandbox();
    // A long time-out: a device login during the stall must be answered before it, and a new
    // player's first commit can take seconds on a loaded machine.
    startServer({"--sandbox-url", sandboxUrl(), "--allow-test-receipt-key", "on", "--social-timeout-ms", "10000"});
    std::string token = tokenFor("linh%40sandbox.test");
    ASSERT_FALSE(token.empty());

    // Stalled: the network accepts the connection and never answers.
    ASSERT_EQ(kill(sandbox->pid(), SIGSTOP), 0);
    auto stalled = connect();
    stalled->send(server::ProtocolClient::login("10000001", "Linh", 2, token));
    // A device login meanwhile is answered while the social one still waits for its time-out.
    auto device = connect();
    login(*device, "device-during-stall");
    EXPECT_FALSE(stalled->waitFor(100001, 0ms)) << "a device login waited for the social network";
    // A player who gives up and leaves while the network is asked: the answer finds no one.
    {
        auto leaving = connect();
        leaving->send(server::ProtocolClient::login("10000001", "Linh", 2, token));
    }
    auto refused = stalled->waitFor(100001, 30s);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->success());
    kill(sandbox->pid(), SIGCONT);
    // Awake again: the same token logs in, the departed connection's answer changed nothing.
    auto awake = connect();
    auto back = socialLogin(*awake, "10000001", "Linh", token);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->success());

    // Down: nothing listens any more.
    sandbox->stop(SIGTERM);
    auto down = connect();
    auto reply = socialLogin(*down, "10000001", "Linh", token);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->success());
    EXPECT_NE(server->log().find("social network unreachable"), std::string::npos);
}

TEST_F(SocialLogin, InvitationsArePaidOnlyWhenConfirmedAndEachInvitedAccountOnce) {
    startSandbox();
    startServer({"--sandbox-url", sandboxUrl(), "--allow-test-receipt-key", "on", "--invite-reward", "100", "--invite-daily-cap", "20"});
    std::string token = tokenFor("linh%40sandbox.test");
    std::vector<Friend> friends = friendsOf(token);
    ASSERT_GE(friends.size(), 4u);
    auto client = connect();
    auto reply = socialLogin(*client, "10000001", "Linh", token);
    ASSERT_TRUE(reply && reply->success());

    // Nothing invited yet: names alone earn nothing.
    EXPECT_EQ(claim(*client, {friends[0].name, friends[1].name}), 0);
    ASSERT_EQ(invite(token, {friends[0].inviteId, friends[1].inviteId}), 200);
    struct Step {
        const char* what;
        std::vector<std::string> names;
        long coins;
    } steps[] = {
        {"two confirmed invitations and one name never invited",
         {friends[0].name, friends[1].name, friends[2].name},
         200},
        {"the same two again", {friends[0].name, friends[1].name}, 0},
        {"a look-alike name with a zero-width space", {friends[0].name + "\xE2\x80\x8B"}, 0},
        {"one name twice", {friends[3].name, friends[3].name}, 0},
    };
    for (const Step& step : steps)
        EXPECT_EQ(claim(*client, step.names), step.coins) << step.what;
    // Invited now, Friend 3 is paid once even when reported twice.
    ASSERT_EQ(invite(token, {friends[3].inviteId}), 200);
    EXPECT_EQ(claim(*client, {friends[3].name, friends[3].name}), 100);

    // A device account has no social network behind it.
    auto device = connect();
    login(*device, "device-inviter");
    bool ok = true;
    claim(*device, {friends[0].name}, &ok);
    EXPECT_FALSE(ok);
}

TEST_F(SocialLogin, WithoutASocialNetworkSocialLoginsAreRefused) {
    startServer();
    auto client = connect();
    auto reply = socialLogin(*client, "10000001", "Linh", "sbx_anything");
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->success());
}
