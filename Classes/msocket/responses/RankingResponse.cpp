/*
 * Reads a leaderboard body in two steps, first the section with the player's own row, then the
 * section with one record per ranked player. A failure keeps only the body as message.
 */
#include "msocket/responses/RankingResponse.h"

#include "msocket/MessageText.h"

namespace msocket {

IResponse* RankingResponse::parse(bool success, std::string body) {
    auto* response = new RankingResponse();
    if (!success) {
        response->message = std::move(body);
        return response;
    }
    const auto sections = split(body, SEP_SECTION);
    const auto mine = split(pieceAt(sections, 0), SEP_FIELD);
    response->rankingKind = toInt(pieceAt(mine, 0));
    response->myRank = toInt(pieceAt(mine, 1));
    response->myName = pieceAt(mine, 2);
    response->myLevel = toInt(pieceAt(mine, 3));
    response->myScore = toLong(pieceAt(mine, 4));
    response->myPlayCount = toInt(pieceAt(mine, 5));
    // Without a second section the own row still counts and ranks stays empty; the check also
    // guards sections[1] below.
    if (sections.size() < 2) {
        return response;
    }
    for (const std::string& record : split(sections[1], SEP_RECORD)) {
        // An empty record would otherwise add a row of default values to the list.
        if (record.empty()) {
            continue;
        }
        const auto fields = split(record, SEP_FIELD);
        Rank rank;
        rank.userId = toLong(pieceAt(fields, 0));
        rank.rank = toInt(pieceAt(fields, 1));
        rank.name = pieceAt(fields, 2);
        rank.level = toInt(pieceAt(fields, 3));
        rank.score = toLong(pieceAt(fields, 4));
        rank.playCount = toInt(pieceAt(fields, 5));
        response->ranks.push_back(std::move(rank));
    }
    return response;
}

}  // namespace msocket
