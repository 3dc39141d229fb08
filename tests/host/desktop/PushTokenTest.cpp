// The desktop's push token end to end: made by the host, handed to the push component at the
// first frame, and registered with the real server's content service at the login.

#include "Classes/plugins/StoredPushTokens.h"
#include "DesktopHost.h"
#include "DesktopTestSupport.h"
#include "data/ContentConfig.h"
#include "data/EventCenter.h"
#include "data/UserData.h"
#include "engine/network/HttpClient.h"
#include "plugins/GCMHelper.h"

namespace {

using desktophost::DesktopHost;
using desktophost::DesktopHostSettings;

using PushToken = desktoptest::DesktopTest;

TEST_F(PushToken, TheDesktopTokenIsRegisteredWithTheServerAtTheLogin) {
    servertest::ScratchServer server("desktop-push");
    ASSERT_TRUE(server.started());
    ContentConfig::shared().setBaseUrl(plugintest::baseUrl(server));
    qozuser::UserData::shared()->platformCode = 1;
    qozuser::UserData::shared()->me->id = -1;

    DesktopHostSettings settings = desktoptest::quietSettings();
    settings.deliverPushToken = true;
    DesktopHost host;
    host.initialize(settings);
    plugin::GCMHelper::shared()->initialize();
    frames(1);
    EXPECT_EQ(engine::UserDefault::shared().getStringForKey("key_registration_token"), host.pushToken());

    qozuser::UserData::shared()->me->id = 77;
    EventCenter::shared()->dispatchEvent(EventCenter::EVENT_LOGIN);
    ASSERT_TRUE(pumpUntil([&] { return logged("Send token successfully") || logged("Response failed"); }));
    EXPECT_EQ(plugintest::storedPushTokens(server),
              (std::vector<plugintest::PushToken>{{host.pushToken(), "77", "1"}}));

    plugin::GCMHelper::shared()->shutdown();
    host.shutdown();
    engine::HttpClient::destroyInstance();
    ContentConfig::shared().reset();
    qozuser::UserData::shared()->me->id = -1;
}

}  // namespace
