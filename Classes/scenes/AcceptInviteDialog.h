// The answer to a challenge invitation from another player: yes or no goes to the server, and
// the dialog closes. Any menu screen shows it when an invitation arrives.
#pragma once

#include <string>

#include "base/widget/BaseDialog.h"

class AcceptInviteDialog : public BaseDialog {
public:
    static constexpr char LAYOUT[] = "invitedialog.csb";

    static AcceptInviteDialog* create();
    void setData(long userId, std::string name);
    void _initElement() override;

    long inviterId() const { return _userId; }

private:
    void __answer(bool accept);

    long _userId = 0;
    std::string _name;
    bool _answered = false;
    engine::ui::Text* _content = nullptr;
};
