// The client's settings: each option from the file, the environment and the flags in that order
// of strength, and a clear message for every bad value.
#include "ClientOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace client {
namespace {

// The order matters: the tests below expect the names listed as "login duel", both in the
// unknown-plan message and in the help text.
const std::vector<std::string> PLANS = {"login", "duel"};

// The environment is an ordinary map argument, so a case states its variables without setting them
// in the test process; left out, it is empty.
ClientOptionsResult load(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment = {}) {
    return loadClientOptions(arguments, environment, PLANS);
}

TEST(ClientOptions, EveryFlagFillsItsOption) {
    // Both spellings of a valued flag are covered: --content is joined to its value by an equals
    // sign, the others take the next argument.
    const ClientOptionsResult r =
        load({"--headless", "--server", "10.0.0.5:7001", "--content=http://127.0.0.1:9000", "--data-dir", "/tmp/p1",
              "--device-id", "dev-1", "--language", "2", "--screenshots", "/tmp/shots", "--quit-after", "2.5",
              "--autoplay", "login", "--resources", "/tmp/res"});
    ASSERT_EQ(r.error, "");
    const ClientOptions& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.serverHost, "10.0.0.5");
    EXPECT_EQ(o.serverPort, 7001);
    EXPECT_EQ(o.contentUrl, "http://127.0.0.1:9000");
    EXPECT_EQ(o.dataDir, "/tmp/p1");
    EXPECT_EQ(o.deviceId, "dev-1");
    EXPECT_EQ(o.language, 2);
    EXPECT_EQ(o.screenshotsDir, "/tmp/shots");
    EXPECT_DOUBLE_EQ(o.quitAfterSeconds, 2.5);
    EXPECT_EQ(o.autoplayPlan, "login");
    EXPECT_EQ(o.resourceDir, "/tmp/res");
}

TEST(ClientOptions, NothingGivenLeavesTheCoreDefaults) {
    const ClientOptionsResult r = load({});
    ASSERT_EQ(r.error, "");
    EXPECT_FALSE(r.options.headless);
    // Text options nobody set come back empty, so the loader fills in no address of its own.
    EXPECT_EQ(r.options.serverHost, "");
    EXPECT_EQ(r.options.contentUrl, "");
    // -1 marks that no language was given. It cannot be mistaken for 0, which the bad-value cases
    // below show is refused when given.
    EXPECT_EQ(r.options.language, -1);
    EXPECT_EQ(r.options.autoplayPlan, "");
}

// One refused command line. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits or underscores. errorPart is a fragment of the message, which leaves
// the rest of the wording free to change.
struct BadCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* errorPart;
};

// Test listings show the case name, not the bytes of the case.
void PrintTo(const BadCase& c, std::ostream* out) {
    *out << c.name;
}


class ClientOptionsBadValue : public ::testing::TestWithParam<BadCase> {};

TEST_P(ClientOptionsBadValue, StopsWithAMessageNamingTheSetting) {
    const ClientOptionsResult r = load(GetParam().arguments);
    // A value wrongly accepted fails here too: its error is empty, and no fragment can be found in
    // an empty string.
    EXPECT_NE(r.error.find(GetParam().errorPart), std::string::npos) << r.error;
}

