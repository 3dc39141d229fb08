/*
 * Keeps one process-wide sender in a function-local static, built on first use; the route is
 * chosen anew for each request, with the socket as the fallback.
 */
#include "controllers/IController.h"

#include "msocket/SocketController.h"

namespace {

IController::RequestSender& installedSender() {
    static IController::RequestSender sender;
    return sender;
}

}  // namespace

void IController::setRequestSender(RequestSender sender) {
    installedSender() = std::move(sender);
}

void IController::sendRequest(msocket::IRequest* request) {
    if (installedSender()) {
        installedSender()(request);
    } else {
        msocket::SocketController::shared()->send(request);
    }
}
