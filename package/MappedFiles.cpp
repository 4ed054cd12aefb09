/*
 * Releases mapped files: each record unmaps its view and closes its file when the collection
 * deletes or clears it.
 */
#include "package/MappedFiles.h"

#include <sys/mman.h>
#include <unistd.h>

namespace quill {

TMappingCollection MappingCollection;

TMapping_rec::~TMapping_rec() {
    if (MapView != nullptr) ::munmap(const_cast<void*>(MapView), MapSize);
    if (FileHandle >= 0) ::close(FileHandle);
}

void TMappingCollection::DeleteMapping(int index) {
    if (index < 0 || index >= Count()) return;
    records_.erase(records_.begin() + index);
}

void TMappingCollection::Clear() {
    // Resetting first releases the records in order, first to last.
    for (auto& record : records_) record.reset();
    records_.clear();
}

}  // namespace quill
