// FacebookHelper and the plug-in against the real social network: the sign-in stores the
// identity and the pictures, each callback runs once, refusals change nothing, the friend list
// is asked for once, shares reach the network, and the picture loader keeps to its folder.
#include "SandboxFixture.h"

#include <rapidjson/document.h>

#include <atomic>
#include <thread>

#include "GlobalNames.h"
#include "data/UserData.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/EventListenerCustom.h"
#include "engine/image/Image.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "plugins/Screenshot.h"
#include "plugins/SocialHooks.h"
#include "scenes/ScreenHooks.h"

using namespace socialtest;
using qozuser::FacebookHelper;
namespace fs = std::filesystem;

namespace {

// A missing key and a stored empty text both come back as "", so a check against "" accepts
// either.
std::string pref(const char* key) {
    return engine::UserDefault::shared().getStringForKey(key, "");
}

rapidjson::Document getJson(const std::string& path, const std::string& token, int port) {
    httplib::Client http("127.0.0.1", port);
    // The token joins an existing query with "&" or starts one with "?": "/me/feed" becomes
    // "/me/feed?access_token=...". A failed request is parsed as "{}", so the caller's HasMember
    // check fails instead of a null reply being read.
    auto reply = http.Get((path + (path.find('?') == std::string::npos ? "?" : "&") + "access_token=" + token).c_str());
    rapidjson::Document json;
    json.Parse(reply ? reply->body.c_str() : "{}");
    return json;
}

}  // namespace

// Tests sign in through login(), which runs frames until the helper answers, and then compare what
// the client stored with what the sandbox reports. The sandbox lives as long as the suite, so
// posts and pictures made by one test are still there for the next, while the client side starts
// empty.
class SocialHelper : public SandboxFixture {
protected:
    // Signs in through the helper and counts the callback's calls.
    int login(bool* result = nullptr) {
        // Reset here so that a test signing in several times, as the refusals do, gets a count for
        // each attempt.
        calls = 0;
        FacebookHelper::shared()->login([this, result](bool ok) {
            ++calls;
            if (result)
                *result = ok;
        });
        pumpUntil([this] { return calls > 0; });
        // The wait above ends at the first call. These extra frames let a second one arrive, so a
        // result of 1 means exactly once, and 0 means no answer within the limit.
        pumpFor(std::chrono::milliseconds(100));
        return calls;
    }
    int calls = 0;
};

TEST_F(SocialHelper, SignInStoresTheIdentityAndTheBlurredCover) {
    bool ok = false;
    EXPECT_EQ(login(&ok), 1) << "the callback runs once";
    ASSERT_TRUE(ok);
    EXPECT_EQ(pref("fb_id"), "10000001");
    EXPECT_EQ(pref("fb_name"), "Linh Trần");
    EXPECT_EQ(engine::UserDefault::shared().getIntegerForKey("last_login", 0), 2);
    FacebookHelper* helper = FacebookHelper::shared();
    // The sign-in callback does not wait for the pictures, so the files can be checked only after
    // both flags are set.
    ASSERT_TRUE(pumpUntil([&] { return helper->isLoadedProfile() && helper->isLoadedCover(); }));
    engine::Image cover;
    ASSERT_TRUE(cover.initWithImageFile((writable / "90000001.png").string()));
    EXPECT_EQ(cover.getWidth(), 640);
    EXPECT_TRUE(fs::exists(writable / "10000001.png"));
    EXPECT_TRUE(helper->verifyFbLogin());
    // The token reaches the server's login request, and never the log.
    EXPECT_EQ(helper->accessToken().rfind("sbx_", 0), 0u);
    // The prefix check above also proves the token is not empty. An empty text would be found in
    // every log line and make this count meaningless.
    EXPECT_EQ(logged(helper->accessToken()), 0);
}

