// A chat line or emoticon code sent to the opponent during a duel. The text is typed by the
// player, so it is escaped before it goes between the quotes of the envelope.
#pragma once

#include <string>

#include "msocket/IRequest.h"

namespace msocket {

class ChatRequest : public IRequest {
public:
    static constexpr int CODE = 1300;

    static ChatRequest* create(long gameId, const std::string& text);
    std::string pack() override;

    long gameId = 0;
    std::string text;

private:
    ChatRequest() = default;
};

}  // namespace msocket
