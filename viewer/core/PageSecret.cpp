/*
 * Makes the page secret and checks that a secret can go out as a header value.
 */
#include "viewer/core/PageSecret.h"

#include "package/PasswordVerifier.h"
#include "package/ValueCodec.h"

#include <algorithm>

namespace quill::viewer {

std::string RandomPageSecret() { return EncodeHex(RandomBytes(32, "the page server's secret")); }

bool IsUsablePageSecret(std::string_view secret) {
    // Spaces, control characters and non-ASCII bytes fail.
    return !secret.empty() && std::all_of(secret.begin(), secret.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

}  // namespace quill::viewer
