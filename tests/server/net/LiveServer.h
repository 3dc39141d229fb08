// A whole game server in this process on free loopback ports, with short duel settings, and
// helpers for protocol clients that talk to it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>

#include "server/tools/ProtocolClient.h"
#include "engine/base/Log.h"
#include "server/ClientView.h"
#include "server/QuestionFiles.h"
#include "server/ServerApp.h"
#include "server/TestBackend.h"
#include "msocket/responses/LoginResponse.h"

namespace servertest {

using namespace std::chrono_literals;

class LiveServer : public ::testing::Test {
protected:
    static server::ServerConfig shortConfig(const std::string& name) {
        server::ServerConfig c;
        c.listen = "127.0.0.1";
        c.gamePort = 0;
        c.httpPort = 0;
        c.ioThreads = 2;
        c.duelQuestions = 3;
        c.questionSeconds = 2;
        c.questionLeadMs = 0;
        c.missionLeadMs = 0;
        c.missionResultMs = 0;
        c.missionTimeoutResultMs = 0;
        c.missionGraceMs = 0;
        c.resultDisplayMs = 0;
        c.startTimeoutSeconds = 2;
        c.graceSeconds = 5;
        c.dataDir = (std::filesystem::temp_directory_path() / (name + "-data-" + std::to_string(::getpid()))).string();
        std::filesystem::remove_all(c.dataDir);
        c.contentDir = makeContentDir(name + "-content", 20, PRACTICE_QUESTIONS_FROM).string();
        c.matchDir = makeContentDir(name + "-match", 20).string();
        // Answers go out as soon as a question arrives; the reading time is tested on the rules' clock.
        c.minAnswerMs = 0;
        if (onPostgres()) c.database = freshPostgresDatabase();
        return c;
    }

    void startServer(server::ServerConfig config) {
        engine::setLogToStderr(false);
        folders = {config.dataDir, config.contentDir, config.matchDir};
        app = std::make_unique<server::ServerApp>(config);
        app->start();
    }
    void TearDown() override {
        if (app) app->stop();
        app.reset();
        for (const std::string& folder : folders) std::filesystem::remove_all(folder);
        engine::setLogToStderr(true);
    }

    std::unique_ptr<server::ProtocolClient> connect() {
        auto client = std::make_unique<server::ProtocolClient>();
        EXPECT_TRUE(client->connect("127.0.0.1", app->gamePort()));
        return client;
    }
    // Logs a device account in; returns its id.
    long login(server::ProtocolClient& client, const std::string& account) {
        client.send(server::ProtocolClient::login(account, "", 2));
        auto reply = client.waitFor(100001, 5s);
        EXPECT_TRUE(reply && reply->success()) << account;
        if (!reply) return 0;
        long id = msocket::toLong(reply->fields()[0]);
        secrets[id] = asClient<msocket::LoginResponse>(reply->text)->resumeSecret;
        return id;
    }

    std::unique_ptr<server::ServerApp> app;
    std::vector<std::string> folders;
    std::map<long, std::string> secrets;  // each player's last login's resumption secret
};

}  // namespace servertest
