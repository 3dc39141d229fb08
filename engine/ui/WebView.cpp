/*
 * Loads addresses through a platform implementation and keeps the history of pages that loaded.
 * loadURL() and goBack() both pass through start(), which checks the address and hands the
 * implementation a completion. history_ and current_ change only in that completion, after
 * success, so a failed load leaves the current page as it was.
 */
#include "engine/ui/WebView.h"

#include "engine/base/Log.h"
#include "engine/ui/DesktopWebViewImpl.h"

#include <cctype>

namespace engine::ui {

namespace {
WebView::ImplFactory& factory() {
    static WebView::ImplFactory instance = WebView::defaultImplFactory();
    return instance;
}
}  // namespace

WebView::ImplFactory WebView::defaultImplFactory() {
    return [] { return std::make_unique<DesktopWebViewImpl>(); };
}

void WebView::setImplFactory(ImplFactory newFactory) {
    // An empty factory brings back the default; views already created keep their implementation.
    factory() = newFactory ? std::move(newFactory) : defaultImplFactory();
}

WebView* WebView::create() {
    auto* view = new WebView();
    if (!view->init()) {
        delete view;
        return nullptr;
    }
    view->impl_ = factory()();
    view->autorelease();
    return view;
}

// Pending completions share this flag and do nothing once it is false.
WebView::~WebView() { *alive_ = false; }

bool WebView::isLoadableURL(const std::string& url) {
    auto startsWith = [&url](const char* prefix) {
        const std::string p(prefix);
        // An address that is only the scheme is refused too.
        if (url.size() <= p.size()) return false;
        for (size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    if (!startsWith("http://") && !startsWith("https://")) return false;
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

std::string WebView::getCurrentURL() const {
    return current_ >= 0 ? history_[static_cast<size_t>(current_)] : std::string();
}

void WebView::loadURL(const std::string& url) {
    if (shouldStart_ && !shouldStart_(this, url)) return;
    start(url, -1);
}

void WebView::goBack() {
    if (!canGoBack()) return;
    start(history_[static_cast<size_t>(current_ - 1)], current_ - 1);
}

// historyIndex is the entry being revisited, or -1 for a new page.
void WebView::start(const std::string& url, long historyIndex) {
    if (!isLoadableURL(url)) {
        log("WebView: refusing to load \"%s\" (only http and https addresses are opened)", url.c_str());
        if (didFail_) didFail_(this, url);
        return;
    }
    if (impl_ == nullptr) return;
    std::shared_ptr<bool> alive = alive_;
    // The url is captured by value, since the caller's string may be gone by the time the load
    // completes.
    impl_->load(url, [this, alive, url, historyIndex](bool loaded) {
        if (!*alive) return;
        if (!loaded) {
            if (didFail_) didFail_(this, url);
            return;
        }
        if (historyIndex >= 0) {
            current_ = historyIndex;
        } else {
            // Drops the pages ahead of the current one: with A, B, C and B current, loading D
            // gives A, B, D and current_ becomes 2.
            history_.resize(static_cast<size_t>(current_ + 1));
            history_.push_back(url);
            current_ = static_cast<long>(history_.size()) - 1;
        }
        if (didFinish_) didFinish_(this, url);
    });
}

}  // namespace engine::ui
