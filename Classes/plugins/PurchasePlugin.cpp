/*
 * Sells coin packs through the store's HTTP interface and carries the receipts to the game server,
 * with unfinished orders and undelivered receipts written to one file so that they outlive a
 * restart. Confirming an order puts it in unanswered_; a paid answer turns it into a receipt in
 * pending_, which stays there until settle() sees a final reply from the server. sent_ lists the
 * receipts on their way in this run and is never written. A successful login reply sends the
 * player's waiting receipts and asks the store about the unanswered orders.
 */
#include "plugins/PurchasePlugin.h"

#include "engine/document/BoundedParse.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "GlobalNames.h"
#include "base/MainThreadHold.h"
#include "data/ContentLimits.h"
#include "engine/base/EventCustom.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/EventListenerCustom.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "msocket/SocketController.h"
#include "msocket/requests/IAPChargeRequest.h"
#include "msocket/responses/IAPChargeResponse.h"
#include "msocket/responses/LoginResponse.h"

namespace plugin {
namespace {

constexpr int IAP_KIND = 2;
constexpr int LISTENER_PRIORITY = 4;
// A line of the file naming an order whose payment got no answer.
constexpr char UNANSWERED_PREFIX[] = "order:";

// "a1.7.b.c.d.e" gives "a1"; a text without a dot comes back whole.
std::string receiptOrder(const std::string& receipt) {
    return receipt.substr(0, receipt.find('.'));
}

// Six dot-separated parts, a hex order first: anything else in the file (a damaged line) could
// never be granted or settled, so it is not kept.
bool looksLikeReceipt(const std::string& line) {
    // Six parts mean five dots, and only lower-case hex digits pass: "a1.7.b.c.d.e" is kept, while
    // "A1.7.b.c.d.e" and a line starting with a dot are not.
    const std::string order = receiptOrder(line);
    return !order.empty() && order.find_first_not_of("0123456789abcdef") == std::string::npos &&
           std::count(line.begin(), line.end(), '.') == 5;
}

// The player a receipt was bought for (its second part), 0 when unreadable.
long receiptPlayer(const std::string& receipt) {
    // strtol stops at the next dot, so "a1.42.b.c.d.e" gives 42; a second part without leading
    // digits gives 0.
    const size_t dot = receipt.find('.');
    return dot == std::string::npos ? 0 : std::strtol(receipt.c_str() + dot + 1, nullptr, 10);
}

// A refusal that no later try can turn into a grant.
bool settledForGood(const std::string& message) {
    // The texts must equal the server's messages exactly. A message not listed here leaves the
    // receipt in the file for another try.
    return message == "receipt already used" || message == "receipt not genuine" ||
           message == "receipt of another player" || message == "receipt not readable";
}

// Sends one request and reduces the reply to three values: `ok` only for a successful transfer
// with status 200, the status (0 when there is no response) and the body. Callers that treat
// refusals differently look at the status, since a 404 and a lost connection both arrive as not
// ok.
void request(engine::HttpRequest::Type type, const std::string& url,
             std::function<void(bool ok, int status, const std::string& body)> done) {
    auto* request = new engine::HttpRequest();
    request->setRequestType(type);
    request->setUrl(url);
    // The store's POST calls carry their values in the address, so the body stays empty.
    if (type == engine::HttpRequest::Type::POST)
        request->setRequestData("", 0);
    request->setTag("store");
    request->setMaxResponseSize(contentlimits::STORE_REPLY_MAX_BYTES);
    request->setResponseCallback([done](engine::HttpClient*, engine::HttpResponse* response) {
        std::string body;
        if (response)
            body.assign(response->getResponseDataRef().begin(), response->getResponseDataRef().end());
        const int status = response ? static_cast<int>(response->getResponseCode()) : 0;
        done(response != nullptr && response->isSucceed() && status == 200, status, body);
    });
    engine::HttpClient::getInstance()->sendImmediate(request);
    // Gives up the reference that came with `new`, now that the client has the request.
    request->release();
}

// A store reply as a JSON document; false (logged) when it is refused or unreadable.
bool readReply(bool ok, const std::string& body, rapidjson::Document& json) {
    if (!ok)
        return false;
    engine::document::Limits limits;
    limits.maxBytes = contentlimits::STORE_REPLY_MAX_BYTES;
    std::string why;
    if (engine::document::parseJson(json, body, limits, why))
        return true;
    engine::log("store: reply not read: %s", why.c_str());
    return false;
}

}  // namespace

// The instance is never deleted, so listeners and late store replies that captured `this` can
// still use it.
PurchasePlugin* PurchasePlugin::shared() {
    static PurchasePlugin* instance = new PurchasePlugin();
    return instance;
}

void PurchasePlugin::configure(const std::string& storeUrl) {
    storeUrl_ = storeUrl;
    // The paths added later begin with a slash, so "host//" is cut to "host".
    while (!storeUrl_.empty() && storeUrl_.back() == '/')
        storeUrl_.pop_back();
}

std::string PurchasePlugin::filePath() const {
    return engine::FileUtils::shared().getWritablePath() + RECEIPTS_FILE;
}

// Starts over from the file and may be called again: the lists are rebuilt, while existing
// listeners are reused. Because sent_ is emptied too, the next login sends every waiting receipt
// of its player again.
void PurchasePlugin::initialize() {
    pending_.clear();
    unanswered_.clear();
    sent_.clear();
    std::istringstream in(engine::FileUtils::shared().getStringFromFile(filePath()));
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 tests only the start of the line: "order:a1" yields the order
        // "a1". A receipt cannot be mistaken for one, as it starts with hex digits.
        if (line.rfind(UNANSWERED_PREFIX, 0) == 0)
            unanswered_.push_back(line.substr(std::strlen(UNANSWERED_PREFIX)));
        else if (looksLikeReceipt(line))
            pending_.push_back(line);
        else if (!line.empty())
            engine::log("store: a damaged line of %s is dropped", RECEIPTS_FILE);
    }
    if (!pending_.empty())
        engine::log("store: %zu receipt(s) wait for the server", pending_.size());
    if (listener_ == nullptr) {
        // Replies arrive on the receiving thread; the file is changed on the main thread.
        listener_ = engine::EventListenerCustom::create(global::EVENT_RESPONSE, [this](engine::EventCustom* event) {
            auto* response = static_cast<msocket::IResponse*>(event->getUserData());
            if (response == nullptr)
                return;
            // This filter comes before the casts: past it, a reply that is not a charge reply is a
            // login reply, which the static_cast below relies on.
            if (response->msgId != msocket::IAPChargeResponse::CODE && response->msgId != msocket::LoginResponse::CODE)
                return;
            // Held until the work has run or been dropped unrun (a director reset).
            engine::Director::shared().getScheduler()->performFunctionInMainThread([this, response,
                                                                                    held = holdOnMainThread(response)] {
                if (auto* charge = dynamic_cast<msocket::IAPChargeResponse*>(response)) {
                    if (!charge->order.empty())
                        settle(charge->order, charge->success, charge->message);
                } else if (response->success) {
                    const long player = static_cast<msocket::LoginResponse*>(response)->userId;
                    sendPending(player);
                    recoverOrders(player);
                }
            });
        });
        // This reference is the plugin's own and is given back in shutdown().
        listener_->retain();
    }
    if (networkListener_ == nullptr) {
        // A lost connection loses what was on its way: the next login sends it again.
        networkListener_ =
            engine::EventListenerCustom::create(global::EVENT_NETWORK, [this](engine::EventCustom* event) {
                const auto* payload = static_cast<const char*>(event->getUserData());
                if (payload == nullptr || (std::strcmp(payload, global::SOCKET_DISCONNECT) != 0 &&
                                           std::strcmp(payload, global::SOCKET_CONNECT_FAIL) != 0))
                    return;
                // Without this, sendPending() would take the lost receipts as still on their way
                // and skip them for the rest of the run.
                engine::Director::shared().getScheduler()->performFunctionInMainThread([this] { sent_.clear(); });
            });
        networkListener_->retain();
    }
    engine::EventDispatcher* events = engine::Director::shared().getEventDispatcher();
    // A listener that is still registered is skipped, so a repeated initialize() does not make it
    // hear each event twice.
    for (engine::EventListenerCustom* listener : {listener_, networkListener_})
        if (!listener->isRegistered())
            events->addEventListenerWithFixedPriority(listener, LISTENER_PRIORITY);
}

