/*
 * Wraps the OpenSSL calls behind the sandbox's tokens and passwords. Binary results leave as
 * lower-case hex, so they can be stored and compared as plain text.
 */
#include "sandbox/Secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>
#include <vector>

namespace sandbox {
namespace {

// The high half of a byte comes first: 0x3f gives "3f". The text is twice as long as the data.
std::string hex(const unsigned char* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

}  // namespace

std::string randomHex(size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1)
        throw std::runtime_error("no random source for tokens");
    return hex(buffer.data(), buffer.size());
}

std::string sha256Hex(const std::string& text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return hex(digest, sizeof(digest));
}

// The same password and salt give the same 64 characters, so a check repeats the call with the
// stored salt. Changing the 20000 rounds or the key size makes stored hashes stop matching.
std::string passwordHash(const std::string& password, const std::string& salt) {
    unsigned char key[32];
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), 20000,
                          EVP_sha256(), sizeof(key), key) != 1)
        throw std::runtime_error("password hashing failed");
    return hex(key, sizeof(key));
}

// CRYPTO_memcmp reads a.size() bytes from both texts, so the lengths must be compared first.
bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace sandbox
