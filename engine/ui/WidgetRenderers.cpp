/*
 * Looks up, builds, measures and stretches pictures. createPicture asks pictureExists first, so a
 * missing picture is logged apart from one that is found but fails to load; both end in null.
 * pictureSize and fitPicture accept that null, so callers can pass the result straight on.
 * Nine-slices and plain sprites part ways by their real type, not by a flag.
 */
#include "engine/ui/WidgetRenderers.h"

#include "engine/base/Log.h"
#include "engine/image/SpriteFrameCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"

namespace engine::ui::renderers {

bool pictureExists(const std::string& file, TextureResType type) {
    if (file.empty()) return false;
    if (type == TextureResType::PLIST) return SpriteFrameCache::shared().getSpriteFrameByName(file) != nullptr;
    return !FileUtils::shared().fullPathForFilename(file).empty();
}

Node* createPicture(const std::string& file, TextureResType type, bool scale9) {
    if (!pictureExists(file, type)) {
        log("UI: picture \"%s\" not found; the widget keeps its layout size", file.c_str());
        return nullptr;
    }
    const bool frame = type == TextureResType::PLIST;
    Node* picture = nullptr;
    if (scale9)
        picture = frame ? static_cast<Node*>(Scale9Sprite::createWithSpriteFrameName(file))
                        : static_cast<Node*>(Scale9Sprite::create(file));
    else
        picture = frame ? static_cast<Node*>(Sprite::createWithSpriteFrameName(file))
                        : static_cast<Node*>(Sprite::create(file));
    if (picture == nullptr) log("UI: picture \"%s\" could not be loaded", file.c_str());
    return picture;
}

Size pictureSize(const Node* picture) {
    if (picture == nullptr) return Size();
    // The nine-slice is asked for its original size because fitPicture gives it a preferred size
    // of its own.
    if (const auto* nine = dynamic_cast<const Scale9Sprite*>(picture)) return nine->getOriginalSize();
    return picture->getContentSize();
}

void fitPicture(Node* picture, const Size& size, bool) {
    if (picture == nullptr) return;
    picture->setAnchorPoint(Vec2(0.5f, 0.5f));
    picture->setPosition(size.width / 2.f, size.height / 2.f);
    // An empty size still centres the picture but leaves its scale alone, since scaling to zero
    // would make it vanish.
    if (size.width <= 0.f || size.height <= 0.f) return;
    if (auto* nine = dynamic_cast<Scale9Sprite*>(picture)) {
        nine->setPreferredSize(size);
        return;
    }
    // A 50x20 sprite fitted to 100x60 gets scales 2 and 3; a side of zero would divide by zero.
    const Size own = picture->getContentSize();
    if (own.width > 0.f && own.height > 0.f) {
        picture->setScaleX(size.width / own.width);
        picture->setScaleY(size.height / own.height);
    }
}

}  // namespace engine::ui::renderers
