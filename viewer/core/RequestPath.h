#pragma once
// The page server's reading of a request target and its choice of content type.

#include <string>
#include <string_view>

namespace quill::viewer {

// The path of a raw request target: the query after "?" is cut off, "%XX" becomes that byte,
// "+" stays "+". A "%00" escape is dropped whole; a "%" not followed by two hexadecimal digits
// is dropped alone and the characters after it are kept.
std::string DecodeRequestPath(std::string_view target);

// The entry key of an archive name: "/" + the name with every "\" written as "/", ASCII letters
// upper-cased. A request path matches an entry when UpperCaseAscii(path) equals its key.
std::string EntryKey(std::string_view entryName);

// The Content-Type of an answer for a path, by its extension; unknown ones are "text/html".
std::string_view ContentTypeOf(std::string_view path);

}  // namespace quill::viewer
