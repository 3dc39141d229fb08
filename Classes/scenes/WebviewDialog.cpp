/*
 * Builds a dialog around a web view and keeps its status text and back button in step with the
 * page. _initElement takes the widgets from the layout and wires the callbacks; onEnter then loads
 * the stored address, so setUrl has to come before the dialog is entered. Finish and failure
 * callbacks report through __showStatus.
 */
#include "scenes/WebviewDialog.h"

#include "base/widget/TintButton.h"
#include "data/LocalizedString.h"
#include "engine/base/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "engine/ui/WebView.h"

using namespace engine;

namespace {
constexpr float WEB_VIEW_SIDE = 2.f;
constexpr float WEB_VIEW_BOTTOM = 10.f;
constexpr float WEB_VIEW_TRIM_WIDTH = 4.f;
constexpr float WEB_VIEW_TRIM_HEIGHT = 70.f;
}  // namespace

WebviewDialog* WebviewDialog::create() {
    auto* dialog = new WebviewDialog();
    if (!dialog->init()) {
        delete dialog;
        return nullptr;
    }
    // The autorelease pool now holds the only reference, so the caller must add the dialog to a
    // parent or retain it.
    dialog->autorelease();
    return dialog;
}

void WebviewDialog::_initElement() {
    Node* background = takeFromLayout(LAYOUT, "toplo");
    // Without the background or panel, _webView stays null and onEnter loads nothing.
    if (background == nullptr)
        return;
    _background = background;
    _panel = ui::Helper::child<Node>(background, "dialoglo");
    addChild(background);
    if (_panel == nullptr)
        return;
    _status = ui::Helper::find<ui::Text>(_panel, "statustxt");
    _address = ui::Helper::find<ui::Text>(_panel, "urltxt");

    _backButton = ui::Helper::child<ui::Button>(_panel, "backbtn");
    if (_backButton != nullptr) {
        _backButton->setVisible(false);
        _backButton->setTitleText(LocalizedString("COMMON_BUTTON_BACK_LOWER"));
        TintButton::initExtra(_backButton);
        // History is checked again on the click, because visibility is updated only when a page
        // finishes loading.
        _backButton->addClickEventListener([this](Ref*) {
            if (_webView != nullptr && _webView->canGoBack())
                _webView->goBack();
        });
    }

    const Size panel = _panel->getContentSize();
    _webView = ui::WebView::create();
    _webView->setName("webview");
    // A 600 by 400 panel gives a 596 by 330 view, leaving 2 points at each side, 10 below and 60
    // above.
    _webView->setContentSize(Size(panel.width - WEB_VIEW_TRIM_WIDTH, panel.height - WEB_VIEW_TRIM_HEIGHT));
    _webView->setAnchorPoint(Vec2(0, 0));
    _webView->setPosition(Vec2(WEB_VIEW_SIDE, WEB_VIEW_BOTTOM));
    // Below the panel's own widgets: on this platform the page shows outside the game.
    _panel->addChild(_webView, -1);
    _webView->setOnShouldStartLoading([](ui::WebView*, const std::string&) { return true; });
    _webView->setOnDidFinishLoading([this](ui::WebView* view, const std::string&) {
        if (_backButton != nullptr)
            _backButton->setVisible(view->canGoBack());
        __showStatus("WEBVIEW_LABEL_OPENED");
    });
    _webView->setOnDidFailLoading([this](ui::WebView*, const std::string&) { __showStatus("WEBVIEW_LABEL_FAILED"); });
    _webView->setOnJSCallback([](ui::WebView*, const std::string&) {});
}

void WebviewDialog::setTitle(const std::string& title) {
    if (_title != nullptr)
        _title->setString(title);
}

void WebviewDialog::onEnter() {
    BaseDialog::onEnter();
    if (_webView == nullptr)
        return;
    if (_address != nullptr)
        _address->setString(_url);
    // Set before loadURL, so a result reported during that call is not overwritten by the loading
    // text.
    __showStatus("WEBVIEW_LABEL_LOADING");
    log("WebviewDialog: opening %s", _url.c_str());
    _webView->loadURL(_url);
}

void WebviewDialog::__showStatus(const char* key) {
    if (_status != nullptr)
        _status->setString(LocalizedString(key));
}
