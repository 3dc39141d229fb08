/*
 * Reads the profile head from the first section and one win and loss row per record from the
 * second. A failed message gives a response with default values and no rows.
 */
#include "msocket/responses/StatisticResponse.h"

#include "msocket/MessageText.h"

namespace msocket {

IResponse* StatisticResponse::parse(bool success, std::string body) {
    auto* response = new StatisticResponse();
    if (!success) {
        return response;
    }
    const auto sections = split(body, SEP_SECTION);
    const auto head = split(pieceAt(sections, 0), SEP_FIELD);
    response->userId = toLong(pieceAt(head, 0));
    response->name = pieceAt(head, 1);
    // A body with only the head is accepted; stats then stays empty.
    if (sections.size() < 2) {
        return response;
    }
    for (const std::string& record : split(sections[1], SEP_RECORD)) {
        const auto fields = split(record, SEP_FIELD);
        Statistic statistic;
        statistic.statKind = toInt(pieceAt(fields, 0));
        statistic.wins = toInt(pieceAt(fields, 1));
        statistic.losses = toInt(pieceAt(fields, 2));
        response->stats.push_back(statistic);
    }
    return response;
}

}  // namespace msocket
