#pragma once
// One request to the page server and its answer, free of any HTTP library.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quill::viewer {

struct PageRequest {
    std::string Path;                          // decoded (see DecodeRequestPath), without the query
    std::string Host;                          // the Host header; empty when none was sent
    std::optional<std::string> Authorization;  // the Authorization header, when one was sent
    bool AcceptsDeflate = false;               // Accept-Encoding names deflate (and does not refuse it)
};

// A body that the server reads piece by piece while it sends it.
class BodySource {
public:
    virtual ~BodySource() = default;
    // Fills up to capacity bytes of buffer; 0 once the body has ended. Does not throw: a body
    // that fails part-way ends with a text of its own.
    virtual std::size_t Read(char* buffer, std::size_t capacity) = 0;
    // The whole length when it is known before reading.
    virtual std::optional<std::uint64_t> Length() const { return std::nullopt; }
};

struct PageResponse {
    int Status = 200;
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;
    // When set, the body comes from here (piece by piece) and Body is not sent.
    std::unique_ptr<BodySource> Stream;

    // The first header of that name (letter case ignored); empty when there is none.
    std::string Header(std::string_view name) const;
    void SetHeader(std::string name, std::string value);
    // Reads Stream to its end into Body (tests and the fuzz targets look at whole bodies).
    void ReadStreamIntoBody();
};

}  // namespace quill::viewer
