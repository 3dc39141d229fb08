/*
 * Fills the texture and sprite frame caches at start-up and builds avatar nodes and animations
 * from what they hold. Creating the instance passes on the texture key, so the first call to
 * shared() has to come before any encrypted picture is loaded. The splash is loaded first, then
 * the remaining sheets; a sheet's frames can be found by name only after its picture has arrived
 * and its plist has been added. Avatars come either from a photo file in the writable folder or
 * from a numbered frame, and both kinds carry the same node name.
 */
#include "data/AssetHelper.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "data/PlayerData.h"
#include "engine/actions/Animation.h"
#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/image/SpriteFrame.h"
#include "engine/image/SpriteFrameCache.h"
#include "engine/image/Texture2D.h"
#include "engine/image/TextureCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"

namespace {

// Sheets whose frames are added from the ".plist" of the same name once the picture is in.
const char* const SHEETS[] = {"profile.png", "ranking.png", "chat.png",   "charging.png", "tablelist.png",
                              "finding.png", "coin_anim.png", "invite.png", "guide.png"};
// These are cached as whole textures; no plist is read for them.
const char* const PICTURES[] = {"bg_avt.png",          "bg_dialog.png",  "btn_cancel.png",   "btn_cancel_select.png",
                                "seperator.png",        "c_btn_select.png", "c_bar.png",      "c_btn_tab_normal.png",
                                "coin_progress_active.png", "exp_progress.png", "exp_full_active.png", "exp.png",
                                "ic_coin1.png",         "level.png",      "c_btn_normal_2.png"};

// Swaps the extension: "ranking.png" gives "ranking.plist". A name without a dot is kept whole and
// gets ".plist" appended.
std::string plistFor(const std::string& picture) {
    auto dot = picture.find_last_of('.');
    return picture.substr(0, dot) + ".plist";
}

void addFramesOf(const std::string& picture, engine::Texture2D* texture) {
    // A picture that failed to load is logged and skipped, so the rest of the loading goes on
    // without its frames.
    if (!texture) {
        engine::log("AssetHelper: cannot load \"%s\"", picture.c_str());
        return;
    }
    engine::SpriteFrameCache::shared().addSpriteFramesWithFile(plistFor(picture), texture);
}

}  // namespace

std::string AssetHelper::textureKeySetting() {
    const char* value = std::getenv("QUORVANTA_TEXTURE_KEY");
    return value ? value : "";
}

AssetHelper* AssetHelper::shared() {
    static AssetHelper* instance = new AssetHelper();
    return instance;
}

AssetHelper::AssetHelper() {
    std::string key = textureKeySetting();
    if (key.empty()) return;
    // A malformed key is treated like an absent one: the cache's key is left untouched and loading
    // continues.
    if (key.size() != 32 || key.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        engine::log("AssetHelper: the texture key must be 32 hexadecimal digits; ignored");
        return;
    }
    std::array<uint32_t, 4> words{};
    // Each group of eight digits becomes one 32-bit word, the first group in words[0]. A group
    // "000000FF" gives 255.
    for (int i = 0; i < 4; ++i) words[i] = uint32_t(std::strtoul(key.substr(i * 8, 8).c_str(), nullptr, 16));
    engine::TextureCache::shared().setTextureKey(words);
}

void AssetHelper::initialize() {
    engine::Director& director = engine::Director::shared();
    float visibleHeight = director.getVisibleSize().height;
    // Frame pixels per visible unit, measured by height: a frame 1920 high showing 1280 units
    // gives 1.5. The check avoids a division by zero when there is no visible size yet.
    scale = visibleHeight > 0 ? director.getFrameSize().height / visibleHeight : 1.f;
    engine::TextureCache::shared().addImage("game_bg.jpg");
    engine::SpriteFrameCache::shared().addSpriteFramesWithFile("splash.plist");
}

void AssetHelper::loadSplash(std::function<void()> done) {
    engine::TextureCache& cache = engine::TextureCache::shared();
    cache.addImageAsync("game_bg.jpg", nullptr);
    cache.addImageAsync("splash.png", [done = std::move(done)](engine::Texture2D* texture) {
        addFramesOf("splash.png", texture);
        // Runs even when the sheet failed to load, so the caller is not left waiting.
        if (done) done();
    });
}

void AssetHelper::load(std::function<void()> done) {
    engine::TextureCache& cache = engine::TextureCache::shared();
    for (const char* sheet : SHEETS) {
        std::string name = sheet;
        // The name is captured by value because the callback runs after this loop iteration has
        // ended.
        cache.addImageAsync(name, [name](engine::Texture2D* texture) { addFramesOf(name, texture); });
    }
    cache.addImageAsync("game_bg.png", nullptr);
    for (const char* picture : PICTURES) cache.addImageAsync(picture, nullptr);
    // The cache completes in queue order, so this one comes last.
    cache.addImageAsync("home.png", [done = std::move(done)](engine::Texture2D* texture) {
        addFramesOf("home.png", texture);
        if (done) done();
    });
}

