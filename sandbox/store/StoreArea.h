// The sandbox's store: coin packs for sale and purchases that end in a receipt signed for the
// game server.
//
//   GET  /store/packs                    the packs: id, coins, price (cents) and currency
//   POST /store/orders?pack=&player=     opens an order of a pack for a game server player id
//   GET  /store/orders/ID                an order's state ("open", "paid", "cancelled")
//   POST /store/orders/ID/pay            takes the money; answers the signed receipt (paying a
//                                        paid order again answers the same receipt)
//   POST /store/orders/ID/cancel         the player backed out before paying; nothing is charged
//
// The receipt key is a setting (--store-key) and is never logged.
#pragma once

#include <memory>

#include "sandbox/SandboxConfig.h"
#include "sandbox/ServiceArea.h"

namespace sandbox {

class StoreOrders;

class StoreArea : public ServiceArea {
public:
    explicit StoreArea(const SandboxConfig& config);
    ~StoreArea() override;
    const char* name() const override { return "store"; }
    void prepare(SandboxDatabase& database, const std::string& dataDir) override;
    void addRoutes(httplib::Server& http) override;

private:
    std::string receiptKey_;
    std::unique_ptr<StoreOrders> orders_;
};

}  // namespace sandbox
