// The `quorvanta` executable as a user starts it: help, bad settings stopping with a message,
// a headless run that stops by itself, and a data folder that cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "integration/ChildProcess.h"

namespace {

using integration::runProcess;
using namespace std::chrono_literals;

// Starts the client executable with different arguments, environments and data folders, and checks
// its exit status and output. Status 0 stands for help or a run that ended as asked, status 2 for
// a start that was refused with a message on the error stream. The refusals that need just
// settings are rows of one parameterized test; those that need a prepared folder have tests of
// their own. Each such folder carries the process id in its name and is removed by its test.
TEST(ClientBinary, HelpListsTheSettingsAndExitsZero) {
    const auto r = runProcess({QV_CLIENT_BINARY, "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: quorvanta"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--autoplay PLAN"), std::string::npos);
    EXPECT_NE(r.out.find("Autoplay plans: accept challenge duel login"), std::string::npos) << r.out;
}

// One refused start: what is added to the command line and the environment, and a piece of the
// message it must print.
struct BadStart {
    const char* name;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    const char* message;
};

// Test listings show the case name, not the bytes of the case.
void PrintTo(const BadStart& c, std::ostream* out) {
    *out << c.name;
}


class ClientBinaryBadStart : public ::testing::TestWithParam<BadStart> {};

TEST_P(ClientBinaryBadStart, StopsWithStatusTwoAndAClearMessage) {
    // The case's own arguments come after these; a case with none, such as BadEnvironment, fails
    // through its environment alone.
    std::vector<std::string> arguments = {QV_CLIENT_BINARY, "--headless"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    // No --quit-after is given, so the 20 seconds bound a client that accepts the setting and
    // keeps running.
    const auto r = runProcess(arguments, GetParam().environment, 20s);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

// The last argument turns each case's name into the end of the test's name, so names must be
// unique and made of letters, digits or underscores. /proc/version is a file, so no folder can be
// made below it, even by root.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClientBinaryBadStart,
    ::testing::Values(
        BadStart{"BadServer", {"--server", "nowhere"}, {}, "quorvanta: --bad value 'nowhere' for server: expected HOST:PORT"},
        BadStart{"UnknownPlan", {"--autoplay", "sleep"}, {}, "unknown plan"},
        BadStart{"BadEnvironment", {}, {{"QUORVANTA_CLIENT_LANGUAGE", "english"}}, "QUORVANTA_CLIENT_LANGUAGE: bad value"},
        BadStart{"DataDirIsAFile", {"--data-dir", "/proc/version/x"}, {}, "cannot create the data folder"},
        BadStart{"NoResources", {"--resources", "/nonexistent/res"}, {}, "no resource folder at /nonexistent/res"}),
    [](const ::testing::TestParamInfo<BadStart>& info) { return std::string(info.param.name); });

TEST(ClientBinary, ReadOnlyDataFolderStopsBeforeTheGameStarts) {
    // Permission bits do not hold root back, so the refusal expected below would not come.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qv-readonly-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    ::chmod(dir.c_str(), 0555);
    // Mode 0555 lets the client enter and list the folder but create nothing in it.
    const auto r = runProcess({QV_CLIENT_BINARY, "--headless", "--data-dir", dir.string()}, {}, 20s);
    ::chmod(dir.c_str(), 0755);
    // Needs the 0755 restored above, since deleting entries takes write permission on their
    // folder. It comes before the checks so that a failure leaves nothing behind.
    std::filesystem::remove_all(dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot write into the data folder"), std::string::npos) << r.err;
}

TEST(ClientBinary, HeadlessRunStopsByItselfAfterQuitAfter) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qv-client-run-" + std::to_string(getpid()));
    // The folder must be absent at the start, so that finding it afterwards shows the client
    // created it.
    std::filesystem::remove_all(dir);
    // No server listens on the port: the game keeps running without it until the set time.
    const auto r = runProcess({QV_CLIENT_BINARY, "--headless", "--quit-after", "0.5", "--data-dir", dir.string(),
                               "--server", "127.0.0.1:1", "--content", "http://127.0.0.1:1"},
                              {}, 30s);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

TEST(ClientBinary, AnUnreadableDeviceIdStopsTheGameAndIsLeftAsItIs) {
    // The player's identity is in that file: the client must not start as someone new.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qv-device-id-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    // A folder in place of the identity file cannot be read as a file by any user, so unlike the
    // read-only test this one needs no skip for root.
    std::filesystem::create_directories(dir / "device-id");
    const auto r = runProcess({QV_CLIENT_BINARY, "--headless", "--quit-after", "0.5", "--data-dir", dir.string(),
                               "--server", "127.0.0.1:1", "--content", "http://127.0.0.1:1"},
                              {}, 30s);
    // With --quit-after 0.5 a client that carried on would exit with 0, so 2 shows that it
    // refused.
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("quorvanta: " + (dir / "device-id").string() + " is a folder"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::is_directory(dir / "device-id"));
    // The entry must not have been set aside under another name to make room for a new identity.
    EXPECT_FALSE(std::filesystem::exists(dir / "device-id.unusable"));
    std::filesystem::remove_all(dir);
}

}  // namespace
