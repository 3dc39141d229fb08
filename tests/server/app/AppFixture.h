// The real server binary on a fresh data folder, with a served content tree (practice questions)
// and a private match bank that share no question; protocol clients that speak to it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "msocket/responses/LoginResponse.h"
#include "server/ClientView.h"
#include "server/QuestionFiles.h"
#include "server/ServerProcess.h"
#include "server/TestBackend.h"
#include "server/tools/ProtocolClient.h"

namespace servertest {

using namespace std::chrono_literals;

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tag = std::to_string(::getpid());
        root = std::filesystem::temp_directory_path() / ("qv-app-" + tag);
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        contentDir = makeContentDir("qv-app-content", 20, PRACTICE_QUESTIONS_FROM).string();
        matchDir = makeContentDir("qv-app-match", 20).string();
    }
    void TearDown() override {
        server.reset();
        std::filesystem::remove_all(root);
        std::filesystem::remove_all(contentDir);
        std::filesystem::remove_all(matchDir);
    }

    // Starts the binary with the folders above and `settings`.
    void startServer(std::vector<std::string> settings = {}) {
        std::vector<std::string> all = {"--data-dir", (root / "data").string(), "--content-dir", contentDir,
                                        "--match-dir", matchDir};
        all.insert(all.end(), settings.begin(), settings.end());
        for (const std::string& setting : backendSettings()) all.push_back(setting);
        server = std::make_unique<ServerProcess>(QV_SERVER_BINARY, all, (root / "server.log").string());
        ASSERT_TRUE(server->start()) << server->error();
    }
    std::unique_ptr<server::ProtocolClient> connect() {
        auto client = std::make_unique<server::ProtocolClient>();
        EXPECT_TRUE(client->connect("127.0.0.1", server->gamePort()));
        return client;
    }
    // Logs a device account in; the client's own reply class reads the answer.
    std::shared_ptr<msocket::LoginResponse> login(server::ProtocolClient& client, const std::string& account) {
        client.send(server::ProtocolClient::login(account, "", 2));
        auto reply = client.waitFor(100001, 5s);
        EXPECT_TRUE(reply && reply->success()) << account;
        return asClient<msocket::LoginResponse>(reply ? reply->text : std::string());
    }

    std::filesystem::path root;
    std::string contentDir, matchDir;
    std::unique_ptr<ServerProcess> server;
};

}  // namespace servertest
