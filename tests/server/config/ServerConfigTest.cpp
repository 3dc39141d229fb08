#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "server/config/ServerConfig.h"
#include "server/storage/OpenStorage.h"

using server::loadServerConfig;

namespace {

// The process id keeps test processes that run side by side from overwriting each other's file.
// Within one process the path is the same on every call, so a test has to be done with its file
// before the next one is written.
std::string writeConfigFile(const std::string& text) {
    std::string path = (std::filesystem::temp_directory_path() / ("qv-config-" + std::to_string(::getpid()) + ".conf")).string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is returned.
    std::ofstream(path) << text;
    return path;
}

}  // namespace

TEST(ServerConfig, FlagsBeatEnvironmentWhichBeatsTheFile) {
    std::string file = writeConfigFile("# comment\ngame-port = 7000\nhttp-port=7001\nstake=10\n\nduel-questions=4\n");
    // Covers both flag forms, the value as the next argument and joined by an equals sign. Port 0
    // has to win over 7100 and 7000, so zero cannot double as "not set".
    auto result = loadServerConfig({"--config", file, "--game-port", "0", "--stake=25"},
                                   {{"QUORVANTA_GAME_PORT", "7100"}, {"QUORVANTA_HTTP_PORT", "7101"}});
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.config.gamePort, 0);      // flag over environment over file
    EXPECT_EQ(result.config.httpPort, 7101);   // environment over file
    EXPECT_EQ(result.config.duelQuestions, 4); // file over default
    EXPECT_EQ(result.config.stake, 25);
    EXPECT_EQ(result.config.questionSeconds, 10);  // default
    std::filesystem::remove(file);
}

TEST(ServerConfig, RejectsWhatWouldSilentlyBecomeSomethingElse) {
    struct Case {
        std::vector<std::string> arguments;
        const char* errorPart;
    } cases[] = {
        {{"--game-port", "68x"}, "bad value"},
        {{"--game-port", "70000"}, "bad value"},
        {{"--stake", "-5"}, "bad value"},
        {{"--sandbox-charges", "maybe"}, "bad value"},
        {{"--no-such-setting", "1"}, "unknown setting"},
        {{"--duel-questions"}, "missing value"},
        {{"stray"}, "unexpected argument"},
        {{"--config", "/nonexistent/qv.conf"}, "cannot read"},
    };
    for (const Case& c : cases) {
        auto result = loadServerConfig(c.arguments, {});
        EXPECT_NE(result.error.find(c.errorPart), std::string::npos) << c.arguments[0] << ": " << result.error;
    }
    // Without an equals sign the line is no setting; the error has to give its line number, here
    // 1.
    std::string file = writeConfigFile("game-port 7000\n");
    EXPECT_NE(loadServerConfig({"--config", file}, {}).error.find(":1:"), std::string::npos);
    std::filesystem::remove(file);
    EXPECT_NE(loadServerConfig({}, {{"QUORVANTA_BOT_AFTER", "soon"}}).error.find("QUORVANTA_BOT_AFTER"), std::string::npos);
}

TEST(ServerConfig, HelpListsTheSettingsOfTheIssue) {
    EXPECT_TRUE(loadServerConfig({"--help"}, {}).helpRequested);
    std::string help = server::helpText();
    for (const char* flag : {"--listen", "--game-port", "--http-port", "--data-dir", "--content-dir", "--duel-questions",
                             "--question-seconds", "--bot-after", "--stake", "--starting-coins", "--grace-seconds"})
        EXPECT_NE(help.find(flag), std::string::npos) << flag;
    EXPECT_NE(help.find("--game-port (6868)"), std::string::npos);
}

TEST(ServerConfig, ThePrivateMatchBankSitsBesideTheServedTreeAndNeverInsideIt) {
    struct Case {
        const char* contentDir;
        const char* matchDir;
        const char* resolved;   // nullptr: refused
        const char* errorPart;
    } cases[] = {
        {"build/release/content/www", "", "build/release/content/match", ""},
        {"build/release/content/www/", "", "build/release/content/match", ""},
        {"/srv/qv/content/www", "/srv/qv/private", "/srv/qv/private", ""},
        {"/srv/qv/served", "", nullptr, "match-dir is required"},
        {"/srv/qv/www", "", nullptr, "match-dir is required"},
        {"/srv/qv/content/www", "/srv/qv/content/www", nullptr, "inside the served"},
        {"/srv/qv/content/www", "/srv/qv/content/www/match", nullptr, "inside the served"},
        {"/srv/qv/content/www", "/srv/qv/content/www/question/..", nullptr, "inside the served"},
        {"/srv/qv/content/www", "/srv/qv/content/www-match", "/srv/qv/content/www-match", ""},
    };
    // The refused and accepted paths show how the comparison must work: "www/question/.." is www
    // itself once normalised, while "www-match" shares the text prefix but is a sibling directory.
    for (const Case& c : cases) {
        auto result = loadServerConfig({"--content-dir", c.contentDir, "--match-dir", c.matchDir}, {});
        if (c.resolved) {
            EXPECT_EQ(result.error, "") << c.contentDir << " " << c.matchDir;
            EXPECT_EQ(result.config.matchDir, c.resolved) << c.contentDir << " " << c.matchDir;
        } else {
            EXPECT_NE(result.error.find(c.errorPart), std::string::npos) << c.contentDir << " " << c.matchDir << ": "
                                                                          << result.error;
        }
    }
}

// The database setting comes from the file, the environment or a flag like every other; its
// password never reaches the help, an error message or a log line.
TEST(ServerConfig, TheDatabaseSettingNeverShowsItsPassword) {
    auto fromEnvironment = loadServerConfig({}, {{"QUORVANTA_DATABASE", "postgresql://qv:s3cret@db.example/quorvanta"}});
    ASSERT_EQ(fromEnvironment.error, "");
    EXPECT_EQ(fromEnvironment.config.database, "postgresql://qv:s3cret@db.example/quorvanta");
    auto refused = loadServerConfig({"--database", "mysql://qv:s3cret@db.example/quorvanta"}, {});
    EXPECT_NE(refused.error.find("bad value"), std::string::npos);
    EXPECT_EQ(refused.error.find("s3cret"), std::string::npos) << refused.error;
    struct Case {
        const char* url;
        const char* shown;
    } cases[] = {
        {"postgresql://qv:s3cret@db.example:5432/quorvanta", "postgresql://qv:***@db.example:5432/quorvanta"},
        {"postgres://qv@db.example/quorvanta", "postgres://qv@db.example/quorvanta"},
        {"postgresql:///quorvanta?host=/run/pg&password=s3cret&port=5433", "postgresql:///quorvanta?host=/run/pg&password=***&port=5433"},
        {"postgresql://db.example/quorvanta?user=qv&password='s 3'", "postgresql://db.example/quorvanta?user=qv&password=***"},
    };
    for (const Case& c : cases) EXPECT_EQ(server::redactedDatabaseUrl(c.url), c.shown) << c.url;
}
