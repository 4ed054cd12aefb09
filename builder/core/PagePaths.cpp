#include "builder/core/PagePaths.h"

#include <algorithm>

namespace quill {

std::string PageFilePath(std::string_view root, std::string_view pageName) {
    std::string path(root);
    path += '/';
    path += pageName;
    std::replace(path.begin() + static_cast<std::ptrdiff_t>(root.size()), path.end(), '\\', '/');
    return path;
}

bool IsSafePageName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    if (name.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace quill
