/*
 * Runs sign-in, graph requests, shares and invitations over HTTP and reports to the single
 * listener. A sign-in starts in login() and can be ended by the loopback redirect, the form's
 * reply, a timeout or a logout; these meet in finishLogin(), where the first to arrive decides the
 * result. The attempt number makes later answers harmless. The token and its end are cached in
 * memory, backed by a file, and guarded by a recursive mutex because the session methods call one
 * another while holding it. A 401 reply to a graph request, share or invitation drops the session.
 */
#include "plugins/SocialPlugin.h"

#include <sys/random.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "data/ContentLimits.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/network/UrlEncode.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "plugins/LoopbackRedirect.h"

namespace plugin {
namespace {

// Scheduling and unscheduling must use this same key together with the same target, or the timeout
// would outlive its sign-in.
constexpr char LOGIN_TIMEOUT_KEY[] = "social.login-timeout";

// Wall-clock seconds rather than a steady clock, since the session's end is written to disk and
// compared again after a restart.
long long unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string randomState() {
    unsigned char bytes[12] = {};
    size_t filled = 0;
    while (filled < sizeof(bytes)) {
        // getrandom may deliver fewer bytes than asked for, so the loop continues from where the
        // last call stopped.
        ssize_t got = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (got <= 0)
            break;
        filled += static_cast<size_t>(got);
    }
    static const char digits[] = "0123456789abcdef";
    std::string state;
    // High half first: byte 0xa7 becomes "a7". Twelve bytes give 24 hex characters, which can go
    // into the address and the form without URL encoding.
    for (unsigned char b : bytes) {
        state += digits[b >> 4];
        state += digits[b & 15];
    }
    return state;
}

std::string sessionPath() {
    return engine::FileUtils::shared().getWritablePath() + SocialPlugin::SESSION_FILE;
}

// A missing response gives an empty string, which the listener knows as "service not reached".
std::string bodyOf(engine::HttpResponse* response) {
    if (response == nullptr)
        return {};
    const auto& data = response->getResponseDataRef();
    return std::string(data.begin(), data.end());
}

}  // namespace

// The instance is never deleted, so its destructor does not run at exit; ending a running sign-in
// then is up to an explicit shutdown().
SocialPlugin* SocialPlugin::shared() {
    static SocialPlugin* instance = new SocialPlugin();
    return instance;
}

// Constructor and destructor are defined here because the header only forward-declares
// LoopbackRedirect, and unique_ptr needs the complete type to delete it.
SocialPlugin::SocialPlugin() : redirect_(std::make_unique<LoopbackRedirect>()) {}

SocialPlugin::~SocialPlugin() {
    shutdown();
}

void SocialPlugin::configure(const SocialPluginSettings& settings) {
    settings_ = settings;
    // Request paths begin with "/", so trailing slashes are stripped, however many there are.
    while (!settings_.graphUrl.empty() && settings_.graphUrl.back() == '/')
        settings_.graphUrl.pop_back();
    // Makes the next session query read the file again instead of trusting the cached token.
    sessionLoaded_ = false;
}

std::string SocialPlugin::urlEncode(const std::string& text) {
    return engine::urlEncode(text);
}

void SocialPlugin::loadSession() {
    std::lock_guard lock(sessionMutex_);
    if (sessionLoaded_)
        return;
    // Set before reading, so a missing or malformed file counts as "no session" and is not opened
    // again on each query.
    sessionLoaded_ = true;
    token_.clear();
    expiresAt_ = 0;
    std::ifstream in(sessionPath());
    if (!in)
        return;
    std::string token;
    long long expiresAt = 0;
    // The token is on the first line and its end in Unix seconds on the second. Both must parse,
    // otherwise the session stays empty.
    if (std::getline(in, token) && (in >> expiresAt) && !token.empty()) {
        token_ = token;
        expiresAt_ = expiresAt;
    }
}

void SocialPlugin::storeSession(const std::string& token, long expiresIn) {
    std::lock_guard lock(sessionMutex_);
    token_ = token;
    // A lifetime of zero or less counts as one hour: stored at 1000 with expiresIn 0, the session
    // ends at 4600.
    expiresAt_ = unixNow() + (expiresIn > 0 ? expiresIn : 3600);
    sessionLoaded_ = true;
    std::string path = sessionPath();
    {
        // The inner block closes the stream, so the content is flushed before the permissions are
        // changed.
        std::ofstream out(path, std::ios::trunc);
        out << token_ << "\n" << expiresAt_ << "\n";
    }
    std::error_code error;
    // The error_code overload does not throw; if the change fails, the session still stands.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, error);
}

void SocialPlugin::clearSession() {
    std::lock_guard lock(sessionMutex_);
    token_.clear();
    expiresAt_ = 0;
    // An empty session counts as loaded, so the next query does not go back to the file.
    sessionLoaded_ = true;
    std::error_code error;
    std::filesystem::remove(sessionPath(), error);
}

bool SocialPlugin::isLoggedIn() {
    std::lock_guard lock(sessionMutex_);
    loadSession();
    // The end itself is excluded: a token whose end equals the current second is already dead.
    return !token_.empty() && expiresAt_ > unixNow();
}

std::string SocialPlugin::getAccessToken() {
    // Held across the check and the copy, so another thread cannot clear or replace the token in
    // between. isLoggedIn() and loadSession() lock again, which the recursive mutex allows.
    std::lock_guard lock(sessionMutex_);
    return isLoggedIn() ? token_ : std::string();
}

std::vector<std::string> SocialPlugin::authorization() {
    return {"Authorization: Bearer " + getAccessToken()};
}

// Ends the running sign-in once; a second call finds loginRunning_ false and does nothing. The
// listener comes last, when the state is already reset, so it may start a new login() from inside
// onLogin.
void SocialPlugin::finishLogin(bool ok, const std::string& error, LoginFailure failure) {
    if (!loginRunning_)
        return;
    loginRunning_ = false;
    lastLoginFailure_ = ok ? LoginFailure::NONE : failure;
    // Invalidates callbacks of the finished attempt: one that captured 1 now finds 2 and returns.
    ++loginAttempt_;
    engine::Director::shared().getScheduler()->unschedule(LOGIN_TIMEOUT_KEY, this);
    redirect_->stop();
    if (listener_)
        listener_->onLogin(ok, error);
}

void SocialPlugin::login(const std::vector<std::string>& permissions) {
    if (loginRunning_) {
        engine::log("##FB a sign-in is already under way");
        return;
    }
    std::string state = randomState();
    int attempt = ++loginAttempt_;
    loginRunning_ = true;
    std::string redirectUri = redirect_->start(
        state, [this, attempt](bool ok, const std::string& token, long expiresIn, const std::string& error) {
            // Checked before the token is stored, so a late redirect from an abandoned sign-in
            // cannot replace the current session.
            if (attempt != loginAttempt_)
                return;
            // Stored before finishLogin(), so that isLoggedIn() already holds when the listener
            // hears of the success.
            if (ok)
                storeSession(token, expiresIn);
            // A redirect with an error is the player's (or the network's) no to the sign-in; one
            // with neither a token nor an error is a network that did not do its part.
            finishLogin(ok, error,
                        error == LoopbackRedirect::NO_TOKEN ? LoginFailure::UNAVAILABLE : LoginFailure::CANCELLED);
        });
    if (redirectUri.empty()) {
        // Goes through the scheduler, so the listener is not called from inside login().
        engine::Director::shared().getScheduler()->performFunctionInMainThread(
            [this] { finishLogin(false, "no loopback port for the sign-in", LoginFailure::UNAVAILABLE); });
        return;
    }
    std::string scope;
    for (const std::string& p : permissions)
        scope += (scope.empty() ? "" : ",") + p;
    if (settings_.mode == SocialPluginSettings::LoginMode::BROWSER) {
        std::string url = settings_.graphUrl +
                          "/dialog/oauth?client_id=quorvanta&redirect_uri=" + urlEncode(redirectUri) +
                          "&state=" + state + "&scope=" + urlEncode(scope);
        engine::log("##FB opening the sign-in page: %s", url.c_str());
        if (settings_.openBrowser)
            settings_.openBrowser(url);
        // Each sign-in gets its whole time.
        engine::Director::shared().getScheduler()->unschedule(LOGIN_TIMEOUT_KEY, this);
        // The timer runs alongside the redirect. finishLogin() unschedules it, and the attempt
        // check covers a timer that still fires after the sign-in has ended.
        engine::Director::shared().getScheduler()->scheduleOnce(
            [this, attempt](float) {
                if (attempt == loginAttempt_)
                    finishLogin(false, "the sign-in was not finished in time", LoginFailure::CANCELLED);
            },
            this, settings_.browserSeconds, LOGIN_TIMEOUT_KEY);
        return;
    }
    // The same form the browser shows, filled in; its redirect reaches our listener.
    std::string form = "email=" + urlEncode(settings_.formEmail) + "&password=" + urlEncode(settings_.formPassword) +
                       "&redirect_uri=" + urlEncode(redirectUri) + "&state=" + state + "&scope=" + urlEncode(scope);
    post("/dialog/oauth", form, "application/x-www-form-urlencoded",
         [this, attempt](bool ok, long status, const std::string&) {
             // On success the listener has already answered (its work was queued first).
             if (attempt != loginAttempt_)
                 return;
             // Only a 401 means bad credentials. Otherwise ok just selects the message, and both
             // cases count as UNAVAILABLE.
             if (status == 401)
                 finishLogin(false, "wrong email or password", LoginFailure::WRONG_CREDENTIALS);
             else
                 finishLogin(false, ok ? "the sign-in did not reach the game" : "the social network did not answer",
                             LoginFailure::UNAVAILABLE);
         });
}

void SocialPlugin::logout() {
    // A running sign-in is ended first, so its late redirect cannot store a token after the
    // session has been cleared.
    if (loginRunning_)
        finishLogin(false, "signed out", LoginFailure::CANCELLED);
    clearSession();
}

// Shared by the form login, shares, invitations and POST graph calls. The callback gets status 0
// and an empty body when there is no response. The token is attached only while a session is live,
// so the form login also works without one.
void SocialPlugin::post(const std::string& pathAndQuery, const std::string& body, const std::string& contentType,
                        std::function<void(bool, long, const std::string&)> done) {
    auto* request = new engine::HttpRequest();
    request->setRequestType(engine::HttpRequest::Type::POST);
    request->setUrl(settings_.graphUrl + pathAndQuery);
    request->setRequestData(body.data(), body.size());
    request->setMaxResponseSize(contentlimits::SOCIAL_REPLY_MAX_BYTES);
    std::vector<std::string> headers = {"Content-Type: " + contentType};
    if (std::string token = getAccessToken(); !token.empty())
        headers.push_back("Authorization: Bearer " + token);
    request->setHeaders(headers);
    request->setResponseCallback([done](engine::HttpClient*, engine::HttpResponse* response) {
        bool ok = response != nullptr && response->isSucceed();
        done(ok, response ? response->getResponseCode() : 0, bodyOf(response));
    });
    engine::HttpClient::getInstance()->sendImmediate(request);
    request->release();
}

void SocialPlugin::api(const std::string& path, const std::string& method,
                       const std::map<std::string, std::string>& params, const std::string& tag) {
    // The map yields its keys in sorted order: {"limit":"5", "fields":"id"} becomes
    // "?fields=id&limit=5". No parameters leave the query empty, without a "?".
    std::string query;
    for (const auto& [key, value] : params)
        query += (query.empty() ? "?" : "&") + urlEncode(key) + "=" + urlEncode(value);
    std::string route = "/" + path + query;
    // Used by both branches below. The session is cleared before the listener is told, so a
    // listener that checks isLoggedIn() sees the new state. Failures also arrive through onAPI,
    // recognisable only by the body.
    auto finished = [this, tag](bool, long status, const std::string& body) {
        // A refused token ends the session: the next start signs in again.
        if (status == 401)
            clearSession();
        if (listener_)
            listener_->onAPI(tag, body);
    };
    // Parameters stay in the query here too, and the body is empty. The tag travels in the
    // captured callback.
    if (method == "POST") {
        post(route, "", "application/x-www-form-urlencoded", finished);
        return;
    }
    auto* request = new engine::HttpRequest();
    request->setUrl(settings_.graphUrl + route);
    request->setHeaders(authorization());
    request->setTag(tag);
    request->setMaxResponseSize(contentlimits::SOCIAL_REPLY_MAX_BYTES);
    request->setResponseCallback([finished](engine::HttpClient*, engine::HttpResponse* response) {
        finished(response != nullptr && response->isSucceed(), response ? response->getResponseCode() : 0,
                 bodyOf(response));
    });
    engine::HttpClient::getInstance()->sendImmediate(request);
    request->release();
}

// Common end of link and photo shares. The service's own reply is passed on as the failure text,
// with a fixed text when the body is empty.
void SocialPlugin::shareAnswered(bool ok, long status, const std::string& body) {
    // A refused token ends the session: the next share signs in again.
    if (status == 401)
        clearSession();
    if (!listener_)
        return;
    if (ok)
        listener_->onSharedSuccess(body);
    else
        listener_->onSharedFailed(body.empty() ? "the social network did not answer" : body);
}

void SocialPlugin::shareLink(const std::string& link, const std::string& title, const std::string& text,
                             const std::string& image) {
    std::string query = "/me/feed?link=" + urlEncode(link) + "&name=" + urlEncode(title) +
                        "&message=" + urlEncode(text) + "&picture=" + urlEncode(image);
    post(query, "", "application/x-www-form-urlencoded",
         [this](bool ok, long status, const std::string& body) { shareAnswered(ok, status, body); });
}

void SocialPlugin::sharePhoto(const std::string& imagePath, const std::string& caption) {
    std::vector<unsigned char> picture = engine::FileUtils::shared().getDataFromFile(imagePath);
    // A missing file and an empty one are treated alike: no request is sent, and the failure is
    // reported through the scheduler, after this method has returned.
    if (picture.empty()) {
        engine::Director::shared().getScheduler()->performFunctionInMainThread([this, imagePath] {
            if (listener_)
                listener_->onSharedFailed("no picture at " + imagePath);
        });
        return;
    }
    // The size check keeps size() - 4 from wrapping around on short paths. For "a.png" the
    // comparison starts at index 1 and matches.
    std::string type =
        imagePath.size() > 4 && imagePath.compare(imagePath.size() - 4, 4, ".png") == 0 ? "image/png" : "image/jpeg";
    post("/me/photos?caption=" + urlEncode(caption), std::string(picture.begin(), picture.end()), type,
         [this](bool ok, long status, const std::string& body) { shareAnswered(ok, status, body); });
}

void SocialPlugin::inviteFriendsWithInviteIds(const std::vector<std::string>& inviteIds, const std::string& title,
                                              const std::string& message) {
    // The ids travel in the request body (a long list in the address is refused), at most
    // INVITES_PER_REQUEST per request as the network takes them; the requests go one after the
    // other and the result is the first failure's, or the last request's.
    auto bodies = std::make_shared<std::vector<std::string>>();
    // 120 ids give three bodies of 50, 50 and 20. An empty list still gives one body with an empty
    // "to", so a request is made and the listener gets its result.
    for (size_t at = 0; at < inviteIds.size() || bodies->empty(); at += INVITES_PER_REQUEST) {
        std::string to;
        for (size_t i = at; i < inviteIds.size() && i < at + INVITES_PER_REQUEST; ++i)
            to += (to.empty() ? "" : ",") + inviteIds[i];
        bodies->push_back("to=" + urlEncode(to) + "&title=" + urlEncode(title) + "&message=" + urlEncode(message));
        if (inviteIds.empty())
            break;
    }
    sendInvitations(bodies, 0);
}

// Each reply starts the next request, so the shared pointer captured in the callback keeps the
// bodies alive until the chain ends.
void SocialPlugin::sendInvitations(std::shared_ptr<std::vector<std::string>> bodies, size_t index) {
    post("/me/apprequests", (*bodies)[index], "application/x-www-form-urlencoded",
         [this, bodies, index](bool ok, long status, const std::string& body) {
             if (status == 401)
                 clearSession();
             if (ok && index + 1 < bodies->size())
                 return sendInvitations(bodies, index + 1);
             // index equals the number of requests that succeeded: a failure at index 2 of 3 logs
             // "2 of 3". Those invitations have gone out although the listener hears false.
             if (!ok && index > 0)
                 engine::log("##FB invitations: %zu of %zu requests went through before a failure", index,
                             bodies->size());
             if (listener_)
                 listener_->onInviteFriendsWithInviteIdsResult(ok, body);
         });
}

// Unlike finishLogin(), this tells the listener nothing. Raising the attempt number makes a
// pending timeout or form reply return without effect.
void SocialPlugin::shutdown() {
    loginRunning_ = false;
    ++loginAttempt_;
    if (redirect_)
        redirect_->stop();
}

}  // namespace plugin
