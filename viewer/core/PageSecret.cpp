#include "viewer/core/PageSecret.h"

#include "package/ValueCodec.h"

#include <algorithm>
#include <openssl/rand.h>
#include <stdexcept>

namespace quill::viewer {

std::string RandomPageSecret() {
    std::string bytes(32, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size())) != 1)
        throw std::runtime_error("No random bytes for the page server's secret.");
    return EncodeHex(bytes);
}

bool IsUsablePageSecret(std::string_view secret) {
    return !secret.empty() && std::all_of(secret.begin(), secret.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

}  // namespace quill::viewer