void PurchasePlugin::shutdown() {
    // The loop goes over the addresses of the members so that it can null them; a later
    // initialize() then creates fresh listeners.
    for (engine::EventListenerCustom** listener : {&listener_, &networkListener_}) {
        if (*listener == nullptr)
            continue;
        if ((*listener)->isRegistered())
            engine::Director::shared().getEventDispatcher()->removeEventListener(*listener);
        (*listener)->release();
        *listener = nullptr;
    }
}

void PurchasePlugin::loadPacks(PacksDone done) {
    request(
        engine::HttpRequest::Type::GET, storeUrl_ + "/store/packs",
        [done](bool ok, int status, const std::string& body) {
            std::vector<CoinPackOffer> packs;
            // On failure `done` gets an empty list, because parsePacks() returns false only before
            // it has added a pack. A readable reply with no packs is a success with an empty list.
            if (!ok || !parsePacks(body, packs)) {
                engine::log("store: packs not loaded (HTTP %d)", status);
                return done(false, packs);
            }
            done(true, packs);
        });
}

bool PurchasePlugin::parsePacks(const std::string& body, std::vector<CoinPackOffer>& packs) {
    rapidjson::Document json;
    if (!readReply(true, body, json) || !json.IsObject() || !json.HasMember("data") || !json["data"].IsArray())
        return false;
    // An unusable entry is skipped and the rest still count. Prices are whole cents: 199 is
    // accepted, 1.99 and "199" are not. Without a currency text the pack keeps its default.
    for (const auto& item : json["data"].GetArray()) {
        if (!item.IsObject() || !item.HasMember("id") || !item["id"].IsString() || !item.HasMember("coins") ||
            !item["coins"].IsInt64() || !item.HasMember("price_cents") || !item["price_cents"].IsInt64())
            continue;
        CoinPackOffer pack;
        pack.id = item["id"].GetString();
        pack.coins = static_cast<long>(item["coins"].GetInt64());
        pack.priceCents = static_cast<long>(item["price_cents"].GetInt64());
        if (item.HasMember("currency") && item["currency"].IsString())
            pack.currency = item["currency"].GetString();
        packs.push_back(pack);
    }
    return true;
}

