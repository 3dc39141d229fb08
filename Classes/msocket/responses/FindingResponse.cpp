/*
 * Turns a match reply into a new FindingResponse by splitting the body at three levels: sections,
 * then records, then fields. The object parse() is called on stays unchanged and only produces the
 * result.
 */
#include "msocket/responses/FindingResponse.h"

#include "msocket/MessageText.h"

namespace msocket {

namespace {

void readPlayer(const std::string& record, FindingPlayer& player) {
    const auto fields = split(record, SEP_FIELD);
    player.userId = toLong(pieceAt(fields, 0));
    player.name = pieceAt(fields, 1);
    player.avatar = pieceAt(fields, 2);
    player.level = toInt(pieceAt(fields, 3));
    player.coin = toLong(pieceAt(fields, 4));
}

}  // namespace

IResponse* FindingResponse::parse(bool success, std::string body) {
    auto* response = new FindingResponse();
    // A refusal is not split, so the game and both players keep their zero or empty defaults.
    if (!success) {
        // The server's reason (a trailing text the first readers ignored).
        response->message = std::move(body);
        return response;
    }
    const auto sections = split(body, SEP_SECTION);
    const auto game = split(pieceAt(sections, 0), SEP_FIELD);
    response->gameId = toLong(pieceAt(game, 0));
    response->stake = toLong(pieceAt(game, 1));
    response->questionCount = toInt(pieceAt(game, 2));
    // The player section may be absent or short: with one record only playerA is filled and
    // playerB keeps userId 0.
    if (sections.size() >= 2) {
        const auto records = split(sections[1], SEP_RECORD);
        if (records.size() >= 1) {
            readPlayer(records[0], response->playerA);
        }
        if (records.size() >= 2) {
            readPlayer(records[1], response->playerB);
        }
    }
    return response;
}

}  // namespace msocket
