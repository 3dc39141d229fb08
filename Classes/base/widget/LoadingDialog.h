// A per-screen waiting overlay (the coin shop's). It can wait before showing its icons, and
// with auto-hide on (the default) it gives up after the response-time limit: it hides itself
// and calls the no-response callback.
#pragma once

#include "engine/scene/Layer.h"

#include <functional>
#include <string>

namespace engine::ui {
class Text;
}

class LoadingDialog : public engine::Layer {
public:
    // How long a screen waits for the server's reply before it says there is none.
    static constexpr float RESPONSE_TIME_LIMIT = 10.f;
    static constexpr const char* LAYOUT = "loading.csb";

    static LoadingDialog* create();
    bool init() override;

    void show(engine::Node* parent, bool animated);
    // Animated hiding waits for the entry animation to finish and then runs.
    void hide(bool animated);
    // Sets "loadingtxt" unless the text is empty.
    void setTitleText(const std::string& text);
    void setHiddenCallback(const std::function<void(bool animated)>& callback) { _hiddenCallback = callback; }
    void setNoResponseCallback(const std::function<void()>& callback) { _noResponseCallback = callback; }
    void setDelayTime(float seconds) { _delayTime = seconds; }
    void enableAutoHidden(bool enabled) { _autoHide = enabled; }

    bool isEntryFinished() const { return _entryFinished; }
    bool isHiding() const { return _hiding; }
    float getResponseTimeLimit() const { return _responseTimeLimit; }
    float getElapsedResponseTime() const { return _elapsedResponseTime; }
    engine::Node* getBackground() const { return _background; }
    engine::Node* getIconGroup() const { return _iconGroup; }
    engine::ui::Text* getText() const { return _text; }

private:
    void finishEntry();
    void hideAnimatedNow();
    void removeNow(bool animated);
    void countResponseTime(float dt);

    engine::Node* _background = nullptr;
    engine::ui::Text* _text = nullptr;
    engine::Node* _iconGroup = nullptr;
    engine::Node* _largeIcon = nullptr;
    engine::Node* _smallIcon = nullptr;
    float _responseTimeLimit = RESPONSE_TIME_LIMIT;
    float _elapsedResponseTime = 0.f;
    float _delayTime = 0.f;
    bool _entryFinished = false;
    bool _hiding = false;
    bool _autoHide = true;
    bool _hideWhenEntryFinishes = false;
    std::function<void(bool)> _hiddenCallback;
    std::function<void()> _noResponseCallback;
};
