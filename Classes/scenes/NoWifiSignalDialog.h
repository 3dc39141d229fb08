// The full-screen no-signal overlay: one instance for the whole run, shown by the socket
// controller while the device has no network. While shown it is drawn above every scene, its
// picture blinks and the running scene gets no touches.
#pragma once

#include "engine/scene/Layer.h"

class NoWifiSignalDialog : public engine::Layer {
public:
    static constexpr const char* LAYOUT = "nowifisignal.csb";
    static constexpr float BLINK_IN_SECONDS = 0.3f;
    static constexpr float BLINK_OUT_SECONDS = 0.5f;

    // Created on first use and kept.
    static NoWifiSignalDialog* shared();

    bool init() override;
    void show();
    void hide();
    bool isShown() const { return _shown; }
    engine::Node* getPicture() const { return _picture; }

private:
    NoWifiSignalDialog() = default;
    void __startBlinking();

    engine::Node* _background = nullptr;
    engine::Node* _picture = nullptr;
    bool _shown = false;
};
