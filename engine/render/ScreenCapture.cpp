/*
 * Draws node trees into pictures through a short-lived Renderer and maps window points back to
 * design units. renderFrame fits the design into the frame and draws the running scene, then the
 * notification node, so the latter ends up on top. captureScreen draws the same way, saves the
 * picture and leaves its callback to the scheduler. frameToDesign inverts the placement
 * renderFrame uses, so the centring arithmetic in designToFrame and in renderFrame has to change
 * together.
 */
#include "engine/render/ScreenCapture.h"

#include <cmath>
#include <utility>

#include "engine/base/AffineTransform.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/image/Image.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace engine::utils {

void renderNode(Node* root, Image& out, int width, int height, float pixelsPerUnit, const Color4B& background) {
    if (out.getWidth() != width || out.getHeight() != height) out.reset(width, height);
    Renderer renderer(&out, pixelsPerUnit);
    renderer.clear(background);
    if (root) root->visit(renderer, AffineTransform::IDENTITY, 255);
}

namespace {

// Design units to frame pixels (y up): scale, then centre a letterboxed design.
AffineTransform designToFrame() {
    Director& director = Director::shared();
    Size frame = director.getFrameSize();
    Vec2 scale = director.getDesignScale();
    Size win = director.getWinSize();
    // With a 480 × 800 frame, a 480 × 720 design and scale 1, the offset is (0, 40), so design y =
    // 0 lands 40 pixels above the frame's bottom.
    return AffineTransform::translation((frame.width - win.width * scale.x) / 2, (frame.height - win.height * scale.y) / 2) *
           AffineTransform::scaling(scale.x, scale.y);
}

}  // namespace

Vec2 frameToDesign(float x, float y) {
    Size frame = Director::shared().getFrameSize();
    return designToFrame().inverse().apply(Vec2(x, frame.height - y));
}

void renderFrame(Image& out) {
    Director& director = Director::shared();
    Size frame = director.getFrameSize();
    // A frame side that rounds to 0 still gives a picture one pixel wide or high.
    int width = std::max(1, int(std::lround(frame.width)));
    int height = std::max(1, int(std::lround(frame.height)));
    if (out.getWidth() != width || out.getHeight() != height) out.reset(width, height);
    Vec2 scale = director.getDesignScale();
    Size win = director.getWinSize();
    // One renderer scale (the vertical one); a policy that stretches unevenly and the centring
    // of a letterboxed design go into the root transform.
    float unit = scale.y > 0 ? scale.y : 1.f;
    // The renderer multiplies everything by unit later, so the pixel offsets are divided by it
    // first. With scale (2, 4), unit is 4 and x is scaled by 0.5, which comes out at 2 pixels per
    // unit again.
    AffineTransform root = AffineTransform::translation((frame.width - win.width * scale.x) / 2 / unit,
                                                        (frame.height - win.height * scale.y) / 2 / unit) *
                           AffineTransform::scaling(scale.x / unit, 1.f);
    Renderer renderer(&out, unit);
    renderer.clear(Color4B(0, 0, 0, 255));
    if (Scene* scene = director.getRunningScene()) scene->visit(renderer, root, 255);
    if (Node* overlay = director.getNotificationNode()) overlay->visit(renderer, root, 255);
}

void captureScreen(std::function<void(bool, const std::string&)> afterCaptured, const std::string& filename) {
    Image frame;
    renderFrame(frame);
    std::string path = filename;
    if (path.empty() || path[0] != '/') path = FileUtils::shared().getWritablePath() + filename;
    bool saved = frame.saveToFile(path, true);
    if (!saved) log("captureScreen: cannot save \"%s\"", path.c_str());
    if (afterCaptured) {
        // The lambda owns the callback, result and path, because the locals are gone by the time
        // it runs.
        Director::shared().getScheduler()->performFunctionInMainThread(
            [afterCaptured = std::move(afterCaptured), saved, path] { afterCaptured(saved, path); });
    }
}

}  // namespace engine::utils