// Only opens the order and writes nothing to the file; payment is asked for later, in
// confirmPurchase().
void PurchasePlugin::beginPurchase(const std::string& pack, long player,
                                   std::function<void(bool ok, const std::string& order)> done) {
    std::string url = storeUrl_ + "/store/orders?pack=" + pack + "&player=" + std::to_string(player);
    request(engine::HttpRequest::Type::POST, url, [done](bool ok, int status, const std::string& body) {
        rapidjson::Document json;
        if (!readReply(ok, body, json) || !json.IsObject() || !json.HasMember("order") || !json["order"].IsString()) {
            engine::log("store: order not opened (HTTP %d)", status);
            return done(false, "");
        }
        done(true, json["order"].GetString());
    });
}

// Asks for the payment and, once a receipt comes back, stores it and sends it to the game server.
// A false in `done` does not prove that nothing was paid: after a 500 or no response (status 0)
// the order stays noted, and recoverOrders() finds out at a later login.
void PurchasePlugin::confirmPurchase(const std::string& order, std::function<void(bool ok)> done) {
    // From here the store may take the money at any moment: the order is noted until its answer
    // is in, so that a lost answer is asked for again at the next login.
    if (std::find(unanswered_.begin(), unanswered_.end(), order) == unanswered_.end())
        unanswered_.push_back(order);
    // Written before the request leaves, so a crash while waiting for the answer still leaves the
    // order on disk.
    save();
    request(engine::HttpRequest::Type::POST, storeUrl_ + "/store/orders/" + order + "/pay",
            [this, order, done](bool ok, int status, const std::string& body) {
                rapidjson::Document json;
                if (!readReply(ok, body, json) || !json.IsObject() || !json.HasMember("receipt") ||
                    !json["receipt"].IsString()) {
                    engine::log("store: order %s not paid (HTTP %d)", order.c_str(), status);
                    // The store answered no: nothing was taken. No answer at all: ask again later.
                    if (status >= 400 && status < 500)
                        forget(order);
                    return done(false);
                }
                engine::log("store: order %s paid", order.c_str());
                const std::string receipt = json["receipt"].GetString();
                // Erased without a save of its own: keep() rewrites the file next, so the order
                // goes and the receipt comes in a single step.
                unanswered_.erase(std::remove(unanswered_.begin(), unanswered_.end(), order), unanswered_.end());
                keep(receipt);
                send(receipt);
                done(true);
            });
}

