// What the first-run guides share: a node over the whole visible screen of a host screen that
// dims everything but one or more lit windows, shows one step's text at a time and waits for a
// tap before the next.
//
// The parts:
// - the guide panel: a widget of the guide's layout file, moved into the layer on top of the
//   dimmer; it takes every touch (nothing below it can be pressed while the guide shows), and a
//   tap on it while a step waits for a tap moves on to the next step;
// - the dimmer: black at alpha 180 inside an inverted clipping node whose stencil holds the lit
//   windows (sprites added by addWindow), so the dimmer is cut away where a window lies;
// - the step engine: `request` says what the next frame does (a step to show, BUSY while a
//   step's animation runs, WAITING_FOR_TAP, or NONE before the guide has started) and `step` is
//   the step on screen. Each frame __updateStep shows a requested step through showStep.
//
// A subclass:
// 1. is made by `initialized(new Layer(), host)` in its create; its init calls
//    initWithLayout(layout, guide node, its order of steps, its timings) and looks up its step
//    nodes with takeStepNode (hidden, their text set from the localized texts);
// 2. implements showStep(step), which calls its own __show...Guide routine; a routine is built
//    from the helpers below: hidePreviousText, moveWindowOnto, showStepNode (which ends by
//    waiting for a tap), runStart for the start step, and for the end fadeAwayAndRemove,
//    shrinkWindows, clearFlag, goHome;
// 3. may override nextStep (a branching order), readyToStart (a host screen that must settle
//    first) and onBackKey (the default ends the guide at once: the end step is requested even
//    while an animation runs).
// The creator calls setScene(host) and adds the layer on top of the host screen, which owns it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace engine {
class ClippingNode;
class LayerColor;
class Sprite;
namespace ui {
class Widget;
}
}  // namespace engine

class HelperLayer : public engine::Node {
public:
    // Special values of `request`; steps are 0 and up.
    static constexpr int8_t NONE = -1;             // not started yet
    static constexpr int8_t BUSY = -2;             // a step's animation runs
    static constexpr int8_t WAITING_FOR_TAP = -3;  // a step is shown; a tap moves on

    static constexpr uint8_t DIMMER_ALPHA = 180;
    static constexpr uint8_t DIMMER_START_ALPHA = 190;

    // Seconds of the common animations; the slower guides pass their own.
    struct Timings {
        float startDimmerFade = 0.2f;  // transparent to DIMMER_START_ALPHA
        float startGuideFade = 0.f;    // 0: the guide panel shows at once
        float buttonWait = 0.2f;       // the start step's buttons (skip, close) show after this
        float buttonFade = 0.2f;
        float textFadeOut = 0.1f;  // the previous step's text
        float windowMove = 0.2f;   // a lit window moving and scaling onto a control
        float textWait = 0.3f;     // before a step's text fades in
        float textFadeIn = 0.2f;
        float shrinkWait = 0.2f;  // windows shrinking away
        float shrinkScale = 0.3f;
        float endGuideFade = 0.1f;
        float endDimmerFade = 0.3f;
        float homeFade = 0.3f;  // the scene change to the home screen
    };

    ~HelperLayer() override;

    void setScene(engine::Node* host) { _scene = host; }
    engine::Node* getScene() const { return _scene; }

    int8_t getRequest() const { return _request; }
    int8_t getStep() const { return _step; }
    bool isWaitingForTap() const { return _request == WAITING_FOR_TAP; }
    // Asks for a step at the next frame.
    void requestStep(int8_t step) { _request = step; }

    engine::ui::Widget* getGuide() const { return _guide; }
    engine::LayerColor* getDimmer() const { return _dimmer; }
    const std::vector<engine::Sprite*>& getWindows() const { return _windows; }
    const Timings& timings() const { return _timings; }

    void onEnter() override;

    // Writes a guide's preference false and flushes the store.
    static void clearFlag(const char* key);

protected:
    HelperLayer() = default;

    // The usual factory step: sets the host on a layer just made with `new`, initialises it and
    // hands it back autoreleased; deletes it and gives null when init fails.
    template <class Layer>
    static Layer* initialized(Layer* layer, engine::Node* host) {
        layer->setScene(host);
        if (!layer->init()) {
            delete layer;
            return nullptr;
        }
        layer->autorelease();
        return layer;
    }