// The port rows lie on both sides of the range, 0 below and 70000 above 65535, and a word gets the
// same message. NaN has its own row because it compares false with every number, so a plain "less
// than zero" check would let it through.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClientOptionsBadValue,
    ::testing::Values(BadCase{"ServerWithoutPort", {"--server", "localhost"}, "server: expected HOST:PORT"},
                      BadCase{"ServerWithoutHost", {"--server", ":6868"}, "server: expected HOST:PORT"},
                      BadCase{"ServerPortZero", {"--server", "h:0"}, "1 to 65535"},
                      BadCase{"ServerPortTooBig", {"--server", "h:70000"}, "1 to 65535"},
                      BadCase{"ServerPortWord", {"--server", "h:http"}, "1 to 65535"},
                      BadCase{"ContentNotHttp", {"--content", "ftp://x"}, "content: expected an http"},
                      BadCase{"ContentWithBlank", {"--content", "http://a b"}, "content: expected an http"},
                      BadCase{"LanguageWord", {"--language", "en"}, "language: expected a language id"},
                      BadCase{"LanguageZero", {"--language", "0"}, "language: expected a language id"},
                      BadCase{"QuitAfterNegative", {"--quit-after", "-1"}, "quit-after: expected a number"},
                      BadCase{"QuitAfterWord", {"--quit-after", "soon"}, "quit-after: expected a number"},
                      BadCase{"QuitAfterNaN", {"--quit-after", "nan"}, "quit-after: expected a number"},
                      BadCase{"UnknownPlan", {"--autoplay", "fly"}, "unknown plan (known: login duel)"},
                      BadCase{"EmptyDataDir", {"--data-dir="}, "data-dir: the value is empty"},
                      BadCase{"HeadlessWord", {"--headless=maybe"}, "headless: expected on or off"},
                      BadCase{"UnknownFlag", {"--colour", "red"}, "unknown setting 'colour'"},
                      BadCase{"NotAFlag", {"play"}, "unexpected argument 'play'"},
                      BadCase{"MissingValue", {"--server"}, "missing value for --server"},
                      BadCase{"MissingSettingsFile", {"--config", "/nonexistent/qv.cfg"}, "cannot read the settings file"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// Each setting comes from a different mix of sources: the server from all three, the language from
// the file and the environment, the device id from the file alone and the plan from the
// environment alone.
TEST(ClientOptions, FlagsBeatTheEnvironmentWhichBeatsTheFile) {
    const std::string file = std::filesystem::temp_directory_path() / ("qv-client-options-" + std::to_string(::getpid()) + ".cfg");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loader opens it. The text also covers a comment line and blanks around the
    // equals sign.
    std::ofstream(file) << "# a player's settings\n"
                           "server = 10.0.0.1:6000\n"
                           "language = 1\n"
                           "device-id = from-file\n"
                           "headless = on\n";
    const ClientOptionsResult r = load({"--config", file, "--server", "10.0.0.3:6002"},
                                       {{"QUORVANTA_CLIENT_SERVER", "10.0.0.2:6001"},
                                        {"QUORVANTA_CLIENT_LANGUAGE", "2"},
                                        {"QUORVANTA_CLIENT_AUTOPLAY", "duel"}});
    // Removed before the checks, because a failing ASSERT leaves the test at once and would keep
    // the file behind.
    std::filesystem::remove(file);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.serverHost, "10.0.0.3");  // flag
    EXPECT_EQ(r.options.language, 2);             // environment over file
    EXPECT_EQ(r.options.deviceId, "from-file");   // file alone
    // The file has to write the switch out as "on", while on the command line the bare flag is
    // enough.
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.autoplayPlan, "duel");
}

TEST(ClientOptions, BadSettingsFileLineAndBadEnvironmentNameTheirSource) {
    const std::string file = std::filesystem::temp_directory_path() / ("qv-client-bad-" + std::to_string(::getpid()) + ".cfg");
    // The second line has no equals sign. Lines count from 1, so the expected message starts with
    // the path and ":2:".
    std::ofstream(file) << "language = 1\nnot a setting\n";
    // The settings file is named through the environment this time, not with --config.
    const ClientOptionsResult fromFile = load({}, {{"QUORVANTA_CLIENT_CONFIG", file}});
    std::filesystem::remove(file);
    EXPECT_EQ(fromFile.error, file + ":2: expected key=value");

    const ClientOptionsResult fromEnvironment = load({}, {{"QUORVANTA_CLIENT_QUIT_AFTER", "x"}});
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: the variable's name must open the message, and whatever follows the prefix is free.
    EXPECT_EQ(fromEnvironment.error.rfind("QUORVANTA_CLIENT_QUIT_AFTER: bad value 'x' for quit-after", 0), 0u)
        << fromEnvironment.error;
}

TEST(ClientOptions, HelpStopsReadingAndListsEverySettingAndPlan) {
    // "bad" has no port and would be an error by itself, yet the help request after it must still
    // be noticed.
    const ClientOptionsResult r = load({"--server", "bad", "--help"});
    EXPECT_TRUE(r.helpRequested);
    const std::string help = clientHelpText(PLANS);
    for (const char* part : {"--server HOST:PORT", "--content URL", "--data-dir DIR", "--device-id ID", "--language ID",
                             "--screenshots DIR", "--quit-after SECONDS", "--autoplay PLAN", "--headless", "--help",
                             "Autoplay plans: login duel"}) {
        EXPECT_NE(help.find(part), std::string::npos) << part;
    }
}

}  // namespace
}  // namespace client
