// Stands in for the viewer library: reports what the stub handed over.
#include "package/ArchiveFormat.h"
#include "package/ResInvoker.h"
#include "viewer/ShowEbookApi.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

// Exported by name for the stub to call; it opens the archive it is given, throws when
// FAKE_VIEWER_THROW is set, and otherwise prints the entry count, last entry name and window for
// the tests to compare.
extern "C" __attribute__((visibility("default"))) void ShowEbook(const void* archive, std::uintptr_t window) {
    quill::TRes_invoker invoker(archive);
    if (std::getenv("FAKE_VIEWER_THROW") != nullptr) throw std::runtime_error("the server cannot start");
    std::printf("entries=%d last=%s window=%lu\n", invoker.EntryCount(),
                quill::EntryName(invoker.GetEntry(invoker.EntryCount() - 1)).c_str(),
                static_cast<unsigned long>(window));
}
