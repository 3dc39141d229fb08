// `quorvanta --headless --autoplay social` as a player would run it: the real client binary,
// the real game server and the real social network (quorvanta-sandbox). The plan signs in,
// invites two friends, takes the reward and shares the game; the network and the server must
// have seen each of those.
#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>

#include "integration/ChildProcess.h"

using namespace integration;

namespace {

// Plays the social plan with a real client, then asks the network what arrived instead of relying
// on the client's output. The test starts the sandbox, then a server given its address, and runs
// the client against both until it exits. After that tokenFor signs in over HTTP and countOf uses
// the token to count stored invitations and shares, while the server's log shows the login and the
// reward. The sandbox has to stay up until both counts are read.
std::string tokenFor(int port, const std::string& email) {
    httplib::Client http("127.0.0.1", port);
    auto reply =
        http.Post("/dialog/oauth", "email=" + email + "&password=quorvanta&redirect_uri=http://127.0.0.1:9/cb&state=t",
                  "application/x-www-form-urlencoded");
    if (!reply)
        return {};
    std::string location = reply->get_header_value("Location");
    size_t at = location.find("access_token=");
    // 13 is the length of "access_token=", so "access_token=sbx_ab&state=t" yields "sbx_ab". With
    // no '&' after the token, the oversized count makes substr run to the end of the address.
    return at == std::string::npos ? "" : location.substr(at + 13, location.find('&', at) - at - 13);
}

// Gives -1 when the request fails, the status is not 200 or the reply has no "data", so a failure
// can't pass for an empty list, which counts 0.
int countOf(int port, const std::string& path, const std::string& token) {
    httplib::Client http("127.0.0.1", port);
    auto reply = http.Get((path + "?access_token=" + token).c_str());
    if (!reply || reply->status != 200)
        return -1;
    rapidjson::Document json;
    json.Parse(reply->body.c_str());
    return json.HasMember("data") ? static_cast<int>(json["data"].Size()) : -1;
}

}  // namespace

TEST(SocialAutoplay, SignsInInvitesTwoFriendsTakesTheRewardAndShares) {
    const std::string scratch =
        (std::filesystem::temp_directory_path() / ("qv-social-autoplay-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(scratch);
    // Creates the scratch folder along with the client's; SandboxProcess opens its log directly in
    // scratch, so this has to come before it.
    std::filesystem::create_directories(scratch + "/client");
    SandboxProcess sandbox(QV_SANDBOX_BINARY, scratch);
    ASSERT_TRUE(sandbox.running()) << "the sandbox did not start";
    const int sandboxPort = sandbox.port();
    const std::string sandboxUrl = sandbox.url();
    ServerProcess server(QV_SERVER_BINARY, QV_CONTENT_WWW, {"--sandbox-url", sandboxUrl, "--allow-test-receipt-key", "on"});
    ASSERT_TRUE(server.running());

    // No --language: the plan answers the first start's language question itself.
    ProcessResult run = runProcess({QV_CLIENT_BINARY, "--headless", "--autoplay", "social", "--server",
                                    "127.0.0.1:" + std::to_string(server.gamePort()), "--content",
                                    "http://127.0.0.1:" + std::to_string(server.httpPort()), "--sandbox", sandboxUrl,
                                    "--data-dir", scratch + "/client"},
                                   {}, std::chrono::seconds(120));
    EXPECT_EQ(run.status, 0) << run.out << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
    EXPECT_NE(run.out.find("screen: Invite"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("autoplay: done"), std::string::npos) << run.out;

    // The address is already percent-encoded because tokenFor pastes it into the form body as it
    // is.
    const std::string token = tokenFor(sandboxPort, "linh%40sandbox.test");
    EXPECT_EQ(countOf(sandboxPort, "/me/apprequests", token), 2) << "two invitations sent";
    EXPECT_EQ(countOf(sandboxPort, "/me/feed", token), 1) << "the game shared once";
    const std::string log = server.log();
    EXPECT_NE(log.find("social account"), std::string::npos) << "the social login was confirmed";
    EXPECT_NE(log.find("kind 6, 2 of 2 names confirmed, 200 coins"), std::string::npos) << log;
    server.stop();
    sandbox.stop();
    std::filesystem::remove_all(scratch);
}
