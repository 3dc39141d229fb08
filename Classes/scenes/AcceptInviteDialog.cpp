/*
 * Shows a player's challenge and turns a tap on one of two buttons into a single reply over the
 * socket. _initElement finds the text widget and wires the buttons, setData supplies the inviter's
 * id and name, and __answer sends that id with the choice and hides the dialog. The id is read at
 * the moment of the tap and starts at 0, so setData has to come first.
 */
#include "scenes/AcceptInviteDialog.h"

#include "GlobalNames.h"
#include "base/widget/TintButton.h"
#include "data/LocalizedString.h"
#include "data/SoundHelper.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "msocket/SocketController.h"
#include "msocket/requests/AnswerInvitingRequest.h"

using namespace engine;

AcceptInviteDialog* AcceptInviteDialog::create() {
    auto* dialog = new AcceptInviteDialog();
    if (!dialog->init()) {
        delete dialog;
        return nullptr;
    }
    dialog->autorelease();
    return dialog;
}

void AcceptInviteDialog::setData(long userId, std::string name) {
    _userId = userId;
    _name = std::move(name);
    if (_content) {
        // The name is the other player's own text: it fills the one %s and is never a format.
        std::string text = LocalizedString("INVITE_DIALOG_CONTENT");
        size_t at = text.find("%s");
        // With "Play with %s?" and the name "An", at is 10, so the result is "Play with " + "An" +
        // "?", the +2 skipping the marker. A translation without the marker gets the name and a
        // space in front.
        _content->setString(at == std::string::npos ? _name + " " + text
                                                    : text.substr(0, at) + _name + text.substr(at + 2));
    }
}

void AcceptInviteDialog::_initElement() {
    Node* background = takeFromLayout(LAYOUT, "toplo");
    // Without the layout _content stays null, and setData then stores its values without showing
    // them.
    if (background == nullptr)
        return;
    addChild(background);
    _background = background;
    _panel = ui::Helper::find<Node>(background, "dialo");
    if (auto* title = ui::Helper::find<ui::Text>(background, "titletxt"))
        title->setString(LocalizedString("INVITE_DIALOG_TITLE"));
    _content = ui::Helper::find<ui::Text>(background, "contenttxt");
    for (const char* name : {"yesbtn", "nobtn"}) {
        auto* button = ui::Helper::find<ui::Button>(background, name);
        if (button == nullptr)
            continue;
        TintButton::initExtra(button);
        const bool accept = std::string(name) == "yesbtn";
        button->setTitleText(LocalizedString(accept ? "DIALOG_BUTTON_ACCEPT" : "INVITE_DIALOG_BUTTON_DECLINE"));
        button->addClickEventListener([this, accept](Ref*) { __answer(accept); });
    }
}

void AcceptInviteDialog::__answer(bool accept) {
    // One answer per invitation, even when both buttons are tapped in one frame.
    if (_answered)
        return;
    // Nothing sets this back, so a dialog object can answer one invitation; another needs a new
    // dialog.
    _answered = true;
    SoundHelper::shared()->play(global::SOUND_CLICK);
    msocket::SocketController::shared()->send(msocket::AnswerInvitingRequest::create(_userId, accept));
    _hide(true);
}
