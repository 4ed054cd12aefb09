#pragma once
// The head's steps from an ebook's archive to the loaded viewer library: entry 1 inflated with a
// bound into an anonymous in-memory file, the image checked as the loader would trust it, and
// loaded from there. Nothing is written to disk.

#include "package/ResInvoker.h"
#include "package/Streams.h"

#include <memory>
#include <stdexcept>

namespace quill::stub {

// A failure the head reports with its message and exit code 1.
class StubError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Entry 1, which must be named "folioview.dll", inflated into an anonymous file of at most
// MaxInflatedEntrySize bytes.
std::unique_ptr<FileStream> ExtractViewerLibrary(const TRes_invoker& invoker);

// Checks the image in fd as a shared library and loads it; returns the loader's handle.
void* LoadViewerLibrary(int fd);

}  // namespace quill::stub
