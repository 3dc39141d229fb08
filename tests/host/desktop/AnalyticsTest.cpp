// Analytics on the desktop: hits from the analytics component become JSON lines in the
// writable directory at each dispatch and at the dispatch period; hits that cannot be written
// wait for the next dispatch.

#include <rapidjson/document.h>

#include <sstream>

#include "DesktopHost.h"
#include "DesktopTestSupport.h"
#include "plugins/GAHelper.h"

namespace {

using desktophost::AnalyticsLog;
using desktophost::DesktopHost;

class Analytics : public desktoptest::DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        host.initialize(desktoptest::quietSettings());
    }
    void TearDown() override {
        host.shutdown();
        DesktopTest::TearDown();
    }
    // Each line of the file as a parsed JSON object, without its time (checked to be there).
    std::vector<std::string> hits() {
        std::vector<std::string> out;
        std::istringstream lines(desktoptest::readFile(writable / AnalyticsLog::FILE_NAME));
        // One line has to be one complete object. A newline inside a label must therefore be
        // escaped, or the record would break in two here and fail to parse.
        for (std::string line; std::getline(lines, line);) {
            rapidjson::Document hit;
            hit.Parse(line.c_str());
            EXPECT_FALSE(hit.HasParseError()) << line;
            // The expectation above records a failure but does not leave the function, so a bad
            // line is skipped before its members are read.
            if (hit.HasParseError() || !hit.IsObject())
                continue;
            EXPECT_TRUE(hit.HasMember("time") && hit["time"].IsString()) << line;
            std::string summary = hit["hit"].GetString();
            // The summary follows this order whatever the order in the file, and absent fields
            // leave no trace: a screen hit becomes "screen name=Android_Home".
            for (const char* field : {"name", "category", "action", "label"})
                if (hit.HasMember(field))
                    summary += std::string(" ") + field + "=" + hit[field].GetString();
            // The value is a JSON number, not a string, so it is read apart from the text fields;
            // -5 keeps its sign.
            if (hit.HasMember("value"))
                summary += " value=" + std::to_string(hit["value"].GetInt());
            out.push_back(summary);
        }
        return out;
    }

    DesktopHost host;
};

TEST_F(Analytics, EachScreenAndEventIsWrittenAtOnceAsOneJsonLine) {
    GAHelper* analytics = GAHelper::shared();
    analytics->initialize();
    analytics->startSession();
    EXPECT_TRUE(hits().empty()) << "a session start waits for the next dispatch";
    // This hit is dispatched at once and takes the waiting session start with it, which is why
    // "session_start" comes first in the file.
    analytics->logScreen(GAHelper::SCREEN_HOME);
    // The label holds quotes, a newline, a backslash and a two-byte UTF-8 character, which must
    // all come back unchanged after escaping and parsing. The prefix "Android_" is put in front of
    // it on the way.
    analytics->logEvent(GAHelper::EVENT_CATEGORY_CHALLENGE, GAHelper::EVENT_ACTION_CHALLENGE_LOSE,
                        "say \"hi\"\n\\ \xC3\xA9", -5);
    EXPECT_EQ(hits(), (std::vector<std::string>{
                          "session_start", "screen name=Android_Home",
                          "event category=cha_finish action=lose label=Android_say \"hi\"\n\\ \xC3\xA9 value=-5"}));
}

TEST_F(Analytics, QueuedHitsAreWrittenAtTheDispatchPeriod) {
    GAHelper::shared()->initialize();
    GAHelper::shared()->stopSession();
    // The first step stops one second short of the period; the second adds 1.5 s and so passes it
    // by half a second.
    frames(1, GAHelper::DISPATCH_PERIOD - 1.f);
    EXPECT_TRUE(hits().empty());
    frames(1, 1.5f);
    EXPECT_EQ(hits(), std::vector<std::string>{"session_stop"});
}

TEST_F(Analytics, HitsThatCannotBeWrittenWaitForTheNextDispatch) {
    // A regular file stands where a folder is needed, so opening a log beneath it fails whatever
    // the user's permissions.
    std::ofstream(root / "a-file") << "x";
    host.analytics().open((root / "a-file" / "analytics.jsonl").string());
    GAHelper::shared()->logScreen(GAHelper::SCREEN_CHALLENGE);
    EXPECT_TRUE(logged("cannot append analytics hits"));
    // The failed write leaves the hit in the queue instead of dropping it.
    EXPECT_EQ(host.analytics().queued(), 1u);

    host.analytics().open((writable / AnalyticsLog::FILE_NAME).string());
    // The new hit triggers a dispatch to the usable path, and the one held back is written ahead
    // of it, so the order of logging survives the failure.
    GAHelper::shared()->logScreen(GAHelper::SCREEN_PRACTIVE);
    EXPECT_EQ(hits(), (std::vector<std::string>{"screen name=Android_Challenge", "screen name=Android_Practive"}));
}

TEST_F(Analytics, ShutdownWritesWhatIsStillQueued) {
    GAHelper::shared()->startSession();
    // The fixture shuts the host down once more in TearDown, so a second shutdown has to be
    // harmless. The file outlives the host and can still be read.
    host.shutdown();
    EXPECT_EQ(hits(), std::vector<std::string>{"session_start"});
}

}  // namespace
