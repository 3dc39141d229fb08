/*
 * Turns a verdict into a new response: on failure the body becomes the message, otherwise its
 * first three fields are read by position.
 */
#include "msocket/responses/AnswerResponse.h"

#include "msocket/MessageText.h"

namespace msocket {

IResponse* AnswerResponse::parse(bool success, std::string body) {
    auto* response = new AnswerResponse();
    if (!success) {
        response->message = std::move(body);
        return response;
    }
    const auto fields = split(body, SEP_FIELD);
    response->userId = toLong(pieceAt(fields, 0));
    response->right = toFlag(pieceAt(fields, 1));
    response->points = toInt(pieceAt(fields, 2));
    return response;
}

}  // namespace msocket