// Signing in and being verified later are separate results: the callback reports success for this
// account, yet verifyFbLogin refuses the stored login because there is no cover.
TEST_F(SocialHelper, AnAccountWithoutACoverIsNotAVerifiedLogin) {
    signInAs("ana@sandbox.test");
    bool ok = false;
    login(&ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(pref("fb_cover_file"), "");
    EXPECT_FALSE(FacebookHelper::shared()->verifyFbLogin()) << "each start signs in again";
}

TEST_F(SocialHelper, RefusedSignInsCallBackOnceAndStoreNothing) {
    struct Case {
        const char* what;
        std::string graph;
        std::string password;
    } cases[] = {
        {"a wrong password", url(), "wrong"},
        {"no service listening", "http://127.0.0.1:9", "quorvanta"},
    };
    for (const Case& c : cases) {
        // Both the address and the password are set in each round, so the second case fails for
        // its address alone and not for the wrong password of the first.
        plugin::SocialPluginSettings settings = plugin::SocialPlugin::shared()->settings();
        settings.graphUrl = c.graph;
        settings.formPassword = c.password;
        plugin::SocialPlugin::shared()->configure(settings);
        // Starts as the opposite of the expected answer, so a callback that never ran cannot pass
        // for a refusal.
        bool ok = true;
        EXPECT_EQ(login(&ok), 1) << c.what;
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(pref("fb_id"), "") << c.what;
        EXPECT_FALSE(plugin::SocialPlugin::shared()->isLoggedIn()) << c.what;
    }
}

TEST_F(SocialHelper, TheFriendListIsAskedForOnceAndShareReachesTheNetwork) {
    // The friend list and the share both need a session, so the sign-in comes first.
    ASSERT_EQ(login(), 1);
    FacebookHelper* helper = FacebookHelper::shared();
    int loaded = 0;
    engine::EventListenerCustom* listener = engine::Director::shared().getEventDispatcher()->addCustomEventListener(
        FacebookHelper::EVENT_GET_INVITABLE_FRIENDS_SUCCESS, [&](engine::EventCustom*) { ++loaded; });
    // The return value tells whether a request was started. The second call has to come before any
    // frame runs, while the first is still open.
    EXPECT_TRUE(helper->loadInviteList());
    EXPECT_FALSE(helper->loadInviteList()) << "a second ask while the first is under way";
    ASSERT_TRUE(pumpUntil([&] { return loaded > 0; }));
    // Leaves time for a second event, which would mean that the refused call had sent a request
    // after all.
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(helper->getInvitableList().size(), 14u);
    // The listener holds a reference to a local counter and must be gone before the test returns.
    engine::Director::shared().getEventDispatcher()->removeEventListener(listener);

    int shares = 0;
    bool shared = false;
    helper->share([&](bool ok) {
        ++shares;
        shared = ok;
    });
    ASSERT_TRUE(pumpUntil([&] { return shares > 0; }));
    EXPECT_TRUE(shared);
    // Reads the post back from the network with the player's token instead of relying on the
    // callback's word.
    rapidjson::Document feed = getJson("/me/feed", helper->accessToken(), sandboxPort());
    ASSERT_TRUE(feed.HasMember("data"));
    // The exact count holds only while no earlier test of the suite shares a link from this
    // account, because the sandbox keeps its feed between tests.
    ASSERT_EQ(feed["data"].Size(), 1u);
    EXPECT_NE(std::string(feed["data"][0]["link"].GetString()).find("/plumo/app.php"), std::string::npos);

    // Logout twice: the second has nothing left to delete.
    helper->logout();
    helper->logout();
    EXPECT_EQ(pref("fb_id"), "");
    // Logout clears the list held in memory as well as the stored identity.
    EXPECT_TRUE(helper->getInvitableList().empty());
}

TEST_F(SocialHelper, AResultPictureIsSharedWithItsCaption) {
    engine::Director& director = engine::Director::shared();
    // The frame size differs from the design size on purpose: the shared picture is expected to be
    // 338 wide, the frame's width, and not 480.
    director.setFrameSize(engine::Size(338, 600));
    director.setDesignResolutionSize(480, 800, engine::ResolutionPolicy::FIXED_HEIGHT);
    engine::Scene* scene = engine::Scene::create();
    // The opaque layer gives the capture something to draw.
    scene->addChild(engine::LayerColor::create(engine::Color4B(64, 40, 140, 255)));
    director.runWithScene(scene);
    pumpFor(std::chrono::milliseconds(50));
    // The share below goes through screenhooks::current(), so the hooks have to be installed
    // before it.
    qozuser::installSocialHooks();

    // Not signed in yet: the share signs in first.
    std::vector<std::string> events;
    auto* dispatcher = director.getEventDispatcher();
    // The names are collected in a list, so the comparison below fails both when the event is
    // missing and when it comes twice.
    auto* done = dispatcher->addCustomEventListener(Screenshot::EVENT_CAPTURE_DONE,
                                                    [&](engine::EventCustom*) { events.push_back("done"); });
    const std::string caption = "Linh Trần scored 120 points in 90 seconds!";
    screenhooks::current().shareScreenshot(caption);
    // The hook takes no callback, so the end is read from the log. Waiting for either outcome lets
    // a failed share stop at once instead of using up the 20 s, and the check for onSharedFailed
    // then names the reason.
    ASSERT_TRUE(pumpUntil([&] { return logged("##FB onSharedSuccess") > 0 || logged("##FB onSharedFailed") > 0; }));
    dispatcher->removeEventListener(done);
    EXPECT_EQ(events, std::vector<std::string>{"done"});
    EXPECT_EQ(logged("##FB onSharedFailed"), 0);
    const std::string file = Screenshot::shared()->lastFileName();
    EXPECT_TRUE(fs::exists(writable / file)) << file;

    std::string token = FacebookHelper::shared()->accessToken();
    rapidjson::Document photos = getJson("/me/photos", token, sandboxPort());
    ASSERT_TRUE(photos.HasMember("data"));
    // Earlier pictures in the account are tolerated. Only the last entry is checked, which relies
    // on the newest picture being listed last.
    ASSERT_GE(photos["data"].Size(), 1u);
    const auto& last = photos["data"][photos["data"].Size() - 1];
    EXPECT_EQ(std::string(last["caption"].GetString()), caption);
    // Equal sizes show that the whole file arrived, not only its beginning.
    EXPECT_EQ(last["bytes"].GetUint64(), fs::file_size(writable / file));
    httplib::Client http("127.0.0.1", sandboxPort());
    // Fetches the stored picture again and decodes it, so the upload is checked as an image and
    // not just by its size.
    auto picture = http.Get(("/photos/" + std::string(last["id"].GetString()) + "?access_token=" + token).c_str());
    ASSERT_TRUE(picture && picture->status == 200);
    engine::Image kept;
    ASSERT_TRUE(
        kept.initWithImageData(reinterpret_cast<const unsigned char*>(picture->body.data()), picture->body.size()));
    EXPECT_EQ(kept.getWidth(), 338);
}

TEST_F(SocialHelper, ThePictureLoaderStoresOnlyPicturesInsideItsFolder) {
    AvatarFBLoader* loader = AvatarFBLoader::getInstance();
    std::vector<std::string> arrived;
    // The cast is valid only because events under this name are AvatarFBLoaderEvent objects.
    // Anything else sent under it would be misread.
    engine::EventListenerCustom* listener = engine::Director::shared().getEventDispatcher()->addCustomEventListener(
        AvatarFBLoaderLoadedNotification,
        [&](engine::EventCustom* event) { arrived.push_back(static_cast<AvatarFBLoaderEvent*>(event)->userId); });
    struct Case {
        const char* id;
        bool stored;
    } cases[] = {
        {"20000001", true},   // a plain picture, through the same-host redirect
        {"30000003", false},  // redirects to a file address
        {"30000004", false},  // redirects to another host
        {"30000005", false},  // a page, not a picture
        {"99999999", false},  // no such user: 404
        {"../../10000001", false},
    };
    // The downloads are started together, with no frames in between, so refused ones must not
    // disturb the good one.
    for (const Case& c : cases)
        loader->download(c.id, 0);
    loader->download("20000001", 0);  // already under way: no second request
    // A failed download raises no event, so the end is seen by isDownloading turning false. An id
    // that was never taken up counts as finished too.
    ASSERT_TRUE(pumpUntil([&] {
        for (const Case& c : cases)
            if (loader->isDownloading(c.id))
                return false;
        return true;
    }));
    pumpFor(std::chrono::milliseconds(50));
    // One entry proves two things: the repeated request gave no second event, and none of the
    // refused ids was announced.
    EXPECT_EQ(arrived, std::vector<std::string>{"20000001"});
    for (const Case& c : cases)
        EXPECT_EQ(loader->isPhotoExist(c.id), c.stored) << c.id;
    // From the picture folder, "../../10000001" climbs past facebook-images and the writable
    // folder, so an escaped file would land beside the writable folder, where this looks.
    EXPECT_FALSE(fs::exists(writable.parent_path() / "10000001.png"));
    size_t files = 0;
    // The walk is recursive and counts whatever it finds, so a partial file or a subfolder left by
    // a refused download would raise the count above 1.
    for (const auto& entry : fs::recursive_directory_iterator(writable / "facebook-images")) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);
    EXPECT_NE(loader->loadTexture("20000001"), loader->loadTexture("no-photo")) << "a missing photo shows the stand-in";
    engine::Director::shared().getEventDispatcher()->removeEventListener(listener);
}

