#include "viewer/core/PortSearch.h"

#include <algorithm>
#include <array>

namespace quill::viewer {

namespace {

// The engine's restricted ports from 5055 upward (6679 is refused by newer engines).
constexpr std::array<std::int32_t, 12> RefusedPorts = {5060, 5061, 6000, 6566, 6665, 6666, 6667,
                                                       6668, 6669, 6679, 6697, 10080};

}  // namespace

bool IsRefusedByBrowser(std::int32_t port) {
    return std::find(RefusedPorts.begin(), RefusedPorts.end(), port) != RefusedPorts.end();
}

}  // namespace quill::viewer
