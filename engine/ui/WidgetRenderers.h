// The drawing parts that widgets build for themselves (pictures, nine-slice pictures, text),
// made in one place so that every widget treats a missing picture the same way: a log line and
// no renderer, while the widget keeps the size its layout gave it.
#pragma once

#include "engine/ui/Widget.h"

#include <string>

namespace engine::ui::renderers {

// Whether a picture file or sprite frame can be found.
bool pictureExists(const std::string& file, TextureResType type);

// A picture node for the file (nine-slice when asked), or null (with a log line) when missing.
Node* createPicture(const std::string& file, TextureResType type, bool scale9);

// Stretches a picture made by createPicture over the size, placed at the size's centre.
void fitPicture(Node* picture, const Size& size, bool scale9);

// The picture's own size in points, or an empty size when unknown.
Size pictureSize(const Node* picture);

}  // namespace engine::ui::renderers
