// Friends' and opponents' social-network pictures: downloaded from the graph service's public
// picture address, kept under "facebook-images/" of the writable directory, loaded into the
// texture cache, announced by the event and notification "PhotoLoaderLoadedNotification".
//
// A user id becomes a file name only through fileStemFor: an id that is not plain letters,
// digits, '-' and '_' is written as hex, so no id reaches a file outside the folder. A reply
// that is not a picture writes nothing.
#pragma once

#include <set>
#include <string>

#include "engine/base/EventCustom.h"
#include "engine/base/Ref.h"

namespace qozuser {
class PlayerData;
}

namespace engine {
class HttpClient;
class HttpResponse;
class Texture2D;
}  // namespace engine

extern const char* const AvatarFBLoaderLoadedNotification;

class AvatarFBLoaderEvent : public engine::EventCustom {
public:
    explicit AvatarFBLoaderEvent(const std::string& userId)
        : engine::EventCustom(AvatarFBLoaderLoadedNotification), userId(userId) {}
    std::string userId;
};

class AvatarFBLoader : public engine::Ref {
public:
    static constexpr char CACHE_DIR[] = "facebook-images";
    static constexpr char DEFAULT_PICTURE[] = "fb-default.png";

    static AvatarFBLoader* getInstance();

    void initialize();
    void removePersitentPhoto();
    bool isPhotoExist(const std::string& id);
    engine::Texture2D* loadTexture(const std::string& id);
    engine::Texture2D* loadTextureFromFile(const std::string& relativePath);
    void unloadFromFile(const std::string& relativePath);
    void unload(const std::string& id);
    void download(const std::string& id, int tag = 0);
    bool isDownloading(const std::string& id) const { return pending.count(id) != 0; }
    static bool createFile(const unsigned char* data, long size, const std::string& path);
    void httpCallback(engine::HttpClient* client, engine::HttpResponse* response);

    // The file name (without ".png") that stands for a user id.
    static std::string fileStemFor(const std::string& id);
    // "facebook-images/" + stem + ".png".
    static std::string relativePathFor(const std::string& id);
    // Points a social player's photo at the loader's cache file of its id (the avatar text) and
    // starts the download on the main thread when the file is not there yet. Any thread.
    static void useCachedPhoto(qozuser::PlayerData* player);
    // Whether a "PhotoLoaderLoadedNotification" object announces the photo of this social player.
    static bool announcesPhotoOf(engine::Ref* notificationObject, const qozuser::PlayerData* player);
    // The public picture address of a user id on the graph service.
    static std::string pictureUrlFor(const std::string& id);

private:
    AvatarFBLoader() = default;
    std::set<std::string> pending;
};
