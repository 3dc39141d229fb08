// The answer the player chose (position from 1) to the question on screen.
#pragma once

#include "msocket/IRequest.h"

namespace msocket {

class AnswerRequest : public IRequest {
public:
    static constexpr int CODE = 62;

    static AnswerRequest* create(long gameId, int answer, int questionNumber);
    std::string pack() override;

    long gameId = 0;
    int answer = 0;
    int questionNumber = 0;

private:
    AnswerRequest() = default;
};

}  // namespace msocket