void PurchasePlugin::recoverOrders(long player) {
    // The replies call forget(), which changes the list walked here, so they must arrive only
    // after this loop has ended.
    for (const std::string& order : unanswered_) {
        request(engine::HttpRequest::Type::GET, storeUrl_ + "/store/orders/" + order,
                [this, order, player](bool ok, int status, const std::string& body) {
                    // The store does not know the order. This is tested before readReply(), which
                    // refuses every status but 200 and would leave the order to be asked about at
                    // each login.
                    if (status == 404)
                        return forget(order);
                    rapidjson::Document json;
                    if (!readReply(ok, body, json) || !json.IsObject() || !json.HasMember("status") ||
                        !json["status"].IsString())
                        return;  // the store is still away: the next login asks again
                    const std::string state = json["status"].GetString();
                    if (state == "paid" && json.HasMember("receipt") && json["receipt"].IsString()) {
                        const std::string receipt = json["receipt"].GetString();
                        engine::log("store: order %s was paid; its receipt goes to the server", order.c_str());
                        forget(order);
                        keep(receipt);
                        // The receipt is kept whoever bought it, but sent only for the player now
                        // signed in; another player's waits for sendPending() at their own login.
                        if (receiptPlayer(receipt) == player)
                            send(receipt);
                    } else if (state == "open") {
                        // The payment never reached the store: nothing was taken; close the order.
                        engine::log("store: order %s was never paid; cancelled", order.c_str());
                        forget(order);
                        // No callback is needed: the result is only logged, and the order is
                        // already forgotten either way.
                        cancelPurchase(order, nullptr);
                    } else {
                        forget(order);
                    }
                });
    }
}

void PurchasePlugin::forget(const std::string& order) {
    // Comparing the sizes avoids rewriting the file for an order that was not listed.
    const size_t before = unanswered_.size();
    unanswered_.erase(std::remove(unanswered_.begin(), unanswered_.end(), order), unanswered_.end());
    if (unanswered_.size() != before)
        save();
}

// Leaves the lists alone, so an order already noted by confirmPurchase() has to be removed with
// forget() separately. `done` may be empty.
void PurchasePlugin::cancelPurchase(const std::string& order, std::function<void(bool ok)> done) {
    request(engine::HttpRequest::Type::POST, storeUrl_ + "/store/orders/" + order + "/cancel",
            [order, done](bool ok, int status, const std::string&) {
                engine::log("store: order %s %s (HTTP %d)", order.c_str(), ok ? "cancelled" : "not cancelled", status);
                if (done)
                    done(ok);
            });
}

