// The desktop's device services: identifiers kept across restarts, the build's version, mail
// through the opener's argument vector, vibration without a haptic device.

#include <sys/stat.h>

#include <regex>

#include "DesktopHost.h"
#include "DesktopTestSupport.h"
#include "StoredIdentifier.h"
#include "data/SoundHelper.h"
#include "plugins/NativeCall.h"

namespace {

using desktophost::DesktopHost;
using desktophost::DesktopHostSettings;
using desktophost::StoredIdentifier;
using desktoptest::quietSettings;

// Version 4 form in lowercase hex: the third group begins with 4 and the fourth with 8, 9, a or b.
// A trailing newline does not match, so an identifier has to come back without the line end it is
// stored with.
const std::regex UUID_V4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");

using DeviceServices = desktoptest::DesktopTest;

// The two hosts share nothing but the writable folder, so whatever the second one knows of the
// first it must have read from disk. The first is shut down and destroyed before the second is
// made, as a restart would do.
TEST_F(DeviceServices, TheDeviceIdentifierIsMadeOnceAndSurvivesARestart) {
    std::string first, token;
    {
        DesktopHost host;
        host.initialize(quietSettings());
        first = nativecall::getUniqueId();
        token = host.pushToken();
        host.shutdown();
    }
    EXPECT_TRUE(std::regex_match(first, UUID_V4)) << first;
    // The token is the 8 characters of "desktop-" followed by 36 characters of UUID, so substr(8)
    // leaves just the UUID. It is an identifier of its own, not the device identifier with a
    // prefix.
    EXPECT_TRUE(std::regex_match(token.substr(8), UUID_V4)) << token;
    EXPECT_EQ(token.substr(0, 8), "desktop-");
    EXPECT_NE(first, token.substr(8));
    EXPECT_EQ(desktoptest::readFile(writable / "device-id"), first + "\n");

    DesktopHost again;
    again.initialize(quietSettings());
    EXPECT_EQ(nativecall::getUniqueId(), first);
    EXPECT_EQ(again.pushToken(), token);
    again.shutdown();

    // The same host object is initialized again after its shutdown. A device identifier given in
    // the settings wins over the stored one for that run, and the file must still hold the first
    // one for later runs.
    DesktopHostSettings chosen = quietSettings();
    chosen.deviceId = "player-two";
    again.initialize(chosen);
    EXPECT_EQ(nativecall::getUniqueId(), "player-two");
    EXPECT_EQ(desktoptest::readFile(writable / "device-id"), first + "\n") << "an override is not stored";
}

TEST_F(DeviceServices, AStoredIdentifierIsKeptAndAnUnusableOneIsKeptAside) {
    // A file without a usable identifier is never overwritten: it moves aside, whole, and a new
    // identifier takes its place.
    struct Case {
        const char* name;
        std::string stored;  // null-free text to write, or "" with `write` false for none
        bool write;
        // True where the stored text must come back as the identifier. The loop compares it with
        // the literal "abc-123", so another kept case with different text needs that check changed
        // too.
        bool keepsStored;
    };
    // The binary case passes its length of 4 because the third byte is null: built from the bare
    // literal, the string would end after two bytes. The last case is 1,048,576 bytes long, so the
    // move aside is also checked on a large file.
    const std::vector<Case> cases = {
        {"missing", "", false, false},
        {"kept", "abc-123\n", true, true},
        {"empty", "", true, false},
        {"spaces", "two words\n", true, false},
        {"binary", std::string("\x01\xff\x00x", 4), true, false},
        {"too long", std::string(129, 'a'), true, false},
        {"garbled and large", std::string(1u << 20, '\xfe'), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = writable / (std::string("id-") + c.name);
        // This tells a missing file from an empty one, which both have "" as their text. The
        // stream is a temporary, closed at the end of the statement, so the text is on disk before
        // the loader looks.
        if (c.write)
            std::ofstream(path, std::ios::binary) << c.stored;
        std::string id, error;
        ASSERT_TRUE(StoredIdentifier::loadOrCreate(path.string(), "", id, error)) << error;
        if (c.keepsStored) {
            EXPECT_EQ(id, "abc-123");
            continue;
        }
        EXPECT_TRUE(std::regex_match(id, UUID_V4)) << id;
        EXPECT_EQ(desktoptest::readFile(path), id + "\n");
        const std::filesystem::path aside = path.string() + ".unusable";
        // Only a file that existed can be moved aside: "missing" leaves nothing behind, while
        // "empty" leaves an empty file there.
        EXPECT_EQ(std::filesystem::exists(aside), c.write);
        if (c.write) {
            EXPECT_EQ(desktoptest::readFile(aside), c.stored) << "the old file is kept as it was";
            // The log gathers the lines of all cases, so the path in the message is what ties the
            // line to this case.
            EXPECT_TRUE(logged("kept aside as " + aside.string()));
        }
    }

    // A second garbled file does not replace the first one kept aside.
    const std::filesystem::path path = writable / "id-twice";
    // The first round leaves a fresh identifier in the file. The second overwrites it with garbled
    // text, so the loader meets an unusable file while the name ending in .unusable is already
    // taken, and has to go on to .unusable.2.
    for (const char* garbled : {"first garbled\n", "second garbled\n"}) {
        std::ofstream(path) << garbled;
        std::string id, error;
        ASSERT_TRUE(StoredIdentifier::loadOrCreate(path.string(), "", id, error)) << error;
    }
    EXPECT_EQ(desktoptest::readFile(path.string() + ".unusable"), "first garbled\n");
    EXPECT_EQ(desktoptest::readFile(path.string() + ".unusable.2"), "second garbled\n");
}

TEST_F(DeviceServices, AnIdentifierThatCannotBeReadStopsTheHostAndStaysAsItIs) {
    // A device-id that is there but cannot be read (here a folder in its place, which even root
    // cannot read as a file) may still hold the player's account: nothing is made or moved, the
    // host says why and does not start.
    const std::filesystem::path path = writable / "device-id";
    std::filesystem::create_directory(path);
    std::ofstream(path / "inside") << "keep";

    std::string id, error;
    EXPECT_FALSE(StoredIdentifier::loadOrCreate(path.string(), "", id, error));
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_TRUE(id.empty());

    DesktopHost host;
    std::string hostError;
    EXPECT_FALSE(host.initialize(quietSettings(), &hostError));
    EXPECT_NE(hostError.find("device-id"), std::string::npos) << hostError;
    EXPECT_TRUE(logged("is a folder"));
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(desktoptest::readFile(path / "inside"), "keep");
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".unusable"));
    // Shutdown is called here on a host whose initialize returned false, so it has to cope with a
    // start that stopped early.
    host.shutdown();
}

