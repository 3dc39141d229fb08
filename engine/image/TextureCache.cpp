/*
 * Keeps one texture per key and loads missing ones either at once or through a worker thread. The
 * worker only decodes pictures and checks whether a key is present; textures are created and
 * callbacks run in the function it posts to the main thread. texturesMutex_ guards the map, while
 * queueMutex_ guards the job queue and the quitting flag. The map owns one reference to each
 * texture, and returned pointers carry none for the caller.
 */
#include "engine/image/TextureCache.h"

#include <memory>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"

namespace engine {

TextureCache& TextureCache::shared() {
    // A static object, so that the worker is joined when the program ends.
    static TextureCache cache;
    return cache;
}

TextureCache::TextureCache(MainThreadPoster poster) : poster_(std::move(poster)) {}

TextureCache::~TextureCache() {
    // The worker reads textures_, so it must be gone before the map is emptied and destroyed.
    waitForQuit();
    removeAllTextures();
}

// Called on the worker thread, so a custom poster must accept calls from there.
void TextureCache::post(std::function<void()> function) {
    if (poster_) {
        poster_(std::move(function));
    } else {
        Director::shared().getScheduler()->performFunctionInMainThread(std::move(function));
    }
}

std::string TextureCache::keyFor(const std::string& path) const {
    std::string full = FileUtils::shared().fullPathForFilename(path);
    return full.empty() ? path : full;
}

// The reference from new passes to the map. If the key is already present, the new texture is
// dropped and the present one returned, so callers must use the result.
Texture2D* TextureCache::insert(const std::string& key, Image&& image) {
    auto* texture = new Texture2D();
    texture->initWithImage(std::move(image));
    texture->setPath(key);
    std::lock_guard<std::mutex> lock(texturesMutex_);
    auto it = textures_.find(key);
    if (it != textures_.end()) {
        // Loaded meanwhile (a synchronous load overtook an asynchronous one): keep the first.
        texture->release();
        return it->second;
    }
    textures_[key] = texture;
    return texture;
}

Texture2D* TextureCache::addImage(const std::string& path) {
    std::string key = keyFor(path);
    if (Texture2D* cached = getTextureForKey(key)) return cached;
    Image image;
    // The key equals the path when the lookup failed, but also when the caller gave a full path;
    // the existence check tells these apart.
    if (key == path && !FileUtils::shared().isFileExist(key)) {
        log("TextureCache: cannot find \"%s\"", path.c_str());
        return nullptr;
    }
    if (!image.initWithImageFile(key)) {
        log("TextureCache: cannot load \"%s\"", path.c_str());
        return nullptr;
    }
    return insert(key, std::move(image));
}

Texture2D* TextureCache::addImage(const Image& image, const std::string& key) {
    if (image.isEmpty()) return nullptr;
    // insert keeps an existing entry, so without this removal the new picture would be thrown
    // away.
    removeTextureForKey(key);
    Image copy = image;
    return insert(key, std::move(copy));
}

void TextureCache::addImageAsync(const std::string& path, std::function<void(Texture2D*)> callback) {
    std::string key = keyFor(path);
    std::lock_guard<std::mutex> lock(queueMutex_);
    // Even a cached texture goes through the queue, so that completions keep their order.
    queue_.push_back(Job{key, path, std::move(callback)});
    // Not joinable before the first load and again after waitForQuit, so both cases start a thread
    // here.
    if (!worker_.joinable()) {
        quitting_ = false;
        worker_ = std::thread([this] { workerLoop(); });
    }
    queueChanged_.notify_one();
}

void TextureCache::workerLoop() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(queueMutex_);
            // The condition is checked before sleeping and after each wake-up, so a job queued
            // before the wait begins is not missed.
            queueChanged_.wait(lock, [this] { return quitting_ || !queue_.empty(); });
            if (quitting_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        bool cached;
        {
            std::lock_guard<std::mutex> lock(texturesMutex_);
            cached = textures_.count(job.key) != 0;
        }
        auto image = std::make_shared<Image>();
        // A cached key counts as decoded but leaves the image empty. The posted function uses that
        // emptiness to choose between looking the texture up and inserting a new one.
        bool decoded = cached || image->initWithImageFile(job.key);
        // Sharing the image by pointer lets the function be copied without copying pixels.
        post([this, job = std::move(job), image, decoded]() mutable {
            Texture2D* texture = nullptr;
            if (decoded) {
                texture = image->isEmpty() ? getTextureForKey(job.key) : insert(job.key, std::move(*image));
            }
            // A cached texture may have been removed between the check and now: load it again.
            if (!texture && decoded) texture = addImage(job.name);
            if (!texture) log("TextureCache: cannot load \"%s\"", job.name.c_str());
            if (job.callback) job.callback(texture);
        });
    }
}

void TextureCache::waitForQuit() {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        quitting_ = true;
        queue_.clear();
        queueChanged_.notify_all();
    }
    // Joined without queueMutex_, which the worker needs to see the flag; holding it would
    // deadlock. A job already being decoded still finishes and posts its completion.
    if (worker_.joinable()) worker_.join();
    std::lock_guard<std::mutex> lock(queueMutex_);
    quitting_ = false;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(texturesMutex_);
    auto it = textures_.find(key);
    if (it != textures_.end()) return it->second;
    // The second try resolves the name through the search paths, so a texture stored under its
    // full path is also found by its short name.
    std::string full = FileUtils::shared().fullPathForFilename(key);
    if (full.empty()) return nullptr;
    it = textures_.find(full);
    return it == textures_.end() ? nullptr : it->second;
}

void TextureCache::removeTexture(Texture2D* texture) {
    if (!texture) return;
    std::lock_guard<std::mutex> lock(texturesMutex_);
    for (auto it = textures_.begin(); it != textures_.end(); ++it) {
        if (it->second == texture) {
            it->second->release();
            textures_.erase(it);
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& key) {
    Texture2D* texture = getTextureForKey(key);
    removeTexture(texture);
}

void TextureCache::removeUnusedTextures() {
    std::lock_guard<std::mutex> lock(texturesMutex_);
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A count of 1 is the map's own reference; a sprite frame using the texture would raise it
        // to at least 2.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeAllTextures() {
    std::lock_guard<std::mutex> lock(texturesMutex_);
    for (auto& [key, texture] : textures_) texture->release();
    textures_.clear();
}

size_t TextureCache::getTextureCount() const {
    std::lock_guard<std::mutex> lock(texturesMutex_);
    return textures_.size();
}

}  // namespace engine
