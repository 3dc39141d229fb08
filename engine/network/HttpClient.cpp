#include "engine/network/HttpClient.h"

#include "engine/base/Log.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

namespace engine {

namespace {

std::mutex instanceMutex;
HttpClient* instance = nullptr;

// Headers are small; a server that sends endless ones is cut off like an oversized body.
constexpr size_t MAX_HEADER_BYTES = 64u << 10;

// Where libcurl puts what arrives, and the most it may hold.
struct Sink {
    std::vector<char>* buffer;
    size_t limit;
    bool exceeded = false;
};

size_t appendTo(char* data, size_t size, size_t count, void* target) {
    auto* sink = static_cast<Sink*>(target);
    const size_t length = size * count;
    if (sink->buffer->size() + length > sink->limit) {
        sink->exceeded = true;
        return 0;  // less than given: libcurl ends the transfer with a write error
    }
    sink->buffer->insert(sink->buffer->end(), data, data + length);
    return length;
}

// Drops a Ref even when the main-thread function holding it is destroyed without running
// (a scheduler cleared at shutdown), so no request or response leaks.
template <typename T>
std::shared_ptr<T> holdRef(T* ref) {
    // Adds no reference of its own: the deleter gives back one that the caller already holds.
    return std::shared_ptr<T>(ref, [](T* r) { r->release(); });
}

}  // namespace

HttpClient* HttpClient::getInstance() {
    std::lock_guard<std::mutex> lock(instanceMutex);
    if (!instance) {
        // Outlives any single client, so one made after destroyInstance() does not register the
        // exit hook again.
        static bool exitHookInstalled = false;
        if (!exitHookInstalled) {
            // The director exists first, so it is destroyed after the workers have been joined.
            Director::shared();
            std::atexit(destroyInstance);
            exitHookInstalled = true;
        }
        instance = new HttpClient();
    }
    return instance;
}

void HttpClient::destroyInstance() {
    HttpClient* client;
    {
        // Only the pointer is taken under the lock. The deletion joins the workers, which can take
        // a while, and must not block getInstance() meanwhile.
        std::lock_guard<std::mutex> lock(instanceMutex);
        client = instance;
        instance = nullptr;
    }
    delete client;
}

HttpClient::HttpClient() {
    // Has to come before the first worker starts, or several threads could trigger libcurl's
    // global setup at once through curl_easy_init().
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // With four workers, 0 to 2 serve both queues and 3 is the reserved one. They start in the
    // constructor's body, when the members that workerLoop() uses are already initialised.
    for (int i = 0; i < WORKER_COUNT; ++i) {
        // The last worker serves only immediate requests.
        bool immediateOnly = i == WORKER_COUNT - 1;
        workers_.emplace_back([this, immediateOnly] { workerLoop(immediateOnly); });
    }
}

HttpClient::~HttpClient() {
    shutdown();
}

void HttpClient::send(HttpRequest* request) {
    enqueue(request, false);
}

void HttpClient::sendImmediate(HttpRequest* request) {
    enqueue(request, true);
}

void HttpClient::enqueue(HttpRequest* request, bool immediate) {
    if (!request)
        return;
    {
        // shutdown() sets the flag and empties the queues under this same lock, so no request can
        // slip into a queue after it has been emptied.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!stopping_) {
            request->retain();
            (immediate ? immediateQueue_ : queue_).push_back(request);
            // Waking a single thread could pick the immediate-only worker, which would go back to
            // sleep and leave an ordinary request waiting.
            wake_.notify_all();
            return;
        }
    }
    // A refused request was never retained, so there is nothing to release here.
    log("HttpClient: request %s (%s) refused after shutdown", request->getTag().c_str(), request->getUrl().c_str());
}

void HttpClient::setTimeoutForConnect(int seconds) {
    // perform() reads the value when it sets up a transfer, so a change does not affect one
    // already running.
    connectTimeout_ = seconds;
}

int HttpClient::getTimeoutForConnect() const {
    return connectTimeout_;
}

void HttpClient::setTimeoutForRead(int seconds) {
    readTimeout_ = seconds;
}

int HttpClient::getTimeoutForRead() const {
    return readTimeout_;
}

