// The state of the game the player rejoins after a new connection: no game (reconnectKind -1),
// a mission (1) or a duel (2). Numbers the body does not give stay -1.
#pragma once

#include <string>
#include <vector>

#include "msocket/IResponse.h"

namespace msocket {

class ReconnectionResponse : public IResponse {
public:
    static constexpr int CODE = 3;
    static constexpr int NO_GAME = -1;
    static constexpr int MISSION = 1;
    static constexpr int DUEL = 2;

    // One player of the rejoined duel.
    struct Player {
        long userId = -1;
        std::string name;
        long coin = -1;
        std::string avatar;
        int level = -1;
        bool answered = false;  // answered the current question
        int points = -1;
    };

    IResponse* parse(bool success, std::string body) override;

    int reconnectKind = NO_GAME;
    long gameId = -1;
    int questionNumber = -1;
    std::string content;
    std::vector<std::string> answers;
    int remainingSeconds = -1;
    int questionCount = -1;

    // Mission only.
    int correctCount = -1;
    int missionRemainingSeconds = -1;

    // Duel only.
    Player playerA;
    Player playerB;
};

}  // namespace msocket
