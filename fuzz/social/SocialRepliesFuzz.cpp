// Feeds arbitrary bytes to every reader of the social network's replies, on both sides: the
// game server's (identity, sent invitations) and the client's (identity, invitable friends),
// and to the names the client derives from what the network sends (file names, cut names).
// The first byte picks the HTTP status the server's readers see.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/Log.h"
#include "plugins/AvatarFBLoader.h"
#include "plugins/FacebookHelper.h"
#include "scenes/InviteScene.h"
#include "server/social/SocialReplies.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogToStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int status = data[0] < 128 ? 200 : 400 + data[0] % 100;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);

    server::parseIdentity(status, body);
    server::parseInvitations(status, body);

    qozuser::FacebookHelper::Identity identity;
    qozuser::FacebookHelper::parseIdentity(body, identity);
    for (qozuser::FacebookUserData* f : qozuser::FacebookHelper::parseInvitableFriends(body)) {
        const std::string path = AvatarFBLoader::relativePathFor(f->inviteId);
        if (path.find("..") != std::string::npos || path.find('/', 16) != std::string::npos)
            __builtin_trap();
        InviteScene::shortName(f->name, 24);
        f->release();
    }
    InviteScene::formatNumber(body, 42);
    return 0;
}
