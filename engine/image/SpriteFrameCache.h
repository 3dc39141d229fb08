// Sprite frames by name, filled from property-list sprite sheets (frames with their rect,
// offset, rotation and source size).
#pragma once

#include <set>
#include <string>
#include <unordered_map>

#include "engine/base/Value.h"
#include "engine/image/SpriteFrame.h"

namespace engine {

class Texture2D;

class SpriteFrameCache {
public:
    static SpriteFrameCache& shared();

    // The texture named in the sheet's metadata (next to the sheet), or the sheet's name with
    // ".png". False, with a log line, when the sheet or its texture cannot be read.
    bool addSpriteFramesWithFile(const std::string& plist);
    bool addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
    bool addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // Null, with a log line, when there is no such frame.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFrames();

private:
    SpriteFrameCache() = default;

    std::unordered_map<std::string, SpriteFrame*> frames_;
    std::set<std::string> loadedFiles_;
};

}  // namespace engine
