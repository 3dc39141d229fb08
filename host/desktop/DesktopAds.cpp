/*
 * Plays the part of an advertising service with nodes of the running scene and answers through
 * HostCallbacks events. show() opens one overlay at a time, and however it ends, control arrives
 * in overlayGone(), which raises the closed event and gives up the reference. The banner is a
 * separate strip tied to the scene it was added to, so it has to be requested again after a scene
 * change. overlay_ and banner_ each own one reference while they are set.
 */
#include "DesktopAds.h"

#include "AdOverlay.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/Application.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Text.h"
#include "plugins/HostCallbacks.h"
#include "data/LocalizedString.h"

namespace desktophost {

using plugin::HostCallbacks;

DesktopAds::~DesktopAds() {
    shutdown();
}

void DesktopAds::initialize(const std::string& first, const std::string& second, const std::string& third) {
    unitIds_[0] = first;
    unitIds_[1] = second;
    unitIds_[2] = third;
    engine::log("desktop host: advertising units %s, %s, %s", first.c_str(), second.c_str(), third.c_str());
}

bool DesktopAds::show(bool fullscreen) {
    engine::Scene* scene = engine::Director::shared().getRunningScene();
    // Without a scene, or with an advertisement already open, no overlay is created, and a failed
    // creation ends the same way: the caller gets true and learns of the failure from the event.
    AdOverlay* overlay = (scene != nullptr && overlay_ == nullptr) ? AdOverlay::create(fullscreen) : nullptr;
    if (overlay == nullptr) {
        HostCallbacks::onAdEvent(HostCallbacks::AD_FAILED_TO_LOAD);
        return true;
    }
    overlay_ = overlay;
    // create() returns an autoreleased object; this reference keeps it valid until overlayGone()
    // hands it back.
    overlay_->retain();
    // Whichever comes first: the close button, or the overlay leaving the screen with its scene.
    overlay_->setHiddenCallback([this, overlay] { overlayGone(overlay, true); });
    overlay_->setExitCallback([this, overlay] { overlayGone(overlay, false); });
    overlay_->show(scene);
    HostCallbacks::onAdEvent(HostCallbacks::AD_LOADED);
    HostCallbacks::onAdEvent(HostCallbacks::AD_OPENED);
    return true;
}

void comeBackToTheGame() {
    engine::Director::shared().getScheduler()->performFunctionInMainThread([] {
        if (engine::Application* application = engine::Application::getInstance()) {
            application->enterBackground();
            application->enterForeground();
        }
    });
}

void DesktopAds::overlayGone(AdOverlay* overlay, bool backToGame) {
    // Both callbacks lead here for the same overlay. The later one finds overlay_ null, or
    // pointing to a newer advertisement, and returns, so the closed event is raised once and the
    // reference is given up once.
    if (overlay != overlay_)
        return;
    overlay_ = nullptr;
    HostCallbacks::onAdEvent(HostCallbacks::AD_CLOSED);
    // After the closed event has reached the screens (it goes through the main thread's queue),
    // so that a watched video is known before the reconnection's reply asks about it.
    if (backToGame)
        comeBackToTheGame();
    // The overlay is still removing itself; let it go after this frame.
    overlay->autorelease();
}

void DesktopAds::showBanner(bool visible) {
    if (!visible) {
        if (banner_ != nullptr) {
            banner_->removeFromParent();
            banner_->release();
            banner_ = nullptr;
        }
        return;
    }
    engine::Scene* scene = engine::Director::shared().getRunningScene();
    if (scene == nullptr)
        return;
    // A strip already on the running scene is left alone. One that belongs to an earlier scene is
    // removed and released by showBanner(false) below before a new one is made.
    if (banner_ != nullptr && banner_->getParent() == scene)
        return;
    showBanner(false);
    const float width = engine::Director::shared().getVisibleSize().width;
    auto* strip = engine::LayerColor::create(engine::Color4B(40, 40, 40, 220), width, BANNER_HEIGHT);
    strip->setName(BANNER_NAME);
    auto* text = engine::ui::Text::create(LocalizedString("ADVERT_TITLE"), "", 22);
    text->setPosition(engine::Vec2(width / 2, BANNER_HEIGHT / 2));
    strip->addChild(text);
    // One below the overlay, 9999 against 10000, so an open advertisement covers the banner.
    scene->addChild(strip, AdOverlay::Z_ORDER - 1);
    banner_ = strip;
    banner_->retain();
}

void DesktopAds::shutdown() {
    showBanner(false);
    if (AdOverlay* overlay = overlay_) {
        // Removing the overlay can run its exit callback, and with it overlayGone(), which gives
        // up the member's reference. The local reference keeps the pointer usable for the explicit
        // call that follows; that call does the work if no callback ran and otherwise returns at
        // once.
        overlay->retain();
        overlay->removeFromParent();
        overlayGone(overlay, false);
        overlay->release();
    }
}

}  // namespace desktophost
