// Base of every modal window: a layer with a full-screen background and a panel, shown on top
// of a screen with an entry animation, and removed when closed (optionally animated, then a
// callback). The subclass's element builder loads the layout and sets background and panel;
// the title ("titletxt"), the title icon ("titleiconsp") and the close button ("closebtn") are
// then found in the panel. With a close button, a tap on it or on the background closes the
// dialog; without one the dialog closes only through its own buttons.
#pragma once

#include "engine/scene/Layer.h"

#include <functional>
#include <string>

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

class BaseDialog : public engine::Layer {
public:
    bool init() override;

    virtual void show(engine::Node* parent);
    virtual void setHiddenCallback(const std::function<void()>& callback);
    // Builds the layout and sets background and panel.
    virtual void _initElement() = 0;
    virtual void _hide(bool animated);

    engine::Node* getBackground() const { return _background; }
    engine::Node* getPanel() const { return _panel; }
    engine::ui::Button* getCloseButton() const { return _closeButton; }
    engine::ui::Text* getTitle() const { return _title; }
    engine::Node* getTitleIcon() const { return _titleIcon; }

    // Times of the entry and exit animations, in seconds.
    static constexpr float BACKGROUND_FADE_IN = 0.2f;
    static constexpr float PANEL_SCALE_IN = 0.5f;
    static constexpr float PANEL_FADE_IN = 0.3f;
    static constexpr float HIDE_BACKGROUND_WAIT = 0.6f;
    static constexpr float HIDE_BACKGROUND_FADE = 0.4f;

protected:
    // Loads a layout sized to the visible area and laid out, and moves its child `childName`
    // out of it (null, with a log line, when either is missing). The usual first step of
    // an element builder.
    static engine::Node* takeFromLayout(const std::string& layoutFile, const std::string& childName);
    void removeSelf();
    // Runs work on the main thread with this dialog (and `keep`, e.g. a response) kept alive
    // until it has run; for handlers that run on the socket's receiving thread.
    void postToMainThread(std::function<void()> work, engine::Ref* keep = nullptr);

    engine::Node* _background = nullptr;
    engine::Node* _panel = nullptr;
    engine::ui::Button* _closeButton = nullptr;
    engine::ui::Text* _title = nullptr;
    engine::Node* _titleIcon = nullptr;
    std::string _closeButtonName;
    std::function<void()> _hiddenCallback;
};
