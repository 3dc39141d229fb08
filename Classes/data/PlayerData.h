// One player's profile as the client knows it: the local player and the current opponent use
// the same record.
#pragma once

#include <string>

namespace qozuser {

class PlayerData {
public:
    static constexpr int LOGIN_NONE = 0;
    static constexpr int LOGIN_DEVICE = 1;
    static constexpr int LOGIN_SOCIAL = 2;

    int id = -1;  // server user id
    int loginType = LOGIN_NONE;
    std::string name;
    int coin = 0;
    // A built-in avatar as its number 1..12 (shorter than 3 characters), else a social-network
    // user id whose photo is shown.
    std::string avatar;
    int level = 0;
    std::string socialId;
    std::string socialCoverId;
    // File names under the writable directory.
    std::string profilePhotoFile;
    std::string coverPhotoFile;
    // This player's results of the last duel, shown by the result screen.
    int lastCoinChange = 0;
    int lastExpGained = 0;
    int lastPoints = 0;  // the duel's final score
    bool lastFlagA = false;
    bool lastFlagB = false;
};

}  // namespace qozuser
