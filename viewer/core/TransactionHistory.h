#pragma once
// The navigations and print jobs of the viewer windows that have begun and not yet ended.
// Transactions are committed strictly in the order they were added, whatever their names.
// Every operation is one indivisible step: the window thread and the page server's
// connection threads call the list at the same time.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace quill::viewer {

struct TEbook_transaction {
    std::string Url;  // the URL being loaded (UTF-8), or a job name such as "print::webpage"
    bool Committed = false;
};

class TTransaction_history {
public:
    TTransaction_history() = default;
    TTransaction_history(const TTransaction_history&) = delete;
    TTransaction_history& operator=(const TTransaction_history&) = delete;

    void AddTransaction(std::string name);
    // Commits the oldest pending transaction; does nothing when none is pending.
    void CommitNext();
    bool HasPending() const;

    // Index of the last committed record; -1 when none is.
    std::int32_t CommitIndex() const;
    std::int32_t Count() const;
    // A copy of record index (0 <= index < Count()).
    TEbook_transaction Item(std::int32_t index) const;

private:
    mutable std::mutex lock_;
    std::vector<TEbook_transaction> items_;
    std::int32_t commitIndex_ = -1;
};

}  // namespace quill::viewer
