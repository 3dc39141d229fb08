// The outcome of one HttpRequest: the status code, the body, the headers and, when the
// transfer failed, the error text. Succeeded means the transfer completed with a 2xx status.
#pragma once

#include "engine/base/Ref.h"

#include <string>
#include <vector>

namespace engine {

class HttpRequest;

class HttpResponse : public Ref {
public:
    // Retains the request for as long as the response lives.
    explicit HttpResponse(HttpRequest* request);
    ~HttpResponse() override;

    HttpRequest* getHttpRequest() const { return request_; }
    bool isSucceed() const { return succeed_; }
    // The HTTP status code, or 0 when no answer arrived (connection refused, time-out).
    long getResponseCode() const { return responseCode_; }
    std::vector<char>* getResponseData() { return &data_; }
    const std::vector<char>& getResponseDataRef() const { return data_; }
    std::vector<char>* getResponseHeader() { return &header_; }
    const char* getErrorBuffer() const { return error_.c_str(); }

    void setSucceed(bool succeed) { succeed_ = succeed; }
    void setResponseCode(long code) { responseCode_ = code; }
    void setErrorBuffer(const std::string& error) { error_ = error; }

private:
    HttpRequest* request_;
    bool succeed_ = false;
    long responseCode_ = 0;
    std::vector<char> data_;
    std::vector<char> header_;
    std::string error_;
};

}  // namespace engine
