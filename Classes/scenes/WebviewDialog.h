// A web page of the content service (the news, the more-games page) in the platform's web
// view: the system browser on the desktop, a recording one headless. The panel says what became
// of the page and shows its address; the back button appears once there is a page to go back to.
#pragma once

#include <string>

#include "base/widget/BaseDialog.h"

namespace engine::ui {
class Button;
class Text;
class WebView;
}  // namespace engine::ui

class WebviewDialog : public BaseDialog {
public:
    static constexpr const char* LAYOUT = "webview.csb";

    static WebviewDialog* create();

    void _initElement() override;
    void onEnter() override;

    // The address loaded when the dialog comes on display.
    void setUrl(const std::string& url) { _url = url; }
    const std::string& getUrl() const { return _url; }
    void setTitle(const std::string& title);

    engine::ui::WebView* getWebView() const { return _webView; }
    engine::ui::Button* getBackButton() const { return _backButton; }

private:
    void __showStatus(const char* key);

    std::string _url;
    engine::ui::WebView* _webView = nullptr;
    engine::ui::Button* _backButton = nullptr;
    engine::ui::Text* _status = nullptr;
    engine::ui::Text* _address = nullptr;
};
