/*
 * Decodes request targets to paths and forms archive entry keys in the upper-case form that
 * request paths are matched against. It also maps a path's extension to a Content-Type through a
 * fixed table.
 */
#include "viewer/core/RequestPath.h"

#include "package/AnsiText.h"
#include "package/ArchiveFormat.h"

#include <array>
#include <utility>

namespace quill::viewer {

namespace {

// Names are upper-case with the dot and are compared without regard to letter case.
constexpr std::array<std::pair<std::string_view, std::string_view>, 27> ContentTypes = {{
    {".HTM", "text/html"},
    {".HTML", "text/html"},
    {".CSS", "text/css"},
    {".JS", "text/javascript"},
    {".MJS", "text/javascript"},
    {".JSON", "application/json"},
    {".XML", "text/xml"},
    {".TXT", "text/plain"},
    {".PNG", "image/png"},
    {".JPG", "image/jpeg"},
    {".JPEG", "image/jpeg"},
    {".GIF", "image/gif"},
    {".BMP", "image/bmp"},
    {".SVG", "image/svg+xml"},
    {".ICO", "image/x-icon"},
    {".WEBP", "image/webp"},
    {".WOFF", "font/woff"},
    {".WOFF2", "font/woff2"},
    {".TTF", "font/ttf"},
    {".OTF", "font/otf"},
    {".PDF", "application/pdf"},
    {".ZIP", "application/zip"},
    {".MP3", "audio/mpeg"},
    {".WAV", "audio/wav"},
    {".MP4", "video/mp4"},
    {".WEBM", "video/webm"},
    {".SWF", "application/x-shockwave-flash"},
}};

}  // namespace

std::string DecodeRequestPath(std::string_view target) {
    // The query is cut before decoding, so an escaped "%3F" stays in the path as "?".
    target = target.substr(0, target.find('?'));
    std::string path;
    path.reserve(target.size());
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (target[i] != '%') {
            path += target[i];
            continue;
        }
        // Each digit is read only when it lies within the target, so "%4" at the end keeps its
        // "4", while "%41" gives "A".
        const int high = i + 1 < target.size() ? HexDigitValue(target[i + 1]) : -1;
        const int low = i + 2 < target.size() ? HexDigitValue(target[i + 2]) : -1;
        if (high < 0 || low < 0) continue;  // a malformed escape: the "%" goes
        const char byte = static_cast<char>(high * 16 + low);
        // "%00" still skips its two digits below, so it vanishes whole.
        if (byte != '\0') path += byte;
        i += 2;
    }
    return path;
}

std::string EntryKey(std::string_view entryName) {
    std::string key = "/";
    key += entryName;
    // "a\b.htm" becomes "/A/B.HTM".
    for (char& c : key) c = c == '\\' ? '/' : UpperAscii(c);
    return key;
}

std::string_view ContentTypeOf(std::string_view path) {
    const std::string_view extension = ExtensionOf(path);
    for (const auto& [known, type] : ContentTypes)
        if (SameTextAscii(extension, known)) return type;
    return "text/html";
}

}  // namespace quill::viewer