// The opposite outcome to an unreadable identifier: no stored one can exist below a regular file,
// so no account is at stake and the call succeeds with a new identifier held in memory.
TEST_F(DeviceServices, AnIdentifierThatCannotBeStoredStillServesThisRun) {
    // A folder that is a file cannot hold one, even for root.
    std::ofstream(writable / "not-a-folder") << "x";
    std::string id, error;
    EXPECT_TRUE(StoredIdentifier::loadOrCreate((writable / "not-a-folder" / "device-id").string(), "", id, error))
        << error;
    EXPECT_TRUE(std::regex_match(id, UUID_V4));
    EXPECT_TRUE(logged("the identifier lasts for this run only"));
}

TEST_F(DeviceServices, TheVersionIsTheBuildsVersion) {
    DesktopHost host;
    host.initialize(quietSettings());
    EXPECT_EQ(nativecall::getVersion(), QV_PROJECT_VERSION);
}

TEST_F(DeviceServices, MailGoesToTheOpenerAsArgumentsAndNoShellReadsThem) {
    const std::filesystem::path script = root / "fake-mail-opener";
    const std::filesystem::path out = root / "arguments";
    // The script writes each argument it gets on a line of its own. The quoted "$@" keeps an
    // argument with spaces whole, and printf with %s prints it unchanged, so the file shows
    // exactly how the arguments were divided.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out.string() << "'\n";
    // A file made by a stream has no execute permission, and without it the script could not be
    // started.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);

    DesktopHostSettings settings = quietSettings();
    settings.mailProgram = script.string();
    DesktopHost host;
    host.initialize(settings);
    const std::filesystem::path trap = root / "trap";
    // If a shell read this text, either touch would create the trap file, and the quotes,
    // ampersand, pipe and redirection would break the argument up.
    const std::string subject = "Hi $(touch " + trap.string() + "); `touch " + trap.string() + "` \"q\" 'x' & | >";
    nativecall::mail(subject.c_str(), "dev@example.org");
    // The opener runs as a separate process. This has to wait for its end, or the arguments file
    // could be read before it is written.
    host.mailOpener().reap(true);

    EXPECT_EQ(desktoptest::readFile(out), "--subject\n" + subject + "\ndev@example.org\n");
    EXPECT_FALSE(std::filesystem::exists(trap));
    EXPECT_TRUE(logged("Subject: " + subject + ", mail to: dev@example.org"));
}

