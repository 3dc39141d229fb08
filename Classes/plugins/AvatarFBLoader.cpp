/*
 * Fetches user pictures over HTTP and keeps them as files and textures under one path per id.
 * download and httpCallback share the set of pending ids: an id is in it from the request until
 * the reply. The reply is checked, written to disk and cleared from the texture cache before it is
 * announced, so a listener that loads the picture at once gets the new one. The writable directory
 * plus the relative path is both file name and texture key, which keeps loading and unloading in
 * step.
 */
#include "plugins/AvatarFBLoader.h"

#include <cstdio>

#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/Scheduler.h"
#include "data/ContentLimits.h"
#include "data/PlayerData.h"
#include "engine/image/Image.h"
#include "engine/image/TextureCache.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "plugins/SocialPlugin.h"

const char* const AvatarFBLoaderLoadedNotification = "PhotoLoaderLoadedNotification";

namespace {

std::string writable() {
    return engine::FileUtils::shared().getWritablePath();
}

}  // namespace

// Created once and never deleted, so the pointer captured by a running request's callback stays
// valid.
AvatarFBLoader* AvatarFBLoader::getInstance() {
    static AvatarFBLoader* instance = new AvatarFBLoader();
    return instance;
}

std::string AvatarFBLoader::fileStemFor(const std::string& id) {
    // An empty id is not plain either: it skips both loops and gets the stem "x", not a file named
    // just ".png".
    bool plain = !id.empty() && id.size() <= 64;
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            plain = false;
    if (plain)
        return id;
    // Two hex digits per byte after an "x": the id "a.b" has a dot, so it becomes "x612e62".
    static const char digits[] = "0123456789abcdef";
    std::string stem = "x";
    // Taking 96 bytes bounds the stem at 1 + 2 * 96 = 193 characters. The unsigned type keeps both
    // digit indexes within 0 to 15 for bytes above 127 too.
    for (unsigned char c : id.substr(0, 96)) {
        stem += digits[c >> 4];
        stem += digits[c & 15];
    }
    return stem;
}

std::string AvatarFBLoader::relativePathFor(const std::string& id) {
    return std::string(CACHE_DIR) + "/" + fileStemFor(id) + ".png";
}

std::string AvatarFBLoader::pictureUrlFor(const std::string& id) {
    return plugin::SocialPlugin::shared()->getGraphUrl() + "/" + plugin::SocialPlugin::urlEncode(id) +
           "/picture?type=large";
}

void AvatarFBLoader::useCachedPhoto(qozuser::PlayerData* player) {
    if (player == nullptr || player->loginType != qozuser::PlayerData::LOGIN_SOCIAL || player->avatar.empty())
        return;
    // Set before the file need exist: until the download is done, loadTextureFromFile answers this
    // path with the default picture.
    player->profilePhotoFile = relativePathFor(player->avatar);
    // The task captures a copy of the id, not the player, which may be gone when the task runs.
    std::string id = player->avatar;
    engine::Director::shared().getScheduler()->performFunctionInMainThread([id] {
        AvatarFBLoader* loader = getInstance();
        if (!loader->isPhotoExist(id))
            loader->download(id, 0);
    });
}

// False for a null object and for one of another type, since the cast then yields null. The file
// must also still be on disk.
bool AvatarFBLoader::announcesPhotoOf(engine::Ref* notificationObject, const qozuser::PlayerData* player) {
    auto* event = dynamic_cast<AvatarFBLoaderEvent*>(notificationObject);
    return event != nullptr && player != nullptr && player->loginType == qozuser::PlayerData::LOGIN_SOCIAL &&
           !player->avatar.empty() && event->userId == player->avatar && getInstance()->isPhotoExist(event->userId);
}

// Also called before each picture is written, so a folder deleted by removePersitentPhoto comes
// back.
void AvatarFBLoader::initialize() {
    engine::FileUtils& files = engine::FileUtils::shared();
    std::string dir = writable() + CACHE_DIR;
    if (files.isDirectoryExist(dir))
        return;
    engine::log(files.createDirectory(dir) ? "create dir successfully" : "fail create dir");
}

// Deletes files only; pictures already loaded stay in the texture cache.
void AvatarFBLoader::removePersitentPhoto() {
    engine::FileUtils& files = engine::FileUtils::shared();
    std::string dir = writable() + CACHE_DIR;
    if (files.isDirectoryExist(dir))
        files.removeDirectory(dir);
}

