/*
 * Turns a URL and a relative file name into an HTTP request whose callback stores the body under
 * the writable directory. The name is checked before a request exists, so later steps can join it
 * to the directory as it is. In the general path a received body passes the caller's check, is
 * written, is announced as an event and only then reaches the caller's callback. The picture path
 * skips check and events and goes on to the texture cache instead. No state is kept between
 * downloads: what a callback needs travels in its captures.
 */
#include "data/Downloader.h"

#include "GlobalNames.h"
#include "data/ContentLimits.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/image/TextureCache.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/platform/FileUtils.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"

namespace qozuser {

// Never deleted, so a callback that holds the pointer can use it however late it runs.
Downloader* Downloader::shared() {
    static Downloader* instance = new Downloader();
    return instance;
}

// Splits the name at each slash and tests every part. A zero byte is refused because the name is
// later passed on as a C string, which would end there.
bool Downloader::isSafeFileName(const std::string& fileName) {
    if (fileName.empty() || fileName.front() == '/' || fileName.find('\\') != std::string::npos ||
        fileName.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    // The bound is inclusive so that a trailing slash is noticed: for "a/" start becomes 2, equal
    // to the size, and one more round finds the empty part. For "a" start becomes 2 with a size of
    // 1, and the loop ends.
    while (start <= fileName.size()) {
        size_t end = fileName.find('/', start);
        if (end == std::string::npos)
            end = fileName.size();
        std::string part = fileName.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// The cast only fits the dispatcher's parameter type; listeners must not write through the
// pointer, and must copy the text to keep it.
void Downloader::postEvent(const char* name, const std::string& fileName) {
    engine::Director::shared().getEventDispatcher()->dispatchCustomEvent(name, const_cast<char*>(fileName.c_str()));
}

// Gives no result back: a body that can't be decoded or saved leaves a log line, and the calling
// download carries on as after a successful save.
void Downloader::saveImage(const std::vector<char>& body, const std::string& path) {
    engine::Image image;
    if (image.initWithImageData(reinterpret_cast<const unsigned char*>(body.data()), body.size()) &&
        image.saveToFile(path))
        engine::log("Save image to file success: %s", path.c_str());
    else
        engine::log("Can not Save image to file: %s", path.c_str());
}

void Downloader::downloadUnorder(const std::string& url, const std::string& fileName, ContentType type,
                                 std::function<void(bool, const std::string&)> done, Check check) {
    if (!isSafeFileName(fileName)) {
        engine::log("Refused to download into an unsafe file name: %s", fileName.c_str());
        // Reported on the main thread like any other failure, never inside the caller's call.
        engine::Director::shared().getScheduler()->performFunctionInMainThread([fileName, done] {
            postEvent(global::EVENT_DOWNLOAD_ERROR, fileName);
            if (done)
                done(false, fileName);
        });
        return;
    }
    // The callback runs after this call has returned, so it captures the name, the type and both
    // functions by value.
    auto* request = new engine::HttpRequest();
    request->setUrl(url);
    request->setTag(fileName);
    request->setMaxResponseSize(contentlimits::maxBytesFor(fileName, type == IMAGE));
    request->setResponseCallback([fileName, type, done, check](engine::HttpClient*, engine::HttpResponse* response) {
        std::string why;
        // The check runs before anything is written, which is what keeps the earlier file intact.
        // It gets a copy of the body, so a check that edits its text does not alter the bytes
        // stored below.
        if (response && response->isSucceed() && check &&
            !check(std::string(response->getResponseDataRef().begin(), response->getResponseDataRef().end()), why)) {
            engine::log("Downloaded %s refused, the kept file stays: %s", fileName.c_str(), why.c_str());
            postEvent(global::EVENT_DOWNLOAD_ERROR, fileName);
            if (done)
                done(false, fileName);
            return;
        }
        if (response && response->isSucceed()) {
            std::string path = engine::FileUtils::shared().getWritablePath() + fileName;
            const auto& body = response->getResponseDataRef();
            if (type == IMAGE) {
                saveImage(body, path);
            } else if (!engine::FileUtils::shared().writeDataToFile(
                           std::vector<unsigned char>(body.begin(), body.end()), path)) {
                // Still a successful download: the caller learns of the missing file when it looks.
                engine::log("Can not write downloaded file: %s", path.c_str());
            }
            // The event goes out before the callback, here and on the failure paths, so listeners
            // have already reacted when `done` runs.
            postEvent(global::EVENT_DOWNLOAD_SUCCEED, fileName);
            if (done)
                done(true, fileName);
        } else {
            // Without a response there is nothing to log, but the error event and the callback
            // still follow.
            if (response)
                engine::log("Download failed: %s (%ld %s)", fileName.c_str(), response->getResponseCode(),
                            response->getErrorBuffer());
            postEvent(global::EVENT_DOWNLOAD_ERROR, fileName);
            if (done)
                done(false, fileName);
        }
    });
    engine::log("Download file by link: %s", url.c_str());
    engine::HttpClient::getInstance()->send(request);
    request->release();
}

// `done` is reached only through the texture load at the end; a refused name, a missing response
// or a failed one returns without calling it.
void Downloader::download(const std::string& url, const std::string& fileName, std::function<void(std::string&)> done) {
    if (!isSafeFileName(fileName)) {
        engine::log("Refused to download into an unsafe file name: %s", fileName.c_str());
        return;
    }
    auto* request = new engine::HttpRequest();
    request->setUrl(url);
    request->setTag(fileName);
    request->setMaxResponseSize(contentlimits::PICTURE_MAX_BYTES);
    request->setResponseCallback([fileName, done](engine::HttpClient*, engine::HttpResponse* response) {
        if (!response) {
            engine::log("No Response");
            return;
        }
        if (!response->isSucceed()) {
            engine::log("Response failed");
            engine::log("Error Buffer: %s", response->getErrorBuffer());
            return;
        }
        std::string path = engine::FileUtils::shared().getWritablePath() + fileName;
        saveImage(response->getResponseDataRef(), path);
        // Must follow saveImage(), since the texture is loaded from the saved file. The callback
        // takes a non-const reference, while a captured path is const inside the lambda, hence the
        // local copy.
        engine::TextureCache::shared().addImageAsync(path, [path, done](engine::Texture2D*) {
            std::string ready = path;
            if (done)
                done(ready);
        });
    });
    engine::HttpClient::getInstance()->sendImmediate(request);
    request->release();
}

}  // namespace qozuser
