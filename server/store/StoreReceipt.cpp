/*
 * Signs and checks the text form of a store receipt. Signing joins the fields with dots and
 * appends an HMAC of that text. Checking splits the text, tests the form of each part, rebuilds
 * the signed text from the parsed values and only then compares signatures, so both directions
 * share one builder and the caller's output is written last.
 */
#include "server/store/StoreReceipt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace store {
namespace {

constexpr size_t MAX_RECEIPT = 512;

std::string hmacHex(const std::string& key, const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), digest, &size);
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 15];
    }
    return out;
}

// An empty text is refused too, so a receipt with an empty field, as in "ab..pack", counts as
// malformed.
bool allOf(const std::string& text, const char* allowed) {
    if (text.empty())
        return false;
    for (char c : text) {
        bool ok = false;
        for (const char* a = allowed; *a; ++a)
            ok = ok || c == *a;
        if (!ok)
            return false;
    }
    return true;
}

// Takes digits only, so no sign or space passes. Eighteen digits at most keep the value below
// 10^18, which fits in int64_t.
bool readNumber(const std::string& text, int64_t& out) {
    if (!allOf(text, "0123456789") || text.size() > 18)
        return false;
    errno = 0;
    out = std::strtoll(text.c_str(), nullptr, 10);
    return errno == 0;
}

std::string body(const Receipt& r) {
    return r.order + "." + std::to_string(r.player) + "." + r.pack + "." + std::to_string(r.coins) + "." +
           std::to_string(r.issued);
}

}  // namespace

std::string signReceipt(const Receipt& receipt, const std::string& key) {
    std::string text = body(receipt);
    return text + "." + hmacHex(key, text);
}

ReceiptCheck verifyReceipt(const std::string& text, const std::string& key, Receipt& out) {
    if (text.size() > MAX_RECEIPT)
        return ReceiptCheck::MALFORMED;
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    if (parts.size() != 6)
        return ReceiptCheck::MALFORMED;
    Receipt r;
    r.order = parts[0];
    r.pack = parts[2];
    if (!allOf(r.order, "0123456789abcdef") || !allOf(r.pack, "abcdefghijklmnopqrstuvwxyz0123456789_") ||
        !readNumber(parts[1], r.player) || !readNumber(parts[3], r.coins) || !readNumber(parts[4], r.issued) ||
        parts[5].size() != 64)
        return ReceiptCheck::MALFORMED;
    // The text must be exactly the one that was signed ("007" for "7" would be another receipt).
    if (body(r) != text.substr(0, text.size() - 65))
        return ReceiptCheck::MALFORMED;
    // The HMAC runs over the rebuilt text, already known to equal the received one. The earlier
    // test for 64 characters keeps the comparison inside parts[5]; upper-case hex does not match.
    std::string expected = hmacHex(key, body(r));
    if (CRYPTO_memcmp(expected.data(), parts[5].data(), expected.size()) != 0)
        return ReceiptCheck::BAD_SIGNATURE;
    out = r;
    return ReceiptCheck::OK;
}

// Without a dot the whole text is taken as the order, so "ab12" gives "ab12", while "xyz.1" or
// more than 64 digits gives an empty string.
std::string receiptOrder(const std::string& text) {
    size_t dot = text.find('.');
    std::string order = text.substr(0, dot);
    return allOf(order, "0123456789abcdef") && order.size() <= 64 ? order : std::string();
}

}  // namespace store
