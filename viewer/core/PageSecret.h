#pragma once
// The secret by which the viewer's own browser engine proves itself to the page server: the
// engine sends it in PageSecretHeader with every request to the server's address and port.

#include <string>
#include <string_view>

namespace quill::viewer {

// 32 bytes from the system's cryptographic random source, as 64 hex digits. Throws when the
// source gives none.
std::string RandomPageSecret();

// A secret the engine can send as a header value: one or more visible ASCII characters.
bool IsUsablePageSecret(std::string_view secret);

}  // namespace quill::viewer
