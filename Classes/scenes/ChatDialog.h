// The duel's chat picker: 24 emoticons and the list of fast phrases of the player's language.
// One pick calls the callback with the phrase or the emoticon's code and closes the dialog;
// there is no free typing. The play screen sends the pick to the server, the result screen
// only shows it on the player's own side.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/widget/BaseDialog.h"

namespace engine::ui {
class Button;
class ListView;
}  // namespace engine::ui

class ChatDialog : public BaseDialog {
public:
    static constexpr int EMOTICON_COUNT = 24;
    static constexpr int EMOTICON_TAG_BASE = 100;
    static constexpr char LAYOUT[] = "chatdialog.csb";
    static constexpr char ROW_LAYOUT[] = "chat_row.csb";
    static constexpr char FALLBACK_MESSAGES[] = "fast_msg.plist";

    static ChatDialog* create();
    ~ChatDialog() override;

    void setCallback(std::function<void(std::string)> callback) { _chatCallback = std::move(callback); }
    void show(engine::Node* parent) override;
    // Closes at once; `animated` is passed on as the removal's clean-up flag.
    void _hide(bool animated) override;
    void _initElement() override;
    void onEnter() override;

    // The fast phrases of the chosen language (its downloaded list, else the built-in one).
    static std::vector<std::string> fastMessages();

    const std::vector<engine::ui::Button*>& getEmoticonButtons() const { return _emoticonButtons; }
    engine::ui::ListView* getMessageList() const { return _messageList; }

private:
    ChatDialog() = default;
    engine::ui::Button* __createMsgButton();
    void __initDataForMsgList();
    void __choose(const std::string& text);

    std::vector<engine::ui::Button*> _emoticonButtons;  // retained
    engine::ui::ListView* _messageList = nullptr;
    std::function<void(std::string)> _chatCallback;
    bool _filled = false;
    bool _chosen = false;
};