    // Loads `layout` sized to the visible screen, takes its widget `guideName` into the layer
    // above the dimmer and sets the order of steps (first: the start step, last: the end step).
    // False (logged) when the layout or the guide node is missing.
    bool initWithLayout(const char* layout, const std::string& guideName, std::vector<int8_t> order);
    bool initWithLayout(const char* layout, const std::string& guideName, std::vector<int8_t> order,
                        const Timings& timings);

    // Runs `step`'s routine; called by the frame update with `request` already BUSY.
    virtual void showStep(int8_t step) = 0;
    // The step after `step` in the order; the end step stays where it is.
    virtual int8_t nextStep(int8_t step) const;
    // Whether the host is ready for the start step (checked each frame while nothing is requested).
    virtual bool readyToStart() const { return true; }
    // The back key while the guide shows.
    virtual void onBackKey();

    int8_t startStep() const { return _order.front(); }
    int8_t endStep() const { return _order.back(); }

    // The step node `name` below the guide panel, hidden, with its text child `textName` set to
    // the text of `key`; null (logged) when missing.
    engine::Node* takeStepNode(const std::string& name, const std::string& textName, const char* key);

    // A new lit window from a sprite frame, added to the stencil; null (logged) when the frame is
    // missing.
    engine::Sprite* addWindow(const std::string& frame);
    // Puts a window over the control at once (the window's scale: control size / sprite size).
    void placeWindowOnto(engine::Sprite* window, engine::Node* control);
    // Moves and scales a window onto the control over timings().windowMove. `offset` (layer
    // points) shifts the window's centre from the control's.
    void moveWindowOnto(engine::Sprite* window, engine::Node* control, const engine::Vec2& offset = {});
    // Moves and scales a window onto a rectangle of the layer's space.
    void moveWindowTo(engine::Sprite* window, const engine::Rect& area);
    // Shrinks every window away (wait, scale to 0, removed).
    void shrinkWindows();

    // Fades the previous step's node out and hides it; nothing when null.
    void hidePreviousText(engine::Node* previous);
    // Shows a step node at opacity 0, waits, fades it in and then waits for a tap. The waits
    // default to timings(); a negative value takes the default.
    void showStepNode(engine::Node* node, float wait = -1, float fadeIn = -1);
    // Marks the current step as waiting for a tap (a step without text to fade in).
    void waitForTap() { _request = WAITING_FOR_TAP; }

    // The start step: the dimmer fades from transparent to DIMMER_START_ALPHA (and the guide
    // panel in, when its timing is set), `buttons` show after a short wait, and `then` runs
    // when the dimmer's fade ends.
    void runStart(const std::vector<engine::Node*>& buttons, std::function<void()> then);
    // Fades the guide and the dimmer out and removes the layer; `then` runs just before.
    void fadeAwayAndRemove(std::function<void()> then = {});
    // Replaces the scene with the home screen through a fade.
    void goHome();

    // The rectangle of a control in the layer's space.
    engine::Rect areaOf(engine::Node* control) const;
    // Window geometry: a rectangle's centre, the rectangle grown on each side, and a zero-sized
    // rectangle at its centre (a window moved there shrinks into the control).
    static engine::Vec2 centreOf(const engine::Rect& area);
    static engine::Rect grown(const engine::Rect& area, float left, float bottom, float right, float top);
    static engine::Rect pointAt(const engine::Rect& area);
    // The host screen as its own class, and one of its nodes by name (null when missing).
    template <typename Screen>
    Screen* hostAs() const {
        return dynamic_cast<Screen*>(_scene);
    }
    engine::Node* hostNode(const std::string& name) const;

private:
    void __updateStep(float dt);
    void __onGuideTapped();

    engine::Node* _scene = nullptr;
    engine::ui::Widget* _guide = nullptr;
    engine::ClippingNode* _clipper = nullptr;
    engine::Node* _stencil = nullptr;
    engine::LayerColor* _dimmer = nullptr;
    std::vector<engine::Sprite*> _windows;
    std::vector<int8_t> _order;
    Timings _timings;
    int8_t _request = NONE;
    int8_t _step = NONE;
};
