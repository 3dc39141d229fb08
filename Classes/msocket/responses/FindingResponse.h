// A match was found: the game, its stake and question count, and both players in the server's
// order (a receiver finds the opponent by comparing userId with its own).
#pragma once

#include "msocket/IResponse.h"
#include "msocket/responses/FindingPlayer.h"

namespace msocket {

class FindingResponse : public IResponse {
public:
    static constexpr int CODE = 300003;

    IResponse* parse(bool success, std::string body) override;

    long gameId = 0;
    long stake = 0;
    int questionCount = 0;
    FindingPlayer playerA;
    FindingPlayer playerB;
};

}  // namespace msocket