// The receipt must already be in pending_, as sent_ does not survive the run. It is marked before
// it goes out, so that a login reply arriving meanwhile does not send it again.
void PurchasePlugin::send(const std::string& receipt) {
    sent_.push_back(receipt);
    msocket::SocketController::shared()->send(msocket::IAPChargeRequest::create(IAP_KIND, receipt));
}

void PurchasePlugin::sendPending(long player) {
    // With "a1.7.b.c.d.e" and "b2.9.b.c.d.e" waiting, a login of player 7 sends only the first.
    // send() adds to sent_ and leaves pending_ untouched, so the loop stays valid.
    for (const std::string& receipt : pending_) {
        // Another account signed in on this device: its receipts wait for their own player.
        if (receiptPlayer(receipt) != player)
            continue;
        // Already on its way (a second login reply right after the first).
        if (std::find(sent_.begin(), sent_.end(), receipt) != sent_.end())
            continue;
        engine::log("store: sending the waiting receipt of order %s", receiptOrder(receipt).c_str());
        send(receipt);
    }
}

void PurchasePlugin::settle(const std::string& order, bool success, const std::string& message) {
    // The reply names only the order, so the full receipt is looked up among those sent in this
    // run.
    auto answered =
        std::find_if(sent_.begin(), sent_.end(), [&](const std::string& r) { return receiptOrder(r) == order; });
    std::string receipt;
    // Leaves sent_ whatever the answer was; after a passing refusal the next login can therefore
    // send it again.
    if (answered != sent_.end()) {
        receipt = *answered;
        sent_.erase(answered);
    }
    if (!success && !settledForGood(message)) {
        engine::log("store: order %s not granted yet (%s); kept", order.c_str(), message.c_str());
        return;
    }
    const size_t before = pending_.size();
    // Only the exact text that was sent is removed. If "a1.7.x.c.d.e" is refused as not genuine, a
    // differing "a1.7.b.c.d.e" of the same order stays and still gets its turn.
    if (!receipt.empty()) {
        pending_.erase(std::remove(pending_.begin(), pending_.end(), receipt), pending_.end());
    } else if (success || message == "receipt already used") {
        // A reply to a send of an earlier run: the order is granted, no copy of it can grant again.
        pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                      [&](const std::string& r) { return receiptOrder(r) == order; }),
                       pending_.end());
    }
    // Nothing was removed, as with a second reply for the same order, so the file is left as it
    // is.
    if (pending_.size() == before)
        return;
    save();
    engine::log("store: order %s %s", order.c_str(), success ? "granted" : ("settled: " + message).c_str());
}

// Adds a receipt only once but saves in either case, because confirmPurchase() relies on this save
// to record that its order is gone.
void PurchasePlugin::keep(const std::string& receipt) {
    if (std::find(pending_.begin(), pending_.end(), receipt) == pending_.end())
        pending_.push_back(receipt);
    save();
}

void PurchasePlugin::save() {
    std::string text;
    // Both lists are written whole, one entry per line, in the form initialize() reads: "order:a1"
    // for an order, the bare text for a receipt.
    for (const std::string& order : unanswered_)
        text += std::string(UNANSWERED_PREFIX) + order + "\n";
    for (const std::string& receipt : pending_)
        text += receipt + "\n";
    // A new file next to the old one, then a rename: a crash leaves one whole file or the other.
    const std::string path = filePath();
    const std::string temporary = path + ".new";
    // The rename is tried only after a successful write, so a failed write never replaces the old
    // file. The lists in memory stay as they are, and the next save() writes them in full.
    if (!engine::FileUtils::shared().writeStringToFile(text, temporary) ||
        std::rename(temporary.c_str(), path.c_str()) != 0)
        engine::log("store: the waiting receipts could not be written to %s", path.c_str());
}

}  // namespace plugin
