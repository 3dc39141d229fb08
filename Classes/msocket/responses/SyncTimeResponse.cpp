/*
 * Takes the remaining time from the second field, index 1, so 2999 ms becomes 2 seconds; a failed
 * message leaves it at 0.
 */
#include "msocket/responses/SyncTimeResponse.h"

#include "msocket/MessageText.h"

namespace msocket {

IResponse* SyncTimeResponse::parse(bool success, std::string body) {
    auto* response = new SyncTimeResponse();
    if (!success) {
        return response;
    }
    const auto fields = split(body, SEP_FIELD);
    // Milliseconds to whole seconds, truncated toward zero.
    response->remainingSeconds = static_cast<int>(static_cast<float>(toLong(pieceAt(fields, 1))) / 1000.0);
    return response;
}

}  // namespace msocket
