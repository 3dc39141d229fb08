// The whole install of a language against the game server's own content service, serving the
// content tree that the build made: list, flags, texts, phrases and questions, then the
// question database and the texts read back from what was stored.

#include "ContentFixture.h"

#include "data/ContentConfig.h"
#include "data/DataBaseHelper.h"
#include "data/LanguagePack.h"
#include "data/LocalizedString.h"
#include "engine/base/EventCustom.h"
#include "engine/base/EventDispatcher.h"
#include "engine/network/HttpClient.h"
#include "server/http/ContentService.h"
#include "server/storage/SqliteStorage.h"

using content_test::ContentFixture;

// The links are built from the base address, so the service starts first, its port goes into
// ContentConfig, and updateLinks runs before anything is downloaded.
TEST_F(ContentFixture, BothLanguagesInstallFromTheGameServer)
{
    server::SqliteStorage storage((root / "server.db").string());
    server::ContentService service(QV_BUILT_CONTENT_DIR, storage);
    // Port 0 asks the system for a free one; the return value is the number that the links need.
    int port = service.start("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    ContentConfig::shared().setBaseUrl("http://127.0.0.1:" + std::to_string(port));
    LanguagePack::updateLinks();

    std::vector<std::string> events;
    // The error event ends the wait too, so a failed install shows in the comparison of events.
    for (const char* name : {LanguagePack::EVENT_DOWNLOAD_LANG_PACK_DONE, LanguagePack::EVENT_DATABASE_DOWNLOAD_SUCCEED,
                             LanguagePack::EVENT_DATABASE_DOWNLOAD_ERROR}) {
        std::string eventName = name;
        engine::Director::shared().getEventDispatcher()->addCustomEventListener(
            name, [&events, eventName](engine::EventCustom*) { events.push_back(eventName); });
    }
    LanguagePack pack;
    bool listed = false;
    pack.download([&](bool ok) { listed = ok; });
    // With flags still to fetch, the callback comes before the done event, so listed is already
    // set when this wait ends.
    ASSERT_TRUE(pumpUntil([&] { return !events.empty(); }));
    EXPECT_TRUE(listed);
    ASSERT_EQ(pack.languages.size(), 2u);
    EXPECT_EQ(pack.languages[0]->name, "Tiếng Việt");
    EXPECT_EQ(pack.languages[1]->name, "English");
    EXPECT_TRUE(std::filesystem::exists(writable / "1.png"));
    EXPECT_TRUE(std::filesystem::exists(writable / "2.png"));

    for (int lang : {1, 2}) {
        SCOPED_TRACE(lang);
        events.clear();
        pack.downloadDatabase(lang);
        ASSERT_TRUE(pumpUntil([&] { return !events.empty(); }));
        EXPECT_EQ(events, std::vector<std::string>{"db_download_succeed"});
        EXPECT_TRUE(pack.checkDatabaseInstalled(lang));

        // Neither loadSync nor LocalizedString is told a language, so langId must be set before
        // both.
        qozuser::UserData::shared()->langId = lang;
        db::DataBaseHelper database;
        database.loadSync();
        size_t total = 0;
        // Grades run from 1 to 15, and index 0 is not looked at. The total of 1500 would be 100 a
        // grade on average, but a single grade need only be non-empty.
        for (uint8_t grade = 1; grade <= 15; ++grade) {
            EXPECT_FALSE(database.questionsByLevel[grade].empty()) << int(grade);
            total += database.questionsByLevel[grade].size();
        }
        EXPECT_GE(total, 1500u);
        // Texts of the previous language stay cached until purged, even though langId has changed.
        PurgeLocalizedStringCache();
        EXPECT_EQ(LocalizedString("PLAYING_READY"), lang == 1 ? "Sẵn sàng?" : "Ready?");
    }
    PurgeLocalizedStringCache();
    engine::HttpClient::destroyInstance();
    service.stop();
    // The address and the links are shared by the whole process and would otherwise keep naming
    // the port of this stopped service.
    ContentConfig::shared().reset();
    LanguagePack::updateLinks();
}
