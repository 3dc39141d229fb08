#include "UiTestSupport.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/ui/DesktopWebViewImpl.h"
#include "engine/ui/RecordingWebViewImpl.h"
#include "engine/ui/WebView.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>

using namespace engine;
using namespace engine::ui;

namespace {

class WebViewTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        WebView::setImplFactory([] { return std::make_unique<RecordingWebViewImpl>(RecordingWebViewImpl::Mode::WAIT); });
        view = WebView::create();
        view->setOnDidFinishLoading([this](WebView*, const std::string& url) { finished.push_back(url); });
        view->setOnDidFailLoading([this](WebView*, const std::string& url) { failed.push_back(url); });
        scene->addChild(view);
    }
    void TearDown() override {
        WebView::setImplFactory(nullptr);
        UiTest::TearDown();
    }
    RecordingWebViewImpl& impl() { return *static_cast<RecordingWebViewImpl*>(view->getImpl()); }

    WebView* view = nullptr;
    std::vector<std::string> finished, failed;
};

}  // namespace

// The back button of the web dialog shows exactly when the view can go back after a load.
TEST_F(WebViewTest, HistoryGrowsWithFinishedLoadsAndGoesBack) {
    view->loadURL("http://127.0.0.1/tesvo/html/news.php");
    EXPECT_FALSE(view->canGoBack());
    ASSERT_TRUE(impl().completeNext(true));
    EXPECT_FALSE(view->canGoBack());
    view->loadURL("http://127.0.0.1/tesvo/html/ads.php");
    ASSERT_TRUE(impl().completeNext(true));
    EXPECT_TRUE(view->canGoBack());
    view->goBack();
    ASSERT_TRUE(impl().completeNext(true));
    EXPECT_FALSE(view->canGoBack());
    EXPECT_EQ(view->getCurrentURL(), "http://127.0.0.1/tesvo/html/news.php");
    EXPECT_EQ(finished.size(), 3u);
    EXPECT_TRUE(failed.empty());
}

TEST_F(WebViewTest, FailedLoadLeavesTheHistoryAsItWas) {
    view->loadURL("http://127.0.0.1/a");
    impl().completeNext(true);
    view->loadURL("http://127.0.0.1/b");
    impl().completeNext(false);
    EXPECT_EQ(failed, (std::vector<std::string>{"http://127.0.0.1/b"}));
    EXPECT_FALSE(view->canGoBack());
    EXPECT_EQ(view->getCurrentURL(), "http://127.0.0.1/a");
}

// Only web addresses reach the platform; anything else fails without being handed on.
TEST_F(WebViewTest, NonWebAddressesAreRefused) {
    for (const char* url : {"file:///etc/passwd", "--help", "javascript:alert(1)", "http://a\nb", ""}) {
        view->loadURL(url);
    }
    EXPECT_TRUE(impl().getLoadedUrls().empty());
    EXPECT_EQ(failed.size(), 5u);
    EXPECT_TRUE(logged("only http and https"));
}

// A result that arrives after its web view has gone is dropped: the desktop implementation
// joins its worker when the view goes, and the queued result finds nobody to call.
TEST_F(WebViewTest, ResultAfterTheViewIsGoneIsDropped) {
    const auto dir = std::filesystem::temp_directory_path() / ("qv-late-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto script = dir / "opener.sh";
    std::ofstream(script) << "#!/bin/sh\nexit 0\n";
    ::chmod(script.c_str(), 0755);
    WebView::setImplFactory([script] { return std::make_unique<DesktopWebViewImpl>(script.string()); });
    WebView* other = WebView::create();
    other->retain();
    int calls = 0;
    other->setOnDidFinishLoading([&](WebView*, const std::string&) { ++calls; });
    other->loadURL("https://127.0.0.1/x");
    other->release();
    AutoreleasePool::current().drain();
    frames(2, 0.016f);
    EXPECT_EQ(calls, 0);
    std::filesystem::remove_all(dir);
}

// The desktop implementation starts the opener directly: the address arrives as one argument,
// shell characters and all, and the result comes back on the main thread.
TEST_F(WebViewTest, DesktopOpenerGetsTheAddressAsOneArgument) {
    const auto dir = std::filesystem::temp_directory_path() / ("qv-opener-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto script = dir / "opener.sh";
    const auto record = dir / "args.txt";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << record.string() << "'\n";
    }
    ::chmod(script.c_str(), 0755);
    const std::string url = "https://127.0.0.1/p?a=1&b=$(touch " + (dir / "pwned").string() + ");echo x";
    bool done = false, ok = false;
    {
        DesktopWebViewImpl desktop(script.string());
        // Two loads in a row: the second also finds the first one's worker and joins it.
        for (int round = 0; round < 2; ++round) {
            done = ok = false;
            desktop.load(url, [&](bool loaded) {
                done = true;
                ok = loaded;
            });
            // The result is handed to the main thread; run frames until it arrives (bounded).
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!done && std::chrono::steady_clock::now() < deadline) {
                frames(1, 0.016f);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            ASSERT_TRUE(done) << "round " << round;
        }
    }
    EXPECT_TRUE(done);
    EXPECT_TRUE(ok);
    std::ifstream in(record);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "1\n" + url + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
    EXPECT_FALSE(DesktopWebViewImpl::runOpener((dir / "no-such-opener").string(), url));
    std::filesystem::remove_all(dir);
}
