#pragma once
// Where the page server may listen.

#include <cstdint>

namespace quill::viewer {

constexpr std::int32_t FirstServerPort = 5055;
constexpr std::int32_t LastTcpPort = 65535;

// Ports the browser engine refuses to load pages from.
bool IsRefusedByBrowser(std::int32_t port);

}  // namespace quill::viewer
