/*
 * Serves the coin store over HTTP: it lists packs, opens orders, and shows, pays or cancels them,
 * leaving the order state to StoreOrders. prepare() must run before addRoutes(), which
 * dereferences the StoreOrders object created there. The handlers keep a reference to that object,
 * so it must stay in place for as long as the server can call them. Successful order requests
 * answer through writeOrder() and refusals through replyError().
 */
#include "sandbox/store/StoreArea.h"

#include <httplib.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cerrno>
#include <cstdlib>

#include "engine/base/Log.h"
#include "sandbox/store/StoreOrders.h"

namespace sandbox {
namespace {

using Json = rapidjson::Writer<rapidjson::StringBuffer>;

// Passes the length along, so a value with an embedded zero byte is written whole.
void key(Json& json, const char* name, const std::string& value) {
    json.Key(name);
    json.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}

void reply(httplib::Response& response, const rapidjson::StringBuffer& body, int status = 200) {
    response.status = status;
    response.set_content(body.GetString(), body.GetSize(), "application/json");
}

void replyError(httplib::Response& response, int status, const std::string& message) {
    rapidjson::StringBuffer buffer;
    Json json(buffer);
    json.StartObject();
    json.Key("error");
    json.StartObject();
    key(json, "message", message);
    json.EndObject();
    json.EndObject();
    reply(response, buffer, status);
}

// The player id goes out as a string because 18 digits exceed what a JSON reader using doubles can
// hold exactly. The receipt key is left out while the order has none.
void writeOrder(httplib::Response& response, const StoreOrder& order) {
    rapidjson::StringBuffer buffer;
    Json json(buffer);
    json.StartObject();
    key(json, "order", order.id);
    key(json, "pack", order.pack);
    json.Key("coins");
    json.Int64(order.coins);
    key(json, "player", std::to_string(order.player));
    key(json, "status", order.status);
    if (!order.receipt.empty())
        key(json, "receipt", order.receipt);
    json.EndObject();
    reply(response, buffer);
}

// A game server player id: a positive decimal number.
bool readPlayer(const std::string& text, int64_t& out) {
    // Eighteen digits always fit in an int64_t, so the conversion below cannot overflow.
    if (text.empty() || text.size() > 18)
        return false;
    // strtoll would also accept leading spaces and a sign, so anything but digits is refused
    // first.
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    errno = 0;
    out = std::strtoll(text.c_str(), nullptr, 10);
    // Refuses "0" and "000"; leading zeros are otherwise accepted, so "007" is player 7.
    return errno == 0 && out > 0;
}

}  // namespace

// Only keeps the key; the orders object has to wait for the database that prepare() receives.
StoreArea::StoreArea(const SandboxConfig& config) : receiptKey_(config.storeKey) {}

// Defined here, where StoreOrders is a complete type, as destroying it through a unique_ptr
// requires.
StoreArea::~StoreArea() = default;

void StoreArea::prepare(SandboxDatabase& database, const std::string&) {
    orders_ = std::make_unique<StoreOrders>(database, receiptKey_);
    orders_->prepare();
}

void StoreArea::addRoutes(httplib::Server& http) {
    StoreOrders& orders = *orders_;

    http.Get("/store/packs", [&orders](const httplib::Request&, httplib::Response& response) {
        rapidjson::StringBuffer buffer;
        Json json(buffer);
        json.StartObject();
        json.Key("data");
        json.StartArray();
        for (const CoinPack& pack : orders.packs()) {
            json.StartObject();
            key(json, "id", pack.id);
            json.Key("coins");
            json.Int64(pack.coins);
            json.Key("price_cents");
            json.Int64(pack.priceCents);
            key(json, "currency", pack.currency);
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
        reply(response, buffer);
    });

    http.Post("/store/orders", [&orders](const httplib::Request& request, httplib::Response& response) {
        int64_t player = 0;
        // A missing parameter reads as an empty string and so gets the same 400 as a malformed
        // one.
        if (!readPlayer(request.get_param_value("player"), player))
            return replyError(response, 400, "player must be a game server player id");
        std::optional<StoreOrder> order = orders.open(request.get_param_value("pack"), player);
        if (!order)
            return replyError(response, 404, "unknown pack");
        engine::log("sandbox: store order %s opened: %s for player %lld", order->id.c_str(), order->pack.c_str(),
                    static_cast<long long>(player));
        writeOrder(response, *order);
    });

    // The pattern admits only 1 to 64 lowercase hex digits, so other ids do not reach the handler.
    http.Get(R"(/store/orders/([0-9a-f]{1,64}))",
             [&orders](const httplib::Request& request, httplib::Response& response) {
                 std::optional<StoreOrder> order = orders.order(request.matches[1]);
                 if (!order)
                     return replyError(response, 404, "unknown order");
                 StoreOrder shown = *order;
                 writeOrder(response, shown);
             });

    // Builds the handler for both closing routes. The inner lambda copies pay, since the argument
    // is gone by the time a request arrives.
    auto close = [&orders](bool pay) {
        return [&orders, pay](const httplib::Request& request, httplib::Response& response) {
            StoreOrder order;
            std::string id = request.matches[1];
            StoreOrders::Outcome outcome = pay ? orders.pay(id, order) : orders.cancel(id, order);
            // Only DONE leaves the switch and reaches the log line and the order reply; each other
            // outcome answers with its own error.
            switch (outcome) {
                case StoreOrders::Outcome::UNKNOWN:
                    return replyError(response, 404, "unknown order");
                case StoreOrders::Outcome::ALREADY_PAID:
                    return replyError(response, 409, "the order is paid already");
                case StoreOrders::Outcome::ALREADY_CANCELLED:
                    return replyError(response, 409, "the order was cancelled");
                case StoreOrders::Outcome::DONE:
                    break;
            }
            engine::log("sandbox: store order %s %s", id.c_str(), pay ? "paid" : "cancelled");
            writeOrder(response, order);
        };
    };
    http.Post(R"(/store/orders/([0-9a-f]{1,64})/pay)", close(true));
    http.Post(R"(/store/orders/([0-9a-f]{1,64})/cancel)", close(false));
}

}  // namespace sandbox
