#pragma once
// Password verifiers: distributed files carry "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>"
// instead of a clear password.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quill {

constexpr int DefaultVerifierIterations = 100000;

// A verifier with a random 16-byte salt.
std::string MakePasswordVerifier(std::string_view password, int iterations = DefaultVerifierIterations);

bool IsPasswordVerifier(std::string_view stored);

// The iteration count of a verifier; nothing for any other value.
std::optional<int> VerifierIterations(std::string_view stored);

// A well-formed verifier with a zero salt and a zero hash: checking a password against it costs
// what a real verifier of the same iterations costs, and no password matches it in practice.
std::string DecoyPasswordVerifier(int iterations);

// Checks a typed password against a stored value in constant time. A stored value without the
// verifier prefix is compared as plain text; a malformed verifier accepts nothing.
bool CheckPassword(std::string_view stored, std::string_view typed);

// Constant-time comparison of two byte strings.
bool SameBytes(std::string_view a, std::string_view b);

// count bytes from the system's random source; what they are for names them in the error
// raised when there are none.
std::string RandomBytes(std::size_t count, std::string_view purpose);

}  // namespace quill
