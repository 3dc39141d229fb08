// Small messages and a log recorder shared by the frame tests.
#pragma once

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "msocket/IRequest.h"
#include "msocket/IResponse.h"

namespace frametest {

// A request whose text is given; counts its deletions so tests see that the batch frees it.
class TextRequest : public msocket::IRequest {
public:
    static TextRequest* create(std::string text, std::atomic<int>* deletions = nullptr) {
        auto* request = new TextRequest;
        request->text_ = std::move(text);
        request->deletions_ = deletions;
        return request;
    }
    ~TextRequest() override {
        if (deletions_ != nullptr) {
            ++*deletions_;
        }
    }
    std::string pack() override { return text_; }

private:
    std::string text_;
    std::atomic<int>* deletions_ = nullptr;
};

// A response that keeps its body: as body when parsed as a success, as message otherwise,
// as the classes that keep their failure text do.
class BodyResponse : public msocket::IResponse {
public:
    IResponse* parse(bool ok, std::string text) override {
        auto* response = new BodyResponse;
        response->parsedAsSuccess = ok;
        if (ok) {
            response->body = std::move(text);
        } else {
            response->message = std::move(text);
        }
        return response;
    }
    bool parsedAsSuccess = false;
    std::string body;
};

// Collects log lines while alive and keeps them off standard error.
class LogRecorder {
public:
    LogRecorder() {
        engine::setLogToStderr(false);
        engine::setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
        });
    }
    ~LogRecorder() {
        engine::setLogSink({});
        engine::setLogToStderr(true);
    }
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    int count(const std::string& line) const {
        const auto all = lines();
        return static_cast<int>(std::count(all.begin(), all.end(), line));
    }
    bool containsPrefix(const std::string& prefix) const {
        for (const auto& line : lines()) {
            if (line.rfind(prefix, 0) == 0) {
                return true;
            }
        }
        return false;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace frametest
