/*
 * Reads two layouts from one body: a mission needs only the summary section, while a duel adds a
 * section of player records.
 */
#include "msocket/responses/MissionEndResponse.h"

#include "msocket/MessageText.h"

namespace msocket {

// The response owns its players, so pointers taken from the list die with it.
MissionEndResponse::~MissionEndResponse() {
    for (Player* player : players) {
        delete player;
    }
}

IResponse* MissionEndResponse::parse(bool /*success*/, std::string body) {
    auto* response = new MissionEndResponse();
    const auto sections = split(body, SEP_SECTION);
    const auto summary = split(pieceAt(sections, 0), SEP_FIELD);
    response->endKind = toInt(pieceAt(summary, 0));
    response->gameId = toLong(pieceAt(summary, 1));
    // The server counts answers from 1: a sent 3 is stored as 2, and a sent 0 becomes -1.
    response->rightAnswer = toInt(pieceAt(summary, 2)) - 1;
    // A mission ends here with players left empty; for other kinds won stays false.
    if (response->endKind == 1) {
        response->won = toFlag(pieceAt(summary, 4));
        return response;
    }
    if (sections.size() < 2) {
        return response;
    }
    for (const std::string& record : split(sections[1], SEP_RECORD)) {
        // Keeps at most two players; checked before the allocation, so a surplus record creates
        // nothing.
        if (response->players.size() == 2) {
            break;
        }
        const auto fields = split(record, SEP_FIELD);
        auto* player = new Player();
        player->userId = toLong(pieceAt(fields, 0));
        player->coinChange = toLong(pieceAt(fields, 1));
        player->expGained = toInt(pieceAt(fields, 2));
        player->points = toInt(pieceAt(fields, 4));
        player->choice = toInt(pieceAt(fields, 5)) - 1;
        player->flagA = toFlag(pieceAt(fields, 6));
        player->flagB = toFlag(pieceAt(fields, 7));
        response->players.push_back(player);
    }
    return response;
}

}  // namespace msocket
