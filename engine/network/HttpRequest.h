// One HTTP request of the engine's HTTP client (GET, or POST with a body): the address, a tag
// that the caller uses to tell its requests apart, extra headers and the completion that the
// client calls on the main thread. A POST answered by a redirect is followed with a GET.
#pragma once

#include "engine/base/Ref.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

class HttpClient;
class HttpResponse;

using HttpResponseCallback = std::function<void(HttpClient* client, HttpResponse* response)>;

class HttpRequest : public Ref {
public:
    enum class Type { GET, POST, UNKNOWN };

    // What a body may hold unless the caller says otherwise; a larger one fails the request.
    static constexpr size_t DEFAULT_MAX_RESPONSE_BYTES = 16u << 20;

    HttpRequest() = default;

    void setRequestType(Type type) { type_ = type; }
    Type getRequestType() const { return type_; }
    void setUrl(const std::string& url) { url_ = url; }
    const std::string& getUrl() const { return url_; }
    void setTag(const std::string& tag) { tag_ = tag; }
    const std::string& getTag() const { return tag_; }
    // The body of a POST, sent as is (give its type with a "Content-Type: ..." header).
    void setRequestData(const char* data, size_t size) { data_.assign(data, data + size); }
    const std::vector<char>& getRequestData() const { return data_; }
    // Header lines as sent, for example "Accept: text/plain".
    void setHeaders(const std::vector<std::string>& headers) { headers_ = headers; }
    const std::vector<std::string>& getHeaders() const { return headers_; }
    void setResponseCallback(HttpResponseCallback callback) { callback_ = std::move(callback); }
    const HttpResponseCallback& getResponseCallback() const { return callback_; }
    // The most the body may hold. Checked as the body arrives: a larger answer is cut off and
    // the request fails with a log line, without the rest ever being received.
    void setMaxResponseSize(size_t bytes) { maxResponseSize_ = bytes; }
    size_t getMaxResponseSize() const { return maxResponseSize_; }
    // Not owned; the caller keeps it alive until the completion has run.
    void setUserData(void* userData) { userData_ = userData; }
    void* getUserData() const { return userData_; }

private:
    Type type_ = Type::GET;
    std::string url_;
    std::string tag_;
    std::vector<std::string> headers_;
    std::vector<char> data_;
    HttpResponseCallback callback_;
    void* userData_ = nullptr;
    size_t maxResponseSize_ = DEFAULT_MAX_RESPONSE_BYTES;
};

}  // namespace engine