TEST_F(SocialHelper, TheBrowserSignInComesBackThroughTheLoopbackRedirect) {
    // The "browser": reads the login page it is sent to, fills its form as the player would and
    // follows the redirect to the game's loopback address.
    std::thread browser;
    std::string opened;
    std::atomic<int> redirectStatus{0};
    std::atomic<int> postStatus{0};
    plugin::SocialPluginSettings settings = plugin::SocialPlugin::shared()->settings();
    settings.mode = plugin::SocialPluginSettings::LoginMode::BROWSER;
    // Stands in for the system's browser launcher and returns at once. The page is handled on its
    // own thread, so login() can go on running frames meanwhile.
    settings.openBrowser = [&](const std::string& address) {
        opened = address;
        // The address is copied because the parameter may be gone once openBrowser returns. The
        // other captures are references to the test's locals, which is why the thread is joined
        // before the test ends.
        browser = std::thread([&, address] {
            httplib::Client service("127.0.0.1", sandboxPort());
            auto page = service.Get(address.substr(url().size()).c_str());
            if (!page || page->status != 200)
                return;
            auto field = [&](const std::string& name) {
                size_t at = page->body.find("name=\"" + name + "\" value=\"");
                if (at == std::string::npos)
                    return std::string();
                // 15 is the fixed text around the name: 6 characters before it and 9 after it, up
                // to the opening quote of the value. For "state" the value starts 5 + 15 = 20
                // characters after the match.
                at += name.size() + 15;
                return page->body.substr(at, page->body.find('"', at) - at);
            };
            std::string redirect = field("redirect_uri");
            // A stray request with another state changes nothing.
            httplib::Client loopback(redirect.substr(0, redirect.find("/callback")));
            // Sent before the real answer, while the game is still listening. It must be turned
            // away without ending the sign-in, or the genuine redirect would find nobody waiting.
            auto stray = loopback.Get("/callback?access_token=sbx_stray&expires_in=60&state=other");
            redirectStatus = stray ? stray->status : -1;
            // The redirect address is encoded because it is itself a URL inside a form field. The
            // state goes back as the page gave it, since the listener answers 400 to another one.
            auto posted = service.Post("/dialog/oauth",
                                       "email=minh%40sandbox.test&password=quorvanta&redirect_uri=" +
                                           plugin::SocialPlugin::urlEncode(redirect) + "&state=" + field("state"),
                                       "application/x-www-form-urlencoded");
            if (posted && posted->status == 302) {
                // The browser follows the redirect to the game's listener.
                std::string location = posted->get_header_value("Location");
                size_t path = location.find("/callback");
                // The redirect leads to the game's listener on another port, so it needs a client
                // of its own. Its answer replaces the form's, and postStatus then holds the status
                // of the last step reached.
                httplib::Client game(location.substr(0, path));
                posted = game.Get(location.substr(path).c_str());
            }
            postStatus = posted ? posted->status : -1;
        });
    };
    plugin::SocialPlugin::shared()->configure(settings);
    bool ok = false;
    EXPECT_EQ(login(&ok), 1);
    // The thread exists only if the plug-in opened the browser. Joining it makes its results ready
    // to read, and destroying a thread that is still joinable would end the program.
    if (browser.joinable())
        browser.join();
    EXPECT_TRUE(ok) << "the form's answer: " << postStatus.load();
    EXPECT_EQ(opened.rfind(url() + "/dialog/oauth?", 0), 0u) << opened;
    EXPECT_EQ(redirectStatus.load(), 400) << "the redirect with another state was taken";
    EXPECT_EQ(pref("fb_id"), "10000002");
    // Together with the 400 above, this shows that the stray token was not kept, even though it
    // arrived first.
    EXPECT_NE(plugin::SocialPlugin::shared()->getAccessToken(), "sbx_stray");
    // Only the player can read the kept session.
    auto perms = fs::status(writable / plugin::SocialPlugin::SESSION_FILE).permissions();
    // The mask picks out the group and other bits, so owner-only permissions such as 0600 give
    // none, while 0640 would fail.
    EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

TEST_F(SocialHelper, ABrowserSignInThatIsNeverFinishedTimesOut) {
    plugin::SocialPluginSettings settings = plugin::SocialPlugin::shared()->settings();
    settings.mode = plugin::SocialPluginSettings::LoginMode::BROWSER;
    // Short enough for the plug-in to give up well inside the 20 s that login() waits. Otherwise
    // the count would be 0 instead of one refusal.
    settings.browserSeconds = 2.f;
    // The page is never opened, so no redirect can arrive and only the time limit can end the
    // sign-in.
    settings.openBrowser = [](const std::string&) {};
    plugin::SocialPlugin::shared()->configure(settings);
    bool ok = true;
    EXPECT_EQ(login(&ok), 1);
    EXPECT_FALSE(ok);
    EXPECT_EQ(logged("the sign-in was not finished in time"), 1);
}

TEST_F(SocialHelper, AnOpponentsSocialPhotoIsFetchedIntoTheCacheAndShownFromIt) {
    qozuser::PlayerData social;
    social.loginType = qozuser::PlayerData::LOGIN_SOCIAL;
    social.avatar = "20000003";
    qozuser::PlayerData device;
    device.loginType = qozuser::PlayerData::LOGIN_DEVICE;
    device.avatar = "7";
    // Called from the connection's thread, as the match reply is read there.
    std::thread([&] {
        // The join makes the results visible to this thread and keeps both players alive while
        // they are in use.
        AvatarFBLoader::useCachedPhoto(&social);
        AvatarFBLoader::useCachedPhoto(&device);
    }).join();
    // The path is filled in before the picture exists. The download finishes later, while frames
    // run, so whoever draws the player must cope with a file that is not there yet.
    EXPECT_EQ(social.profilePhotoFile, "facebook-images/20000003.png");
    // A device player's avatar "7" is not a social id, so it gets no photo path.
    EXPECT_EQ(device.profilePhotoFile, "");
    ASSERT_TRUE(pumpUntil([] { return AvatarFBLoader::getInstance()->isPhotoExist("20000003"); }));
    engine::Image photo;
    // The stored path is relative to the writable folder, and decoding the file shows that a real
    // picture arrived under exactly that name.
    EXPECT_TRUE(photo.initWithImageFile((writable / social.profilePhotoFile).string()));
}
