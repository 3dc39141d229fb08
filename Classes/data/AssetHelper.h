// Preloads the sprite sheets and pictures, knows the screen's scale factor, shows a player's
// avatar and builds frame animations. One instance for the program.
#pragma once

#include <functional>
#include <string>

namespace engine {
class Animation;
class Node;
class Texture2D;
}  // namespace engine

namespace qozuser {
class PlayerData;
}

class AssetHelper {
public:
    // Created on first use (which hands the texture key, if set, to the texture cache).
    static AssetHelper* shared();

    float getScale() const { return scale; }

    // Computes the scale and loads the splash background and sheet synchronously.
    void initialize();
    // The splash pictures, asynchronously; done runs once the splash sheet is in.
    void loadSplash(std::function<void()> done);
    // Every other sheet and picture, asynchronously in a fixed order; done runs after all.
    void load(std::function<void()> done);

    // The name of the picture node the two calls below add, so that it can be replaced.
    static constexpr char AVATAR_PICTURE[] = "avatarpicture";

    // Adds the player's avatar, centred, to holder and returns it (an empty node when there is
    // nothing to show).
    engine::Node* showAvatar(qozuser::PlayerData* player, engine::Node* holder);
    // The same after removing the avatar shown there before (a photo that arrived late).
    engine::Node* redrawAvatar(qozuser::PlayerData* player, engine::Node* holder);
    // A photo clipped to the avatar frame "bg_avt.png", covering it, centred in holder.
    engine::Node* showAvatarFacebook(engine::Texture2D* photo, engine::Node* holder);
    // The frames prefix1.png … prefix<count>.png (1.png … when the prefix is empty), each shown
    // for delay seconds, played once. Frames that are not loaded are left out, with a log line.
    engine::Animation* getFrameAnimation(const std::string& prefix, int count, float delay);

    // The key of encrypted texture files as 32 hexadecimal digits; a setting of the content
    // build, read from QUORVANTA_TEXTURE_KEY. Empty: the content is not encrypted.
    static std::string textureKeySetting();

    float scale = 1.f;

private:
    AssetHelper();
};
