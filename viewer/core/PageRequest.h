#pragma once
// One request to the page server and its answer, free of any HTTP library.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quill {

struct TPageRequest {
    std::string Path;                          // decoded (see DecodeRequestPath), without the query
    std::string Host;                          // the Host header; empty when none was sent
    std::optional<std::string> Authorization;  // the Authorization header, when one was sent
};

struct TPageResponse {
    int Status = 200;
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;

    // The first header of that name (letter case ignored); empty when there is none.
    std::string Header(std::string_view name) const;
    void SetHeader(std::string name, std::string value);
};

}  // namespace quill
