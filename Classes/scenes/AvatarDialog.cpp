/*
 * Offers the built-in avatars as buttons and applies a choice once the server confirms it. A tap
 * stores the number and sends the request; the reply arrives through a listener that is registered
 * while the dialog is on display, and its handler moves to the main thread to update the player's
 * data, notify observers and hide the dialog. chosenAvatar links the two halves, because the
 * handler takes the number from there and not from the reply.
 */
#include "scenes/AvatarDialog.h"

#include <cstdlib>

#include "GlobalNames.h"
#include "base/widget/TintButton.h"
#include "data/LocalizedString.h"
#include "data/PlayerData.h"
#include "data/UserData.h"
#include "engine/base/EventCustom.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/EventListenerCustom.h"
#include "engine/base/NotificationCenter.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "msocket/SocketController.h"
#include "msocket/requests/ChangeAvatarRequest.h"
#include "msocket/responses/ChangeAvatarResponse.h"

using namespace engine;
using qozuser::UserData;

namespace {

// The built-in avatar a player's avatar text names, or 0 (a social-network id, or nothing).
int builtInAvatar(const std::string& avatar) {
    // Two digits at most keep longer numeric ids out and atoi far from overflow: "7" gives 7, "12"
    // gives 12, "100004" gives 0. A value such as "99" passes but matches no button.
    if (avatar.empty() || avatar.size() > 2)
        return 0;
    for (char c : avatar)
        if (c < '0' || c > '9')
            return 0;
    return std::atoi(avatar.c_str());
}

}  // namespace

AvatarDialog* AvatarDialog::create() {
    auto* dialog = new AvatarDialog();
    if (!dialog->init()) {
        delete dialog;
        return nullptr;
    }
    dialog->autorelease();
    return dialog;
}

AvatarDialog::~AvatarDialog() {
    // Gives back the retain from _initElement; the pointer is still null if that never ran.
    if (responseListener != nullptr)
        responseListener->release();
}

void AvatarDialog::_initElement() {
    // Made before the layout is looked up, so onEnter has a listener to register even when the
    // layout is missing.
    responseListener = EventListenerCustom::create(global::EVENT_RESPONSE, [this](EventCustom* event) {
        __receiveMsgResponse(static_cast<Ref*>(event->getUserData()));
    });
    responseListener->retain();

    Node* background = takeFromLayout(LAYOUT, "toplo");
    if (background == nullptr)
        return;
    addChild(background);
    _background = background;
    _panel = ui::Helper::child<Node>(background, "Panel_1");
    if (auto* title = ui::Helper::find<ui::Text>(background, "titletxt"))
        title->setString(LocalizedString("AVATAR_LABEL_TITLE_DIALOG"));

    const int current = builtInAvatar(UserData::shared()->me->avatar);
    for (int i = 1; i <= AVATARS; ++i) {
        auto* button = ui::Helper::find<ui::Button>(background, "Button_" + std::to_string(i));
        if (button == nullptr)
            continue;
        // The tag carries the avatar's number to the click handler, which reads it from the
        // sender.
        button->setTag(i);
        TintButton::initExtra(button);
        if (i == current) {
            button->setEnabled(false);
            // The avatar in use keeps its face, ringed, instead of a greyed-out button.
            button->setBright(true);
            auto* mark = ui::ImageView::create();
            mark->setName("current");
            mark->loadTexture("avt_current.png", ui::TextureResType::PLIST);
            mark->setPosition(Vec2(button->getContentSize().width / 2, button->getContentSize().height / 2));
            button->addChild(mark, 1);
        }
        button->addClickEventListener([this](Ref* sender) {
            // Stored before the request goes out, so that the number is in place when the reply is
            // handled.
            chosenAvatar = static_cast<Node*>(sender)->getTag();
            msocket::SocketController::shared()->send(msocket::ChangeAvatarRequest::create(chosenAvatar));
        });
    }
}

void AvatarDialog::onEnter() {
    BaseDialog::onEnter();
    Director::shared().getEventDispatcher()->addEventListenerWithFixedPriority(responseListener, RESPONSE_PRIORITY);
}

void AvatarDialog::onExit() {
    // The listener is registered by priority and not tied to a node, so each onEnter needs this
    // removal; its callback captures this dialog.
    Director::shared().getEventDispatcher()->removeEventListener(responseListener);
    BaseDialog::onExit();
}

void AvatarDialog::__receiveMsgResponse(Ref* response) {
    auto* reply = dynamic_cast<msocket::ChangeAvatarResponse*>(response);
    // A refused change ends here too: the dialog stays open with the old avatar kept, and the
    // player can tap again.
    if (reply == nullptr || reply->msgId != msocket::ChangeAvatarResponse::CODE || !reply->success)
        return;
    postToMainThread([this] {
        // Written before the notification so that observers read the new value. The number is kept
        // as plain text, 7 as "7", the form builtInAvatar reads back.
        UserData::shared()->me->avatar = std::to_string(chosenAvatar);
        NotificationCenter::shared().postNotification(global::CHANGE_AVATAR_EVENT);
        _hide(false);
    });
}
