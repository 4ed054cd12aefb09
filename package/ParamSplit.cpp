/*
 * Cuts a line at its first separator; any later separator stays in the value.
 */
#include "package/ParamSplit.h"

namespace quill {

TParamRec SplitParam(std::string_view line) {
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return {"", std::string(line)};
    return {std::string(line.substr(0, eq)), std::string(line.substr(eq + 1))};
}

TParamRec SplitArrowParam(std::string_view line) {
    std::size_t arrow = line.find("->");
    // An empty line yields an empty value, since substr(1) would throw on it.
    if (arrow == std::string_view::npos) return {"", std::string(line.substr(line.empty() ? 0 : 1))};
    return {std::string(line.substr(0, arrow)), std::string(line.substr(arrow + 2))};
}

}  // namespace quill
