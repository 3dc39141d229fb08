// Textures by file: loaded once, shared, released on request. Asynchronous loads decode on one
// worker thread and complete on the main thread in the order they were queued, so that a chain
// of loads can end with one completion that comes after all of them.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "engine/image/Image.h"
#include "engine/image/Texture2D.h"

namespace engine {

class TextureCache {
public:
    using MainThreadPoster = std::function<void(std::function<void()>)>;

    // The engine's cache, completing on the director's scheduler.
    static TextureCache& shared();

    // poster hands a function to the main thread; the director's scheduler when empty.
    explicit TextureCache(MainThreadPoster poster = {});
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture of a file found through the search paths; null (with a log line) when the file
    // is missing or not a picture. The cache keeps its own reference.
    Texture2D* addImage(const std::string& path);
    // Adds a decoded picture under a key of the caller's choosing (replacing one of that key).
    Texture2D* addImage(const Image& image, const std::string& key);
    // The callback gets the texture, or null when loading failed, on the main thread.
    void addImageAsync(const std::string& path, std::function<void(Texture2D*)> callback);

    Texture2D* getTextureForKey(const std::string& key) const;
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    // Drops the textures nobody else holds.
    void removeUnusedTextures();
    void removeAllTextures();
    size_t getTextureCount() const;

    // The key of encrypted texture files (four 32-bit words). Our content ships unencrypted
    // pictures, so the key is only kept for a content build that needs it.
    void setTextureKey(const std::array<uint32_t, 4>& key) { textureKey_ = key; }
    const std::array<uint32_t, 4>& getTextureKey() const { return textureKey_; }

    // Stops and joins the worker; queued loads that have not started are dropped. Later
    // asynchronous loads start a new worker.
    void waitForQuit();

private:
    struct Job {
        std::string key;   // full path, or the name as given when it was not found
        std::string name;  // as asked for, for log lines
        std::function<void(Texture2D*)> callback;
    };

    std::string keyFor(const std::string& path) const;
    Texture2D* insert(const std::string& key, Image&& image);
    void workerLoop();
    void post(std::function<void()> function);

    MainThreadPoster poster_;
    mutable std::mutex texturesMutex_;  // the worker reads whether a key is cached
    std::unordered_map<std::string, Texture2D*> textures_;
    std::array<uint32_t, 4> textureKey_{};

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<Job> queue_;
    bool quitting_ = false;
    std::thread worker_;
};

}  // namespace engine
