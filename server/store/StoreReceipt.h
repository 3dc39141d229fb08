// A store receipt: the proof that a player paid for a coin pack. The store signs it with a key it
// shares with the game server (HMAC-SHA256); the server checks the signature before it grants.
//
// Text form, one field of the game protocol (no control bytes):
//   ORDER.PLAYER.PACK.COINS.ISSUED.SIGNATURE
// ORDER is the store's order id (hex), PLAYER the game server's player id the purchase was made
// for, PACK the pack id ([a-z0-9_]), COINS the coins it grants, ISSUED Unix seconds, SIGNATURE the
// lower-case hex HMAC of everything before the last dot.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace store {

// The key both the sandbox's store and the game server use unless a setting names another.
inline constexpr char DEFAULT_RECEIPT_KEY[] = "quorvanta-sandbox-store-key";

struct Receipt {
    std::string order;
    int64_t player = 0;
    std::string pack;
    int64_t coins = 0;
    int64_t issued = 0;
};

// The signed text of a receipt.
std::string signReceipt(const Receipt& receipt, const std::string& key);

enum class ReceiptCheck { OK, MALFORMED, BAD_SIGNATURE };

// Reads and checks a receipt's text; `out` is filled only when the result is OK.
ReceiptCheck verifyReceipt(const std::string& text, const std::string& key, Receipt& out);

// The order id of a receipt's text without checking it (for log lines and the client's queue);
// empty when the text has no such part.
std::string receiptOrder(const std::string& text);

}  // namespace store
