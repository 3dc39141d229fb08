// A web page inside the game: load an address, go back through the pages shown, and hear when
// a page has finished or failed. The page itself is shown by a platform implementation (the
// system browser on the desktop). Only http and https addresses are loaded.
#pragma once

#include "engine/ui/WebViewImpl.h"
#include "engine/ui/Widget.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine::ui {

class WebView : public Widget {
public:
    using ImplFactory = std::function<std::unique_ptr<WebViewImpl>()>;
    using ccWebViewCallback = std::function<void(WebView* sender, const std::string& url)>;
    using ccWebViewShouldStart = std::function<bool(WebView* sender, const std::string& url)>;

    static WebView* create();
    // The implementation new web views get; the default opens the system browser.
    static void setImplFactory(ImplFactory factory);
    static ImplFactory defaultImplFactory();

    void loadURL(const std::string& url);
    bool canGoBack() const { return current_ > 0; }
    void goBack();
    // The address of the page shown, empty before the first load has finished.
    std::string getCurrentURL() const;

    void setOnShouldStartLoading(ccWebViewShouldStart callback) { shouldStart_ = std::move(callback); }
    void setOnDidFinishLoading(ccWebViewCallback callback) { didFinish_ = std::move(callback); }
    void setOnDidFailLoading(ccWebViewCallback callback) { didFail_ = std::move(callback); }
    void setOnJSCallback(ccWebViewCallback callback) { jsCallback_ = std::move(callback); }

    WebViewImpl* getImpl() const { return impl_.get(); }
    // Whether an address may be handed to the platform (http or https, no control characters).
    static bool isLoadableURL(const std::string& url);

    ~WebView() override;

private:
    void start(const std::string& url, long historyIndex);

    std::unique_ptr<WebViewImpl> impl_;
    std::vector<std::string> history_;
    long current_ = -1;
    ccWebViewShouldStart shouldStart_;
    ccWebViewCallback didFinish_;
    ccWebViewCallback didFail_;
    ccWebViewCallback jsCallback_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace engine::ui
