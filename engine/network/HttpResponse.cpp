/*
 * Keeps the request retained from construction to destruction, so a callback can reach it through
 * the response.
 */
#include "engine/network/HttpResponse.h"

#include "engine/network/HttpRequest.h"

namespace engine {

HttpResponse::HttpResponse(HttpRequest* request) : request_(request) {
    if (request_)
        request_->retain();
}

HttpResponse::~HttpResponse() {
    safeRelease(request_);
}

}  // namespace engine