// Must not run on a worker thread, which would then try to join itself. A second call finds the
// lists empty and does nothing more.
void HttpClient::shutdown() {
    std::deque<HttpRequest*> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        dropped.swap(queue_);
        dropped.insert(dropped.end(), immediateQueue_.begin(), immediateQueue_.end());
        immediateQueue_.clear();
        wake_.notify_all();
    }
    for (auto& worker : workers_)
        if (worker.joinable())
            worker.join();
    workers_.clear();
    // The workers are joined, so nothing else appends to cancelled_ and it can be read without the
    // lock.
    dropped.insert(dropped.end(), cancelled_.begin(), cancelled_.end());
    cancelled_.clear();
    for (HttpRequest* request : dropped)
        request->release();
}

void HttpClient::workerLoop(bool immediateOnly) {
    while (true) {
        HttpRequest* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock,
                       [&] { return stopping_ || !immediateQueue_.empty() || (!immediateOnly && !queue_.empty()); });
            if (stopping_)
                return;
            // Immediate requests go first on every worker. The immediate-only worker wakes without
            // stopping only when that queue has an entry, so it never falls through to queue_.
            auto& source = !immediateQueue_.empty() ? immediateQueue_ : queue_;
            request = source.front();
            source.pop_front();
        }
        auto* response = new HttpResponse(request);
        perform(request, response);
        // Even a transfer that has just completed counts as cancelled once the flag is up. The
        // continue then leads back to the wait, which ends the loop.
        if (stopping_) {
            // Cancelled: nobody waits for the completion any more. The request goes back to the
            // thread that shuts the client down, so that what its callback holds (a screen kept
            // alive for the reply) is let go there, not on this worker.
            response->release();
            std::lock_guard<std::mutex> lock(mutex_);
            cancelled_.push_back(request);
            continue;
        }
        auto heldRequest = holdRef(request);
        auto heldResponse = holdRef(response);
        // The function owns both references, so request and response live until it has run or been
        // destroyed.
        Director::shared().getScheduler()->performFunctionInMainThread([this, heldRequest, heldResponse] {
            const auto& callback = heldRequest->getResponseCallback();
            if (callback)
                callback(this, heldResponse.get());
        });
    }
}

int HttpClient::onProgress(void* client, long long, long long, long long, long long) {
    // A non-zero answer makes libcurl abort the transfer: that is how shutdown cancels it.
    return static_cast<HttpClient*>(client)->stopping_ ? 1 : 0;
}

void HttpClient::perform(HttpRequest* request, HttpResponse* response) {
    if (request->getRequestType() == HttpRequest::Type::UNKNOWN) {
        response->setErrorBuffer("unsupported request type");
        return;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        response->setErrorBuffer("cannot create a transfer");
        return;
    }
    char error[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    for (const auto& line : request->getHeaders())
        headers = curl_slist_append(headers, line.c_str());

    curl_easy_setopt(curl, CURLOPT_URL, request->getUrl().c_str());
    if (request->getRequestType() == HttpRequest::Type::POST) {
        const std::vector<char>& body = request->getRequestData();
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.empty() ? "" : body.data());
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeout_.load()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(readTimeout_.load()));
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // Only web addresses, also after a redirect: a server must not steer us to file:// or others.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Sink body{response->getResponseData(), request->getMaxResponseSize()};
    Sink header{response->getResponseHeader(), MAX_HEADER_BYTES};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendTo);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, appendTo);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &header);
    // A declared length above the limit is refused before any of the body comes.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request->getMaxResponseSize()));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    response->setResponseCode(status);
    if (body.exceeded || header.exceeded || code == CURLE_FILESIZE_EXCEEDED) {
        const std::string what = header.exceeded ? "headers larger than " + std::to_string(MAX_HEADER_BYTES)
                                                 : "answer larger than " + std::to_string(request->getMaxResponseSize());
        log("HttpClient: %s refused: %s bytes", request->getUrl().c_str(), what.c_str());
        response->getResponseData()->clear();
        response->getResponseData()->shrink_to_fit();
        response->setErrorBuffer(what + " bytes refused");
    } else if (code != CURLE_OK) {
        response->setErrorBuffer(error[0] ? error : curl_easy_strerror(code));
    } else if (status < 200 || status >= 300) {
        response->setErrorBuffer("HTTP status " + std::to_string(status));
    } else {
        response->setSucceed(true);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
}

}  // namespace engine
