#pragma once
// Page names as the page list and the archive hold them: relative to the root folder, "\"
// between folders. Only the file system sees "/".

#include <string>
#include <string_view>

namespace quill {

// root + "/" + name, with every "\" of the name turned into "/".
std::string PageFilePath(std::string_view root, std::string_view pageName);

// A relative name that stays inside the root: not empty, not absolute, no ".." part
// (parts split at "\" and "/"), no NUL byte.
bool IsSafePageName(std::string_view name);

}  // namespace quill
