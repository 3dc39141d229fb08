/*
 * Rebuilds a running game from its body: the first section holds the question common to both
 * kinds, the second either mission counters or player records. The kind read first decides how the
 * second section is split.
 */
#include "msocket/responses/ReconnectionResponse.h"

#include "msocket/MessageText.h"

namespace msocket {

namespace {

void readPlayer(const std::string& record, ReconnectionResponse::Player& player) {
    const auto fields = split(record, SEP_FIELD);
    player.userId = toLong(pieceAt(fields, 0));
    player.name = pieceAt(fields, 1);
    player.coin = toLong(pieceAt(fields, 2));
    player.avatar = pieceAt(fields, 3);
    player.level = toInt(pieceAt(fields, 4));
    player.answered = toFlag(pieceAt(fields, 5));
    // Fields 6 and 7 are not read; the points are field 8.
    player.points = toInt(pieceAt(fields, 8));
}

}  // namespace

IResponse* ReconnectionResponse::parse(bool success, std::string body) {
    auto* response = new ReconnectionResponse();
    if (!success) {
        response->message = std::move(body);
        return response;
    }
    const auto sections = split(body, SEP_SECTION);
    const auto game = split(pieceAt(sections, 0), SEP_FIELD);
    // Indexes 0 to 8 are read directly below, so a shorter section counts as no game, whatever
    // kind it names.
    if (game.size() < 9) {
        response->reconnectKind = NO_GAME;
        return response;
    }
    response->reconnectKind = toInt(game[0]);
    response->gameId = toLong(game[1]);
    response->questionNumber = toInt(game[2]);
    response->content = game[3];
    response->answers.assign(game.begin() + 4, game.begin() + 8);
    // Integer division drops the rest: 14999 ms gives 14 seconds.
    response->remainingSeconds = toInt(game[8]) / 1000;
    if (game.size() >= 10) {
        response->questionCount = toInt(game[9]);
    }
    if (sections.size() < 2) {
        return response;
    }
    // A mission's second section is one row of fields, so it returns before the split into player
    // records.
    if (response->reconnectKind == MISSION) {
        const auto mission = split(sections[1], SEP_FIELD);
        response->correctCount = toInt(pieceAt(mission, 5));
        response->missionRemainingSeconds =
            static_cast<int>(static_cast<float>(toInt(pieceAt(mission, 7))) / 1000.0);
        return response;
    }
    const auto records = split(sections[1], SEP_RECORD);
    if (records.size() >= 1) {
        readPlayer(records[0], response->playerA);
    }
    // With a single record playerB keeps its -1 defaults.
    if (records.size() >= 2) {
        readPlayer(records[1], response->playerB);
    }
    return response;
}

}  // namespace msocket
