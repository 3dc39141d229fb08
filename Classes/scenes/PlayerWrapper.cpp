/*
 * Shows a player's answer mark and chat on widgets that the screen's layout owns. Each chat text
 * is first looked up among the emoticon codes: a match goes to the emoticon sprite, anything else
 * to the speech bubble. Both share one timed fade, and a new message cuts off the one still
 * showing.
 */
#include "scenes/PlayerWrapper.h"

#include "data/UserData.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Text.h"

namespace {

// The bubble sits a little left of the player's panel centre.
constexpr float BUBBLE_OFFSET_X = -20.0f;

engine::Action* showForAWhile() {
    return engine::Sequence::create(engine::FadeIn::create(PlayerWrapper::CHAT_FADE_IN),
                                    engine::DelayTime::create(PlayerWrapper::CHAT_HOLD),
                                    engine::FadeOut::create(PlayerWrapper::CHAT_FADE_OUT), engine::Hide::create());
}

std::string shortened(const std::string& text) {
    if (text.size() <= PlayerWrapper::CHAT_MAX_BYTES) {
        return text;
    }
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back past them. With a
    // three-byte character at bytes 119 to 121, text[120] is a continuation, end drops to 119, and
    // 119 bytes plus "..." remain.
    size_t end = PlayerWrapper::CHAT_MAX_BYTES;
    // Back to the start of a UTF-8 character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end) + "...";
}

}  // namespace

void PlayerWrapper::answered(bool right) {
    if (answeredIcon) {
        answeredIcon->setSpriteFrame(right ? "ic_true2.png" : "ic_false2.png");
        answeredIcon->setVisible(true);
    }
}

void PlayerWrapper::showChat(std::string text) {
    if (chatBubble) {
        chatBubble->stopAllActions();
        chatBubble->setVisible(false);
    }
    const auto& emoticons = qozuser::UserData::shared()->emoticonFiles;
    const auto emoticon = emoticons.find(text);
    if (emoticon != emoticons.end()) {
        // Without an emoticon sprite nothing is shown; the raw code must not end up in the bubble.
        if (!emoticonSprite) {
            return;
        }
        if (playerNode) {
            emoticonSprite->setPositionX(playerNode->getPosition().x);
        }
        emoticonSprite->setSpriteFrame(emoticon->second);
        emoticonSprite->setVisible(true);
        // An interrupted fade can leave any opacity behind, so each run starts again from zero.
        emoticonSprite->setOpacity(0);
        emoticonSprite->stopAllActions();
        emoticonSprite->runAction(showForAWhile());
        return;
    }
    if (emoticonSprite) {
        emoticonSprite->setVisible(false);
        emoticonSprite->stopAllActions();
    }
    if (!chatBubble) {
        return;
    }
    if (playerNode) {
        chatBubble->setPositionX(playerNode->getPosition().x + BUBBLE_OFFSET_X);
    }
    if (chatText) {
        chatText->setString(shortened(text));
        chatText->setVisible(true);
    }
    chatBubble->stopAllActions();
    chatBubble->setVisible(true);
    chatBubble->setOpacity(0);
    chatBubble->runAction(showForAWhile());
}
