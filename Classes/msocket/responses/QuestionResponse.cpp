/*
 * Splits a question message into two sections, the results of the closed question and the next
 * question, and fills a new response from them. A failure keeps only the body as message, with no
 * answers.
 */
#include "msocket/responses/QuestionResponse.h"

#include "msocket/MessageText.h"

namespace msocket {

IResponse* QuestionResponse::parse(bool success, std::string body) {
    auto* response = new QuestionResponse();
    if (!success) {
        response->message = std::move(body);
        return response;
    }
    const auto sections = split(body, SEP_SECTION);

    const auto results = split(pieceAt(sections, 0), SEP_FIELD);
    response->resultCount = toInt(pieceAt(results, 0));
    if (response->resultCount > 0) {
        // The shift to counting from 0 turns 3 into 2 and 0 into -1.
        response->rightAnswer = toInt(pieceAt(results, 1)) - 1;
        response->userIdA = toLong(pieceAt(results, 2));
        response->choiceA = toInt(pieceAt(results, 3)) - 1;
        response->pointsA = toInt(pieceAt(results, 4));
        // The second player's three fields follow the first five, so they need 5 + 3 = 8.
        if (results.size() >= 8) {
            response->userIdB = toLong(pieceAt(results, 5));
            response->choiceB = toInt(pieceAt(results, 6)) - 1;
            response->pointsB = toInt(pieceAt(results, 7));
        }
    }

    const auto question = split(pieceAt(sections, 1), SEP_FIELD);
    response->questionNumber = toInt(pieceAt(question, 0));
    response->content = pieceAt(question, 1);
    // Number and text take fields 0 and 1; the answers are fields 2 to 5, the end iterator being
    // exclusive.
    if (question.size() >= 6) {
        response->answers.assign(question.begin() + 2, question.begin() + 6);
    } else {
        // The screens always show four answer buttons, so a short question still gets four texts.
        for (int i = 1; i <= 4; ++i) {
            response->answers.push_back("response or parse error " + std::to_string(i));
        }
    }
    return response;
}

}  // namespace msocket
