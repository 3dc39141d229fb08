// End of a mission (endKind 1) or of a duel (any other kind). Read whatever the status.
#pragma once

#include <vector>

#include "msocket/IResponse.h"

namespace msocket {

class MissionEndResponse : public IResponse {
public:
    static constexpr int CODE = 1114;

    // One player's result of a duel.
    struct Player {
        long userId = 0;
        long coinChange = 0;
        int expGained = 0;
        int points = 0;
        int choice = 0;  // answer to the last question, counted from 0
        bool flagA = false;
        bool flagB = false;
    };

    MissionEndResponse() = default;
    ~MissionEndResponse() override;
    IResponse* parse(bool success, std::string body) override;

    int endKind = 0;
    long gameId = 0;      // the game that ended
    int rightAnswer = 0;  // counted from 0
    bool won = false;     // missions only
    std::vector<Player*> players;  // duels only, owned, in the server's order
};

}  // namespace msocket
