// The server endpoint setting: the resource file, its bad lines and the environment override.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ControllerTestSupport.h"
#include "engine/platform/FileUtils.h"
#include "msocket/ServerConfig.h"

namespace msocket {
namespace {

// Checks how a server host and port are built up from defaults, text lines and environment
// variables. The table-driven tests feed text straight to applyText and compare the resulting
// endpoint and the number of logged problems. The fixture tests go through load() instead, with a
// private directory as the writable path and both variables cleared around each test. The last
// test parses the server.cfg in the source tree and expects it to spell out the default endpoint.
struct ConfigCase {
    const char* name;
    const char* text;
    const char* host;
    unsigned short port;
    int loggedProblems;
};

// Test listings show the case's name instead of its bytes.
void PrintTo(const ConfigCase& c, std::ostream* os) {
    *os << c.name;
}

class ServerConfigText : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ServerConfigText, AppliesGoodLinesAndLogsBadOnes) {
    controllertest::LogLines logs;
    ServerConfig config;
    config.applyText(GetParam().text, "server.cfg");
    EXPECT_EQ(config.host, GetParam().host);
    EXPECT_EQ(config.port, GetParam().port);
    EXPECT_EQ(logs.countPrefix("ServerConfig: server.cfg:"), GetParam().loggedProblems);
}

const ConfigCase configCases[] = {
    {"Empty", "", "127.0.0.1", 6868, 0},
    {"HostAndPort", "host=game.example\nport=7000\n", "game.example", 7000, 0},
    {"BlanksCommentsAndCarriageReturns", "# server\r\n\r\n  host = 10.1.2.3 \r\nport= 6900\r\n", "10.1.2.3", 6900, 0},
    {"PortOutOfRange", "port=70000\n", "127.0.0.1", 6868, 1},
    {"PortZero", "port=0", "127.0.0.1", 6868, 1},
    {"PortWithLetters", "port=68x8", "127.0.0.1", 6868, 1},
    {"NegativePort", "port=-1", "127.0.0.1", 6868, 1},
    {"EmptyHost", "host=\nport=7001", "127.0.0.1", 7001, 1},
    {"HostWithBlank", "host=a b", "127.0.0.1", 6868, 1},
    {"NoEquals", "host 1.2.3.4", "127.0.0.1", 6868, 1},
    {"UnknownKey", "hots=1.2.3.4\nport=7002", "127.0.0.1", 7002, 1},
    {"LaterLineWins", "port=7003\nport=7004", "127.0.0.1", 7004, 0},
};

// GoogleTest accepts only unique names of letters, digits and underscores here, so a case name
// cannot contain blanks or dashes.
INSTANTIATE_TEST_SUITE_P(Lines, ServerConfigText, ::testing::ValuesIn(configCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ServerConfigLoad : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        dir = std::filesystem::temp_directory_path() / ("qv-serverconfig-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        engine::FileUtils::shared().setWritablePath(dir.string() + "/");
        ::unsetenv(ServerConfig::HOST_VARIABLE);
        ::unsetenv(ServerConfig::PORT_VARIABLE);
    }
    void TearDown() override {
        ::unsetenv(ServerConfig::HOST_VARIABLE);
        ::unsetenv(ServerConfig::PORT_VARIABLE);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

TEST_F(ServerConfigLoad, ReadsTheResourceThenTheEnvironment) {
    controllertest::LogLines logs;
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // load() reads it.
    std::ofstream(dir / "server.cfg") << "host=192.0.2.7\nport=7100\n";
    ServerConfig config = ServerConfig::load();
    EXPECT_EQ(config.host, "192.0.2.7");
    EXPECT_EQ(config.port, 7100);

    ::setenv(ServerConfig::HOST_VARIABLE, "localhost", 1);
    ::setenv(ServerConfig::PORT_VARIABLE, "7200", 1);
    config = ServerConfig::load();
    EXPECT_EQ(config.host, "localhost");
    EXPECT_EQ(config.port, 7200);

    // A bad override is logged and leaves the file's value.
    ::setenv(ServerConfig::PORT_VARIABLE, "http", 1);
    // The port comes back as 7100, not the 7200 of the previous load, because the result is built
    // anew from the file.
    config = ServerConfig::load();
    EXPECT_EQ(config.port, 7100);
    EXPECT_EQ(logs.countPrefix("ServerConfig: QUORVANTA_SERVER_PORT is not a port"), 1);
}

TEST_F(ServerConfigLoad, WithoutAFileUsesTheDefaults) {
    controllertest::LogLines logs;
    // This directory is never created, so the lookup finds no file there.
    engine::FileUtils::shared().setSearchPaths({dir.string() + "/nowhere"});
    const ServerConfig config = ServerConfig::load();
    EXPECT_EQ(config.host, "127.0.0.1");
    EXPECT_EQ(config.port, 6868);
    EXPECT_EQ(logs.countPrefix("ServerConfig: no server.cfg found"), 1);
}

TEST(ServerConfigResource, ShippedFileNamesTheDefaultEndpoint) {
    // This file sits in tests/Classes/msocket/controller; the resource in content/client/res.
    const auto root = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path().parent_path();
    // Five parent_path() steps drop the file name, controller, msocket, Classes and tests, which
    // leaves the project root.
    std::ifstream file(root / "content/client/res/server.cfg");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    controllertest::LogLines logs;
    ServerConfig config;
    // Blanking both fields first proves that the file sets them; otherwise a missing line would
    // pass on the built-in default.
    config.host = "";
    config.port = 0;
    config.applyText(text.str(), "server.cfg");
    EXPECT_EQ(config.host, "127.0.0.1");
    EXPECT_EQ(config.port, 6868);
    EXPECT_TRUE(logs.lines().empty());
}

}  // namespace
}  // namespace msocket
