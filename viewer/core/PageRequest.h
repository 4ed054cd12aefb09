#pragma once
// One request to the page server and its answer, free of any HTTP library.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quill::viewer {

// The header by which the viewer's own browser engine proves itself to the page server.
inline constexpr std::string_view PageSecretHeader = "X-Quill-Secret";

struct PageRequest {
    std::string Path;                          // decoded (see DecodeRequestPath), without the query
    std::string Host;                          // the Host header; empty when none was sent
    std::optional<std::string> Authorization;  // the Authorization header, when one was sent
    bool AcceptsDeflate = false;               // Accept-Encoding names deflate (and does not refuse it)
    std::optional<std::string> Secret;         // the PageSecretHeader header, when one was sent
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
    // When set, the answer still has to be worked out by slow work (a key derivation, a check of
    // a whole stream): the server runs it off its I/O threads and sends what it returns instead.
    // The server does not wait for it when it stops; it then requests stop through the token and
    // drops the result. So the work owns (or shares) everything it touches, or polls the token
    // between bounded pieces and touches nothing borrowed once stop is requested.
    std::function<PageResponse(std::stop_token)> Deferred;
    // The Deferred work derives a login key: it waits and runs apart from other deferred work,
    // so that requests whose login is already known never wait behind it.
    bool DerivesKey = false;

    // The first header of that name (letter case ignored); empty when there is none.
    std::string Header(std::string_view name) const;
    void SetHeader(std::string name, std::string value);
    // Reads Stream to its end into Body (tests and the fuzz targets look at whole bodies).
    void ReadStreamIntoBody();
};

}  // namespace quill::viewer
