// Drawing whole frames: the running scene (and the node shown above every scene) into a
// picture of the frame's size, for the desktop window, headless screenshots and captures.
#pragma once

#include <functional>
#include <string>

#include "engine/base/Types.h"

namespace engine {

class Image;
class Node;
class Renderer;

namespace utils {

// Draws the running scene and the notification node into `out`, resized to the director's
// frame size, over an opaque black background.
void renderFrame(Image& out);
// A point of the frame (window pixels, y downwards, as backends report touches) in design
// units (y upwards), the inverse of how renderFrame places the design.
Vec2 frameToDesign(float x, float y);

// Draws one node tree (a scene) into `out` sized width × height pixels, at `pixelsPerUnit`.
void renderNode(Node* root, Image& out, int width, int height, float pixelsPerUnit, const Color4B& background);

// Draws the current frame and saves it to `filename` (relative names go to the writable
// directory; PNG or JPEG by extension). The callback runs on the main thread in the next
// frame with whether saving worked and the full path.
void captureScreen(std::function<void(bool succeed, const std::string& outputFile)> afterCaptured,
                   const std::string& filename);

}  // namespace utils
}  // namespace engine
