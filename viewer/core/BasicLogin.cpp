/*
 * Parses HTTP Basic credentials and checks them against an ebook's users lines.
 * ParseBasicCredentials decodes the header with a local base64 decoder. LoginCheck::Accepts runs
 * the injected password check over the lines whose name matches. When none of those held a
 * verifier, it also checks the password against a decoy verifier, so at least one verifier check
 * runs on every call that misses the cache. Accepted pairs are kept as SHA-256 digests under the
 * mutex, so Remembers answers later requests without deriving a key.
 */
#include "viewer/core/BasicLogin.h"

#include "package/AnsiText.h"
#include "package/ParamSplit.h"

#include <cstdint>
#include <openssl/evp.h>
#include <stdexcept>

namespace quill::viewer {

namespace {

// Maps a standard base64 digit to 0 to 63; any other character gives -1, which makes the whole
// decode fail.
int Base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Standard base64 with optional padding; nullopt on any other character or a dangling digit.
std::optional<std::string> DecodeBase64(std::string_view text) {
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    // Once padding is stripped, one leftover digit holds 6 bits, less than a byte, so it is
    // rejected; two or three leftover digits give one or two bytes.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const int digit = Base64Digit(c);
        if (digit < 0) return std::nullopt;
        // Worked example for "QQ": after the first Q, bits=16 and count=6. The second gives
        // bits=1040 and count=12, which emits (1040>>4)&0xFF=65 ('A') and leaves count at 4. Those
        // 4 bits are dropped at the end.
        bits = (bits << 6) | static_cast<std::uint32_t>(digit);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return bytes;
}

// Only NULs at either end are removed; any inside the text stay.
std::string TrimNul(std::string_view text) {
    while (!text.empty() && text.front() == '\0') text.remove_prefix(1);
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    return std::string(text);
}

// A digest of one name and password pair; the length prefix keeps ("ab", "c") and ("a", "bc") apart.
std::string CredentialDigest(const Credentials& credentials) {
    // ("ab","c") hashes "2:abc" while ("a","bc") hashes "1:abc".
    std::string input = std::to_string(credentials.UserName.size()) + ":" + credentials.UserName +
                        credentials.Password;
    std::string digest(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    if (EVP_Digest(input.data(), input.size(), reinterpret_cast<unsigned char*>(digest.data()), &length,
                   EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("The login could not be checked.");
    // Cut down to the length EVP_Digest wrote, 32 bytes for SHA-256.
    digest.resize(length);
    return digest;
}

}  // namespace

std::optional<Credentials> ParseBasicCredentials(std::string_view authorization) {
    authorization = TrimBlanks(authorization);
    constexpr std::string_view Scheme = "Basic";
    // The scheme must be followed by a space or tab and more text, so "Basic" alone or "Basicxyz"
    // gives none.
    if (authorization.size() <= Scheme.size() || !SameTextAscii(authorization.substr(0, Scheme.size()), Scheme) ||
        (authorization[Scheme.size()] != ' ' && authorization[Scheme.size()] != '\t'))
        return std::nullopt;
    std::optional<std::string> decoded = DecodeBase64(TrimBlanks(authorization.substr(Scheme.size())));
    if (!decoded) return std::nullopt;
    const std::size_t colon = decoded->find(':');
    // Without a colon the whole decoded text is the name and the password is empty.
    if (colon == std::string::npos) return Credentials{TrimNul(*decoded), ""};
    // Split at the first colon only, so the password may itself contain colons.
    return Credentials{TrimNul(std::string_view(*decoded).substr(0, colon)),
                        TrimNul(std::string_view(*decoded).substr(colon + 1))};
}

bool LoginCheck::Remembers(const Credentials& credentials) {
    const std::string digest = CredentialDigest(credentials);
    std::lock_guard guard(lock_);
    return accepted_.count(digest) != 0;
}

bool LoginCheck::Accepts(const std::vector<std::string>& users, const Credentials& credentials) {
    // Credentials seen before skip every check, including the decoy.
    if (Remembers(credentials)) return true;
    bool accepted = false;
    bool derived = false;
    std::optional<int> iterations;
    for (const std::string& line : users) {
        TParamRec user = SplitParam(line);
        // The decoy's iteration count comes from the first verifier line met, whatever its name,
        // so its cost matches the stored verifiers.
        if (!iterations) iterations = VerifierIterations(user.Value);
        if (user.Name != credentials.UserName) continue;
        // A matching line whose value is a verifier means this call already performs one
        // derivation in the check below.
        derived = derived || VerifierIterations(user.Value).has_value();
        if (check_(user.Value, credentials.Password)) {
            accepted = true;
            break;
        }
    }
    // The decoy's result is ignored; it only spends the time a real verifier check would take.
    if (!derived) check_(DecoyPasswordVerifier(iterations.value_or(DefaultVerifierIterations)), credentials.Password);
    if (accepted) {
        // The digest is computed outside the lock, which guards only the set.
        const std::string digest = CredentialDigest(credentials);
        std::lock_guard guard(lock_);
        accepted_.insert(digest);
    }
    return accepted;
}

}  // namespace quill::viewer
