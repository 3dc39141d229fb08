/*
 * Turns three kinds of server reply into changes of the game's state or screen: a reconnection
 * reply sets the shared logged-in flag, an invitation opens a dialog on this scene's dialog layer,
 * and a matchmaking reply switches to the finding screen. The base class sees each message first.
 * The dialog and the screen change are posted to the main thread, while the flag is set directly.
 */
#include "scenes/BaseUIScene.h"

#include "base/widget/BaseDialog.h"
#include "data/UserData.h"
#include "msocket/IResponse.h"
#include "msocket/responses/FindingResponse.h"
#include "msocket/responses/InviteResponse.h"
#include "msocket/responses/ReconnectionResponse.h"
#include "scenes/ScreenRouter.h"

using namespace engine;

void BaseUIScene::resumeFromBackground() {}
void BaseUIScene::pauseToBackground() {}
void BaseUIScene::_receiveSocketConnected(Ref* sender) {
    BaseScene::_receiveSocketConnected(sender);
}
void BaseUIScene::_receiveSocketReconnected(Ref* sender) {
    BaseScene::_receiveSocketReconnected(sender);
}

void BaseUIScene::_receiveMsgResponse(Ref* object) {
    BaseScene::_receiveMsgResponse(object);
    auto* response = dynamic_cast<msocket::IResponse*>(object);
    // Null and objects that are not an IResponse both end here, because dynamic_cast gives null
    // for either.
    if (response == nullptr)
        return;
    switch (response->msgId) {
        case msocket::ReconnectionResponse::CODE:
            qozuser::UserData::shared()->loggedIn = true;
            break;
        case msocket::InviteResponse::CODE:
            postToMainThread(
                [this, response] {
                    DialogArguments arguments;
                    arguments.response = response;
                    arguments.owner = this;
                    // Without a dialog from the router the invitation is dropped and the scene
                    // stays as it is.
                    if (BaseDialog* dialog = ScreenRouter::shared().createDialog(dialogs::ACCEPT_INVITE, arguments))
                        dialog->show(dialogLayer);
                },
                response);
            break;
        case msocket::FindingResponse::CODE:
            postToMainThread(
                [response] {
                    ScreenRouter::shared().go(screens::FINDING, ScreenTransition::CROSS_FADE,
                                              FINDING_CROSS_FADE_SECONDS, response);
                },
                response);
            break;
        default:
            break;
    }
}
