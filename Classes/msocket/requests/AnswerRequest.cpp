/*
 * Keeps the player's answer as plain numbers until pack() formats them for sending.
 */
#include "msocket/requests/AnswerRequest.h"

#include "msocket/requests/RequestText.h"

namespace msocket {

AnswerRequest* AnswerRequest::create(long gameId, int answer, int questionNumber) {
    auto* request = new AnswerRequest();
    request->msgId = CODE;
    request->gameId = gameId;
    request->answer = answer;
    request->questionNumber = questionNumber;
    return request;
}

std::string AnswerRequest::pack() {
    // The fields carry no names, so order matters: game 7, answer 2, question 5 go as 7, 2, 5.
    return packRequestText(msgId, {number(gameId), number(answer), number(questionNumber)});
}

}  // namespace msocket
