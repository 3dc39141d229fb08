/*
 * Reads sprite sheets into a map of named frames that all callers share. The file overloads find
 * the sheet and its texture, then pass the parsed dictionary to addSpriteFramesWithDictionary,
 * which builds one frame per usable entry and stores it through addSpriteFrame. The map owns one
 * reference to each frame, taken on adding and given back on replacing or removing. Sheet names
 * are noted in loadedFiles_ only after at least one frame was added.
 */
#include "engine/image/SpriteFrameCache.h"

#include <cstdio>
#include <filesystem>

#include "engine/base/Log.h"
#include "engine/image/Texture2D.h"
#include "engine/image/TextureCache.h"
#include "engine/platform/FileUtils.h"

namespace engine {

namespace {

// "{x,y}" → (x, y); "{{x,y},{w,h}}" → rect. Missing numbers read as 0.
Vec2 parsePoint(const std::string& text) {
    float x = 0, y = 0;
    // A space in the pattern matches any run of blanks, even none, so "{5,-3}" and "{ 5, -3 }"
    // both give (5, -3). Parsing stops at the first mismatch and leaves the remaining zeros in
    // place.
    std::sscanf(text.c_str(), " { %f , %f }", &x, &y);
    return Vec2(x, y);
}

Size parseSize(const std::string& text) {
    Vec2 p = parsePoint(text);
    return Size(p.x, p.y);
}

Rect parseRect(const std::string& text) {
    float x = 0, y = 0, w = 0, h = 0;
    // "{{2,3},{10,20}}" gives origin (2, 3) and size 10x20. With the second pair missing the size
    // stays 0x0, which makes the dictionary loader skip the frame.
    std::sscanf(text.c_str(), " { { %f , %f } , { %f , %f } }", &x, &y, &w, &h);
    return Rect(x, y, w, h);
}

// The pointer leads into the map itself, so it is good only while that map lives and the entry
// stays.
const Value* find(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

std::string text(const ValueMap& map, const char* key) {
    const Value* v = find(map, key);
    return v ? v->asString() : std::string();
}

float number(const ValueMap& map, const char* key) {
    const Value* v = find(map, key);
    return v ? v->asFloat() : 0.f;
}

}  // namespace

SpriteFrameCache& SpriteFrameCache::shared() {
    // Allocated once and never deleted here, so stored frames are not released at program exit;
    // removeSpriteFrames does that on demand.
    static SpriteFrameCache* instance = new SpriteFrameCache();
    return *instance;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    std::string full = FileUtils::shared().fullPathForFilename(plist);
    if (full.empty()) {
        log("SpriteFrameCache: cannot find \"%s\"", plist.c_str());
        return false;
    }
    ValueMap dictionary = FileUtils::shared().getValueMapFromFile(full);
    std::string textureFile;
    if (const Value* metadata = find(dictionary, "metadata"); metadata && metadata->getType() == Value::Type::MAP) {
        textureFile = text(metadata->asValueMap(), "textureFileName");
        // The second name is tried only when the first is missing or empty.
        if (textureFile.empty()) textureFile = text(metadata->asValueMap(), "realTextureFileName");
    }
    std::filesystem::path sheet(full);
    if (textureFile.empty()) {
        // "ui/menu.plist" becomes "ui/menu.png". The path is already resolved, so the picture is
        // looked for beside the sheet that was found.
        textureFile = sheet.replace_extension(".png").string();
    } else {
        // The name is taken relative to the sheet's folder: "menu.png" for "ui/menu.plist" gives
        // "ui/menu.png". An absolute name replaces the folder altogether.
        textureFile = (sheet.parent_path() / textureFile).string();
    }
    Texture2D* texture = TextureCache::shared().addImage(textureFile);
    if (!texture) {
        log("SpriteFrameCache: no texture \"%s\" for \"%s\"", textureFile.c_str(), plist.c_str());
        return false;
    }
    if (!addSpriteFramesWithDictionary(dictionary, texture)) {
        log("SpriteFrameCache: \"%s\" holds no frames", plist.c_str());
        return false;
    }
    // The name is stored as the caller gave it, not as the resolved path, so later queries must
    // use the same spelling.
    loadedFiles_.insert(plist);
    return true;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile) {
    Texture2D* texture = TextureCache::shared().addImage(textureFile);
    if (!texture) {
        log("SpriteFrameCache: no texture \"%s\" for \"%s\"", textureFile.c_str(), plist.c_str());
        return false;
    }
    // The texture stays in the texture cache even if the sheet then fails to load.
    return addSpriteFramesWithFile(plist, texture);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    std::string full = FileUtils::shared().fullPathForFilename(plist);
    if (full.empty() || !texture) {
        log("SpriteFrameCache: cannot read \"%s\"", plist.c_str());
        return false;
    }
    if (!addSpriteFramesWithDictionary(FileUtils::shared().getValueMapFromFile(full), texture)) {
        log("SpriteFrameCache: \"%s\" holds no frames", plist.c_str());
        return false;
    }
    loadedFiles_.insert(plist);
    return true;
}

// Returns true as soon as one frame was added; bad entries are logged and skipped without undoing
// the others. A missing or mistyped "frames" map, or a null texture, fails before anything
// changes.
bool SpriteFrameCache::addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture) {
    const Value* frames = find(dictionary, "frames");
    if (!frames || frames->getType() != Value::Type::MAP || !texture) return false;
    // The format picks the key names below. Sheets without metadata, or without a format number,
    // are read as format 0.
    int format = 0;
    if (const Value* metadata = find(dictionary, "metadata"); metadata && metadata->getType() == Value::Type::MAP) {
        format = int(number(metadata->asValueMap(), "format"));
    }
    bool added = false;
    for (const auto& [name, value] : frames->asValueMap()) {
        if (value.getType() != Value::Type::MAP) {
            log("SpriteFrameCache: frame \"%s\" is not a dictionary", name.c_str());
            continue;
        }
        const ValueMap& f = value.asValueMap();
        Rect rect;
        bool rotated = false;
        Vec2 offset;
        Size source;
        // Format 0 keeps each number under its own key and has no rotation here, so its frames
        // stay upright.
        if (format == 0) {
            rect = Rect(number(f, "x"), number(f, "y"), number(f, "width"), number(f, "height"));
            offset = Vec2(number(f, "offsetX"), number(f, "offsetY"));
            source = Size(number(f, "originalWidth"), number(f, "originalHeight"));
        } else if (format == 3) {
            rect = parseRect(text(f, "textureRect"));
            rotated = find(f, "textureRotated") && find(f, "textureRotated")->asBool();
            offset = parsePoint(text(f, "spriteOffset"));
            source = parseSize(text(f, "spriteSourceSize"));
        } else {
            rect = parseRect(text(f, "frame"));
            rotated = find(f, "rotated") && find(f, "rotated")->asBool();
            offset = parsePoint(text(f, "offset"));
            source = parseSize(text(f, "sourceSize"));
        }
        // This also catches a missing or unreadable rect, since absent numbers read as 0. A
        // missing source size is accepted, because createWithTexture then falls back to the rect's
        // size.
        if (rect.size.width <= 0 || rect.size.height <= 0) {
            log("SpriteFrameCache: frame \"%s\" has no size", name.c_str());
            continue;
        }
        // The new frame is autoreleased; the reference addSpriteFrame takes is what keeps it.
        addSpriteFrame(SpriteFrame::createWithTexture(texture, rect, rotated, offset, source), name);
        added = true;
    }
    return added;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    return loadedFiles_.count(plist) != 0;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    // Retained before the old entry is released, so adding the same frame again under its name
    // cannot destroy it.
    frame->retain();
    auto it = frames_.find(name);
    if (it != frames_.end()) {
        it->second->release();
        it->second = frame;
    } else {
        frames_[name] = frame;
    }
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = frames_.find(name);
    if (it == frames_.end()) {
        log("SpriteFrameCache: no frame named \"%s\"", name.c_str());
        return nullptr;
    }
    // The cache keeps its reference: a caller that holds on to the frame past its removal or
    // replacement must retain it.
    return it->second;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    auto it = frames_.find(name);
    if (it == frames_.end()) return;
    it->second->release();
    frames_.erase(it);
}

void SpriteFrameCache::removeSpriteFrames() {
    for (auto& [name, frame] : frames_) frame->release();
    frames_.clear();
    // Forgotten together with the frames, so that no sheet is reported as loaded while the map is
    // empty.
    loadedFiles_.clear();
}

}  // namespace engine
