/*
 * Maps names to factories for screens, dialogs and layers, so that code can open one by name
 * without including its class. The three maps share one mutex, held only while a map is read or
 * changed. The create methods copy the factory out under the lock and call it after letting go;
 * go() builds on create() and wrap() to replace the running scene.
 */
#include "scenes/ScreenRouter.h"

#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transition.h"

// Allocated once and never deleted, so the router can still be used while other static objects are
// being destroyed at exit.
ScreenRouter& ScreenRouter::shared() {
    static ScreenRouter* router = new ScreenRouter();
    return *router;
}

// Registering a name again replaces its earlier factory.
void ScreenRouter::registerScreen(const std::string& name, Factory factory) {
    std::lock_guard<std::mutex> lock(mutex_);
    factories_[name] = std::move(factory);
}

void ScreenRouter::unregisterScreen(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    factories_.erase(name);
}

bool ScreenRouter::hasScreen(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return factories_.count(name) != 0;
}

engine::Scene* ScreenRouter::create(const std::string& name, engine::Ref* argument) {
    // The factory is copied so that it can run without the lock. std::mutex is not recursive: a
    // factory that used the router itself would otherwise block forever, and the copy also
    // survives an unregister on another thread.
    Factory factory;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = factories_.find(name);
        if (it != factories_.end())
            factory = it->second;
    }
    if (!factory) {
        engine::log("ScreenRouter: no screen %s yet", name.c_str());
        return nullptr;
    }
    engine::Scene* scene = factory(argument);
    if (scene == nullptr)
        engine::log("ScreenRouter: screen %s could not be built", name.c_str());
    return scene;
}

// The new scene is built before the old one is replaced, so when the name is unknown or the
// factory returns null the current scene simply stays.
bool ScreenRouter::go(const std::string& name, ScreenTransition transition, float seconds, engine::Ref* argument) {
    engine::Scene* scene = create(name, argument);
    if (scene == nullptr)
        return false;
    engine::Director::shared().replaceScene(wrap(scene, transition, seconds));
    return true;
}

// NONE hands back the scene itself and ignores the seconds; the other values return a transition
// scene that leads to it.
engine::Scene* ScreenRouter::wrap(engine::Scene* scene, ScreenTransition transition, float seconds) {
    switch (transition) {
        case ScreenTransition::SLIDE_FROM_RIGHT:
            return engine::TransitionSlideInR::create(seconds, scene);
        case ScreenTransition::SLIDE_FROM_LEFT:
            return engine::TransitionSlideInL::create(seconds, scene);
        case ScreenTransition::FADE:
            return engine::TransitionFade::create(seconds, scene);
        case ScreenTransition::FADE_WHITE:
            return engine::TransitionFade::create(seconds, scene, engine::Color3B::WHITE);
        case ScreenTransition::CROSS_FADE:
            return engine::TransitionCrossFade::create(seconds, scene);
        case ScreenTransition::NONE:
            break;
    }
    return scene;
}

void ScreenRouter::registerDialog(const std::string& name, DialogFactory factory) {
    std::lock_guard<std::mutex> lock(mutex_);
    dialogFactories_[name] = std::move(factory);
}

void ScreenRouter::unregisterDialog(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    dialogFactories_.erase(name);
}

// Null means either an unknown name, which is logged, or a factory that returned null, which is
// not. Callers have to check in both cases.
BaseDialog* ScreenRouter::createDialog(const std::string& name, const DialogArguments& arguments) {
    DialogFactory factory;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = dialogFactories_.find(name);
        if (it != dialogFactories_.end())
            factory = it->second;
    }
    if (!factory) {
        engine::log("ScreenRouter: no dialog %s yet", name.c_str());
        return nullptr;
    }
    return factory(arguments);
}

void ScreenRouter::registerLayer(const std::string& name, LayerFactory factory) {
    std::lock_guard<std::mutex> lock(mutex_);
    layerFactories_[name] = std::move(factory);
}

// The screen is passed to the factory as it is; adding the returned layer to a parent is left to
// the factory or the caller.
engine::Node* ScreenRouter::createLayer(const std::string& name, engine::Node* screen) {
    LayerFactory factory;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = layerFactories_.find(name);
        if (it != layerFactories_.end()) factory = it->second;
    }
    if (!factory) {
        engine::log("ScreenRouter: no layer %s yet", name.c_str());
        return nullptr;
    }
    return factory(screen);
}
