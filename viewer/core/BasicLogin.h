#pragma once
// HTTP Basic login against the users lines ("name=password") of an ebook.

#include "package/PasswordVerifier.h"

#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quill::viewer {

struct Credentials {
    std::string UserName;
    std::string Password;
};

// The credentials of an Authorization header value "Basic <base64>" (scheme in any letter
// case): the decoded text before the first ":" and the rest, each with leading and trailing
// NUL characters removed. Another scheme or damaged base64 gives none.
std::optional<Credentials> ParseBasicCredentials(std::string_view authorization);

// Checks a typed password against a stored value (CheckPassword; tests put a counting one in).
using PasswordCheck = std::function<bool(std::string_view stored, std::string_view typed)>;

// Checks credentials against the users lines. A password value may be a verifier
// (package/PasswordVerifier.h); others compare as plain text, in constant time either way.
// Every check derives one key whether the name is known or not (an unknown name, or one with a
// plain password, is checked against a decoy verifier), so the time of an answer tells nothing
// about which names exist. Credentials that passed once are remembered (as a digest), so a page
// with many pictures does not derive the key for each request.
class LoginCheck {
public:
    explicit LoginCheck(PasswordCheck check = CheckPassword) : check_(std::move(check)) {}

    // Derives a key unless the credentials passed before: slow, so not for an I/O thread.
    bool Accepts(const std::vector<std::string>& users, const Credentials& credentials);
    // The credentials passed before (a digest lookup, no key derived).
    bool Remembers(const Credentials& credentials);

private:
    PasswordCheck check_;
    std::mutex lock_;
    std::set<std::string> accepted_;
};

}  // namespace quill::viewer