engine::Node* AssetHelper::showAvatar(qozuser::PlayerData* player, engine::Node* holder) {
    engine::Node* shown = nullptr;
    if (player && player->loginType == qozuser::PlayerData::LOGIN_SOCIAL) {
        std::string file = engine::FileUtils::shared().getWritablePath() + player->profilePhotoFile;
        engine::Image image;
        engine::Texture2D* photo = nullptr;
        // A fresh texture each time: the stored photo may have been replaced under the same name.
        if (!player->profilePhotoFile.empty() && image.initWithImageFile(file)) {
            photo = new engine::Texture2D();
            photo->initWithImage(std::move(image));
            // Hands over the reference that came with new, so nothing here has to release the
            // texture later.
            photo->autorelease();
        } else {
            engine::log("AssetHelper: no profile photo \"%s\"", file.c_str());
        }
        return showAvatarFacebook(photo, holder);
    }
    // Only a number of one or two characters is taken as a built-in avatar. "7" shows avt7.png;
    // "99", an empty string or letters such as "ab" fall back to avt1.png; a longer string gives
    // the empty node below.
    if (player && player->loginType == qozuser::PlayerData::LOGIN_DEVICE && player->avatar.size() <= 2) {
        int n = std::atoi(player->avatar.c_str());
        if (n < 1 || n > 12) n = 1;
        std::string frame = "avt" + std::to_string(n) + ".png";
        shown = engine::Sprite::createWithSpriteFrameName(frame);
        if (shown) shown->setScale(1.39f);
    }
    if (!shown) shown = engine::Node::create();
    // The empty node is named as well, so that redrawAvatar can find and remove it.
    shown->setName(AVATAR_PICTURE);
    if (holder) {
        const engine::Size& size = holder->getContentSize();
        shown->setPosition(size.width / 2, size.height / 2);
        holder->addChild(shown);
    }
    return shown;
}

engine::Node* AssetHelper::redrawAvatar(qozuser::PlayerData* player, engine::Node* holder) {
    if (holder)
        while (engine::Node* old = holder->getChildByName(AVATAR_PICTURE)) holder->removeChild(old);
    return showAvatar(player, holder);
}

engine::Node* AssetHelper::showAvatarFacebook(engine::Texture2D* photo, engine::Node* holder) {
    engine::Sprite* mask = engine::Sprite::createWithSpriteFrameName("bg_avt.png");
    engine::ClippingNode* clip = engine::ClippingNode::create(mask);
    clip->setAlphaThreshold(0.5f);
    clip->setName(AVATAR_PICTURE);
    if (photo && mask) {
        engine::Sprite* image = engine::Sprite::createWithTexture(photo);
        const engine::Size& maskSize = mask->getContentSize();
        const engine::Size& photoSize = image->getContentSize();
        // The smaller ratio makes the photo cover the frame. A 400 by 200 photo on a 100 by 100
        // mask has ratios 4 and 2; dividing by 2 gives 200 by 100, and the sides are clipped.
        // Dividing by 4 would give 100 by 50 and leave gaps.
        float ratio = std::min(photoSize.width / maskSize.width, photoSize.height / maskSize.height);
        // A photo with a zero side would otherwise divide by zero; it keeps its own scale.
        if (ratio > 0) image->setScale(1.f / ratio);
        clip->addChild(image);
    } else if (!mask) {
        engine::log("AssetHelper: the avatar frame \"bg_avt.png\" is not loaded");
    }
    if (holder) {
        const engine::Size& size = holder->getContentSize();
        clip->setPosition(size.width / 2, size.height / 2);
        holder->addChild(clip);
    }
    return clip;
}

engine::Animation* AssetHelper::getFrameAnimation(const std::string& prefix, int count, float delay) {
    std::vector<engine::SpriteFrame*> frames;
    // File numbers start at 1. A missing frame closes up rather than leaving a pause: with a count
    // of 3 and the second absent, two frames play for twice the delay in total.
    for (int i = 1; i <= count; ++i) {
        std::string name = prefix + std::to_string(i) + ".png";
        if (engine::SpriteFrame* frame = engine::SpriteFrameCache::shared().getSpriteFrameByName(name)) {
            frames.push_back(frame);
        }
    }
    return engine::Animation::createWithSpriteFrames(frames, delay, 1);
}
