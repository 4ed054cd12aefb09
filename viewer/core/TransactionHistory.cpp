/*
 * Keeps a list of transactions under one mutex, where commitIndex_ marks how far the strictly
 * ordered commits have got: records after it are pending.
 */
#include "viewer/core/TransactionHistory.h"

#include <stdexcept>

namespace quill::viewer {

void TTransaction_history::AddTransaction(std::string name) {
    std::lock_guard guard(lock_);
    items_.push_back({std::move(name), false});
}

void TTransaction_history::CommitNext() {
    std::lock_guard guard(lock_);
    // With an empty list size()-1 is -1 and nothing happens; with three records the index goes -1,
    // 0, 1, 2 and then stays.
    if (commitIndex_ < static_cast<std::int32_t>(items_.size()) - 1) {
        ++commitIndex_;
        items_[static_cast<std::size_t>(commitIndex_)].Committed = true;
    }
}

bool TTransaction_history::HasPending() const {
    std::lock_guard guard(lock_);
    return !items_.empty() && commitIndex_ < static_cast<std::int32_t>(items_.size()) - 1;
}

std::int32_t TTransaction_history::CommitIndex() const {
    std::lock_guard guard(lock_);
    return commitIndex_;
}

std::int32_t TTransaction_history::Count() const {
    std::lock_guard guard(lock_);
    return static_cast<std::int32_t>(items_.size());
}

TEbook_transaction TTransaction_history::Item(std::int32_t index) const {
    std::lock_guard guard(lock_);
    if (index < 0 || index >= static_cast<std::int32_t>(items_.size()))
        throw std::out_of_range("No transaction " + std::to_string(index) + " in the list.");
    // Copied under the lock, so the caller keeps it after the list changes.
    return items_[static_cast<std::size_t>(index)];
}

}  // namespace quill::viewer
