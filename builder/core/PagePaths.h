#pragma once
// Page names as the page list and the archive hold them: relative to the root folder, "\"
// between folders. Only the file system sees "/". Pages are read through PageFolder, which
// never reads a file outside the root folder.

#include "package/Streams.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quill::builder {

// root + "/" + name, with every "\" of the name turned into "/".
std::string PageFilePath(std::string_view root, std::string_view pageName);

// A relative name that stays inside the root: not empty, not absolute, no ".." part
// (parts split at "\" and "/"), no NUL byte.
bool IsSafePageName(std::string_view name);

// Why a page cannot be read.
enum class PageFault {
    Missing,     // no such file
    Outside,     // the file opened lies outside the root folder (a link leads out)
    NotAFile,    // a folder, a pipe, a device ...
    Unreadable,  // the system refused to open it
};

// A page that cannot be read; the message names the page.
class PageFileError : public std::runtime_error {
public:
    PageFileError(PageFault fault, const std::string& message) : std::runtime_error(message), fault_(fault) {}
    PageFault Fault() const { return fault_; }

private:
    PageFault fault_;
};

// The root folder the pages are read from. Each page is opened first and its descriptor's real
// path checked afterwards, so a link inside the folder works, while a link that leads out is
// refused however the folder changes meanwhile: the bytes read are those of the file checked.
class PageFolder {
public:
    explicit PageFolder(std::string root);

    // Opens the page for reading; raises PageFileError otherwise.
    std::unique_ptr<FileStream> Open(std::string_view pageName) const;
    // The page's whole content, read from the descriptor that Open checked.
    std::string Read(std::string_view pageName) const;

private:
    std::string root_;
    std::string realRoot_;  // empty when the folder does not exist
};

}  // namespace quill::builder
