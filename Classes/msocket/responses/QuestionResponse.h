// The next question, optionally with the results of the question just closed. Answer choices
// and the right answer arrive counted from 1 and are stored counted from 0.
#pragma once

#include <string>
#include <vector>

#include "msocket/IResponse.h"

namespace msocket {

class QuestionResponse : public IResponse {
public:
    static constexpr int CODE = 60;

    IResponse* parse(bool success, std::string body) override;

    // Results of the closed question (read when resultCount > 0).
    int resultCount = 0;
    int rightAnswer = 0;
    long userIdA = 0;
    int choiceA = 0;
    int pointsA = 0;
    long userIdB = 0;
    int choiceB = 0;
    int pointsB = 0;

    // The next question.
    int questionNumber = 0;
    std::string content;
    std::vector<std::string> answers;
};

}  // namespace msocket