bool AvatarFBLoader::isPhotoExist(const std::string& id) {
    return engine::FileUtils::shared().isFileExist(writable() + relativePathFor(id));
}

engine::Texture2D* AvatarFBLoader::loadTexture(const std::string& id) {
    return loadTextureFromFile(relativePathFor(id));
}

// Gives the default picture when the path contains "..", when there is no such file, and when the
// file cannot be made into a texture.
engine::Texture2D* AvatarFBLoader::loadTextureFromFile(const std::string& relativePath) {
    std::string full = writable() + relativePath;
    if (relativePath.find("..") == std::string::npos && engine::FileUtils::shared().isFileExist(full)) {
        engine::log("load texture from path: %s", full.c_str());
        if (engine::Texture2D* texture = engine::TextureCache::shared().addImage(full))
            return texture;
    }
    return engine::TextureCache::shared().addImage(DEFAULT_PICTURE);
}

// The key must be the very string loadTextureFromFile gave to addImage, or the texture is not
// found.
void AvatarFBLoader::unloadFromFile(const std::string& relativePath) {
    engine::TextureCache::shared().removeTextureForKey(writable() + relativePath);
}

void AvatarFBLoader::unload(const std::string& id) {
    if (isPhotoExist(id))
        unloadFromFile(relativePathFor(id));
}

// Does not look for a stored file: calling it for a cached id fetches the picture again and
// replaces it. A second call while the first is pending does nothing.
void AvatarFBLoader::download(const std::string& id, int) {
    if (id.empty() || pending.count(id))
        return;
    pending.insert(id);
    auto* request = new engine::HttpRequest();
    request->setUrl(pictureUrlFor(id));
    // The tag carries the id to httpCallback, which has no other way to tell whose picture
    // arrived.
    request->setTag(id);
    request->setMaxResponseSize(contentlimits::PICTURE_MAX_BYTES);
    request->setResponseCallback(
        [this](engine::HttpClient* client, engine::HttpResponse* response) { httpCallback(client, response); });
    engine::HttpClient::getInstance()->send(request);
    // Gives up the reference held since new; the client has the request from here on.
    request->release();
}

bool AvatarFBLoader::createFile(const unsigned char* data, long size, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        engine::log("AvatarFBLoader: cannot open %s", path.c_str());
        return false;
    }
    bool ok = std::fwrite(data, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
    // fclose stands first so that it runs even after a short write. It flushes the buffer, so a
    // full disk may show only here.
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        engine::log("AvatarFBLoader: cannot write %s", path.c_str());
    return ok;
}

void AvatarFBLoader::httpCallback(engine::HttpClient*, engine::HttpResponse* response) {
    if (response == nullptr || response->getHttpRequest() == nullptr)
        return;
    std::string id = response->getHttpRequest()->getTag();
    // Done before any check, so that an id whose download failed can be requested again.
    pending.erase(id);
    if (response->getResponseCode() != 200 || !response->isSucceed()) {
        engine::log("AvatarFBLoader: no picture for %s (%ld %s)", id.c_str(), response->getResponseCode(),
                    response->getErrorBuffer());
        return;
    }
    const auto& body = response->getResponseDataRef();
    // The body is kept as received, but only when it is a picture the engine can show.
    engine::Image check;
    if (!check.initWithImageData(reinterpret_cast<const unsigned char*>(body.data()), body.size())) {
        engine::log("AvatarFBLoader: the picture of %s is not an image (%zu bytes); nothing stored", id.c_str(),
                    body.size());
        return;
    }
    initialize();
    std::string relative = relativePathFor(id);
    if (!createFile(reinterpret_cast<const unsigned char*>(body.data()), static_cast<long>(body.size()),
                    writable() + relative))
        return;
    // An older picture of the same id must not stay in the cache.
    unloadFromFile(relative);
    // One event object serves both channels; the reference from new is held until both have been
    // called.
    auto* event = new AvatarFBLoaderEvent(id);
    engine::Director::shared().getEventDispatcher()->dispatchEvent(event);
    engine::NotificationCenter::shared().postNotification(AvatarFBLoaderLoadedNotification, event);
    event->release();
}
