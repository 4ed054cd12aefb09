#pragma once
// HTTP Basic login against the users lines ("name=password") of an ebook.

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quill::viewer {

struct TCredentials {
    std::string UserName;
    std::string Password;
};

// The credentials of an Authorization header value "Basic <base64>" (scheme in any letter
// case): the decoded text before the first ":" and the rest, each with leading and trailing
// NUL characters removed. Another scheme or damaged base64 gives none.
std::optional<TCredentials> ParseBasicCredentials(std::string_view authorization);

// Checks credentials against the users lines. A password value may be a verifier
// (package/PasswordVerifier.h); others compare as plain text, in constant time either way.
// Credentials that passed once are remembered (as a digest), so a page with many pictures
// does not derive the key for each request.
class TLoginCheck {
public:
    bool Accepts(const std::vector<std::string>& users, const TCredentials& credentials);

private:
    std::mutex lock_;
    std::set<std::string> accepted_;
};

}  // namespace quill::viewer
