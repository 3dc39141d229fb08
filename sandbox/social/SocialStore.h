// The social network's records in the sandbox database: users (with or without a login),
// friendships with their opaque invitation ids, access tokens (kept as their SHA-256), sent
// invitations and shares. All methods are safe to call from several HTTP workers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sandbox {

class SandboxDatabase;

struct SocialUser {
    std::string id;
    std::string name;
    std::string coverId;      // empty: no cover picture
    std::string pictureKind;  // "generated", or one of the odd kinds of the edge-case account
};

struct InvitableFriend {
    std::string inviteId;
    std::string userId;
    std::string name;
};

struct SentInvitation {
    int64_t id = 0;
    std::string requestId;
    std::string toId;
    std::string toName;
    int64_t createdAt = 0;
};

struct Share {
    int64_t id = 0;
    std::string kind;  // "link" or "photo"
    std::string link;
    std::string title;
    std::string caption;
    std::string pictureFile;  // photo shares: the file in the data folder
    int64_t createdAt = 0;
};

class SocialStore {
public:
    SocialStore(SandboxDatabase& database, int tokenSeconds);

    // Creates the tables; seeds the accounts on the first run (seedPassword for every login).
    void prepare(const std::string& seedPassword);

    // The user whose email and password match, or nullopt.
    std::optional<SocialUser> checkPassword(const std::string& email, const std::string& password);
    // A new access token for the user (returned once; only its hash is kept).
    std::string issueToken(const std::string& userId);
    // The user a live token belongs to; `expired` tells a known but outdated token apart.
    std::optional<SocialUser> userOfToken(const std::string& token, bool& expired);
    std::optional<SocialUser> user(const std::string& id);

    std::vector<InvitableFriend> invitableFriends(const std::string& userId, size_t limit);
    // Records one invitation per invite id; refuses the whole batch (nullopt, with `unknown`
    // naming the first bad id) when an id is not one of the user's friendships.
    std::optional<std::string> invite(const std::string& userId, const std::vector<std::string>& inviteIds,
                                      const std::string& message, std::vector<std::string>& invitedUserIds,
                                      std::string& unknown);
    std::vector<SentInvitation> sentInvitations(const std::string& userId);

    int64_t addShare(const std::string& userId, const Share& share);
    std::vector<Share> shares(const std::string& userId);
    std::optional<Share> share(const std::string& userId, int64_t id);

private:
    SandboxDatabase& database_;
    int tokenSeconds_;
};

}  // namespace sandbox
