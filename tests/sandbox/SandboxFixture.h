// A real quorvanta-sandbox process for one test: a scratch folder of its own, the process started
// on a free loopback port with the settings a test gives, and plain HTTP to it.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "server/ServerProcess.h"

class SandboxFixture : public ::testing::Test {
protected:
    explicit SandboxFixture(const std::string& tag) : tag_(tag) {}
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / (tag_ + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
    void TearDown() override {
        sandbox.reset();
        std::filesystem::remove_all(root);
    }
    void start(std::vector<std::string> settings = {}) {
        settings.insert(settings.begin(), {"--data-dir", (root / "data").string()});
        sandbox = servertest::ServerProcess::sandbox(QV_SANDBOX_BINARY, settings, (root / "sandbox.log").string());
        ASSERT_TRUE(sandbox->start()) << sandbox->error();
    }
    httplib::Client http() { return httplib::Client("127.0.0.1", sandbox->httpPort()); }
    static rapidjson::Document json(const httplib::Result& reply) {
        rapidjson::Document document;
        document.Parse(reply ? reply->body.c_str() : "");
        return document;
    }

    std::filesystem::path root;
    std::unique_ptr<servertest::ServerProcess> sandbox;

private:
    std::string tag_;
};
