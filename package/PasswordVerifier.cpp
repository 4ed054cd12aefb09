/*
 * Builds and checks PBKDF2-HMAC-SHA256 password verifiers with OpenSSL. MakePasswordVerifier draws
 * a fresh salt, derives the hash, and writes the iterations, hex salt and hex hash after the
 * prefix. CheckPassword splits a stored value back into those parts, derives again from the typed
 * password with the stored salt, iterations and hash length, and compares in constant time. Stored
 * values without the prefix are compared as plain text.
 */
#include "package/PasswordVerifier.h"

#include "package/AnsiText.h"
#include "package/ValueCodec.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace quill {

namespace {

constexpr std::string_view Prefix = "pbkdf2-sha256$";
constexpr std::size_t SaltSize = 16;
constexpr std::size_t HashSize = 32;
// Verifiers that ask for more iterations than this are rejected as malformed, which bounds the
// work one stored value can cost.
constexpr int MaxIterations = 10000000;

std::string Derive(std::string_view password, std::string_view salt, int iterations, std::size_t length) {
    std::string out(length, '\0');
    // OpenSSL returns 1 on success; any other result raises rather than returning the zero-filled
    // buffer.
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(length),
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw std::runtime_error("The password key could not be derived.");
    return out;
}

}  // namespace

std::string MakePasswordVerifier(std::string_view password, int iterations) {
    const std::string salt = RandomBytes(SaltSize, "a password salt");
    return std::string(Prefix) + std::to_string(iterations) + "$" + EncodeHex(salt) + "$" +
           EncodeHex(Derive(password, salt, iterations, HashSize));
}

bool IsPasswordVerifier(std::string_view stored) { return stored.substr(0, Prefix.size()) == Prefix; }

bool SameBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

namespace {

struct VerifierParts {
    int Iterations;
    std::string Salt;
    std::string Hash;
};

std::optional<VerifierParts> SplitVerifier(std::string_view stored) {
    if (!IsPasswordVerifier(stored)) return std::nullopt;
    std::string_view rest = stored.substr(Prefix.size());
    std::size_t d1 = rest.find('$');
    // d2 stays npos when the first '$' is missing, so one test covers both separators.
    std::size_t d2 = d1 == std::string_view::npos ? d1 : rest.find('$', d1 + 1);
    if (d2 == std::string_view::npos) return std::nullopt;
    auto iterations = TryStrToInt(rest.substr(0, d1));
    std::string_view saltHex = rest.substr(d1 + 1, d2 - d1 - 1);
    std::string_view hashHex = rest.substr(d2 + 1);
    if (!iterations || *iterations < 1 || *iterations > MaxIterations) return std::nullopt;
    std::string salt = DecodeHex(saltHex), hash = DecodeHex(hashHex);
    // A decoded size that is not exactly half the length of its hex text rejects the verifier, as
    // does an empty hash.
    if (salt.size() * 2 != saltHex.size() || hash.size() * 2 != hashHex.size() || hash.empty()) return std::nullopt;
    return VerifierParts{*iterations, std::move(salt), std::move(hash)};
}

}  // namespace

std::optional<int> VerifierIterations(std::string_view stored) {
    const std::optional<VerifierParts> parts = SplitVerifier(stored);
    if (!parts) return std::nullopt;
    return parts->Iterations;
}

std::string DecoyPasswordVerifier(int iterations) {
    return std::string(Prefix) + std::to_string(iterations) + "$" + std::string(SaltSize * 2, '0') + "$" +
           std::string(HashSize * 2, '0');
}

bool CheckPassword(std::string_view stored, std::string_view typed) {
    // A plain stored value is compared directly; unequal lengths return false without comparing
    // bytes.
    if (!IsPasswordVerifier(stored)) return SameBytes(stored, typed);
    const std::optional<VerifierParts> parts = SplitVerifier(stored);
    if (!parts) return false;
    // The hash length comes from the stored verifier, so the derived key matches it: for example,
    // 64 hex digits give 32 bytes to derive.
    return SameBytes(Derive(typed, parts->Salt, parts->Iterations, parts->Hash.size()), parts->Hash);
}

std::string RandomBytes(std::size_t count, std::string_view purpose) {
    std::string bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size())) != 1)
        throw std::runtime_error("No random bytes for " + std::string(purpose) + ".");
    return bytes;
}

}  // namespace quill