TEST_F(DeviceServices, AMissingMailOpenerIsLogged) {
    DesktopHostSettings settings = quietSettings();
    settings.mailProgram = (root / "no-such-opener").string();
    DesktopHost host;
    host.initialize(settings);
    EXPECT_FALSE(nativecall::mail("Hi", "dev@example.org"));
    EXPECT_TRUE(logged("cannot start the mail opener"));
}

// The browser: the address as the opener's one argument (no shell reads it), a missing opener
// reported as a failure, and headless the address only recorded.
TEST_F(DeviceServices, AddressesGoToTheBrowserAsOneArgumentAndHeadlessAreRecorded) {
    const std::filesystem::path script = root / "fake-browser";
    const std::filesystem::path out = root / "browser-arguments";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out.string() << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const std::filesystem::path trap = root / "trap";
    const std::string url = "http://127.0.0.1:9/page?a=1&b=$(touch " + trap.string() + ");`touch " + trap.string() + "`";
    {
        DesktopHostSettings settings = quietSettings();
        settings.addressProgram = script.string();
        DesktopHost host;
        host.initialize(settings);
        EXPECT_TRUE(nativecall::openUrl(url));
        host.addressOpener().reap(true);
        // A second argument would show up as a further line, so equality here also proves that the
        // address was the only one.
        EXPECT_EQ(desktoptest::readFile(out), url + "\n");
        EXPECT_FALSE(std::filesystem::exists(trap));
    }
    {
        DesktopHostSettings settings = quietSettings();
        settings.addressProgram = (root / "no-such-browser").string();
        settings.mailProgram = (root / "no-such-mail-opener").string();
        DesktopHost host;
        host.initialize(settings);
        EXPECT_FALSE(nativecall::openUrl(url));
        EXPECT_TRUE(logged("cannot start the address opener"));
        EXPECT_FALSE(nativecall::mail("Hi", "dev@example.org")) << "no xdg-email here either";
    }
    {
        DesktopHostSettings settings = quietSettings();
        // The program named here does not exist, so the two successes below show that recording
        // replaces starting the opener.
        settings.addressProgram = (root / "no-such-browser").string();
        settings.recordAddresses = true;
        DesktopHost host;
        host.initialize(settings);
        EXPECT_TRUE(nativecall::openUrl("http://127.0.0.1:9/first"));
        EXPECT_TRUE(nativecall::openUrl("http://127.0.0.1:9/second"));
        EXPECT_EQ(desktoptest::readFile(writable / DesktopHost::OPENED_ADDRESSES_FILE),
                  "http://127.0.0.1:9/first\nhttp://127.0.0.1:9/second\n");
    }
    // The hosts above get no shutdown call, so this relies on each one being uninstalled when its
    // block ends.
    EXPECT_FALSE(nativecall::openUrl(url)) << "no host, no browser";
}

TEST_F(DeviceServices, VibrationWithoutAHapticDeviceIsALogLine) {
    DesktopHost host;
    host.initialize(quietSettings());
    // The helper is shared by the whole process, and its switch may hold what an earlier test
    // left, so it is set here first.
    SoundHelper::shared()->vibrateEnabled = true;
    SoundHelper::shared()->vibrateSmall();
    EXPECT_TRUE(logged("vibrate 50 ms (no haptic device)"));
}

TEST_F(DeviceServices, ShutdownUninstallsTheHost) {
    DesktopHost host;
    host.initialize(quietSettings());
    EXPECT_EQ(plugin::HostServices::installed(), &host);
    // The host object is still alive after this call, so the null pointer and the empty identifier
    // below come from the shutdown itself and not from destruction.
    host.shutdown();
    EXPECT_EQ(plugin::HostServices::installed(), nullptr);
    EXPECT_EQ(nativecall::getUniqueId(), "");
}

}  // namespace
