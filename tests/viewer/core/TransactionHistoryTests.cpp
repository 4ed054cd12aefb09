/*
 * Tests the transaction history's commit rule. Records added with AddTransaction commit one at a
 * time, in the order they were added, through CommitNext, and CommitIndex never moves past the
 * newest record. A second test runs adding and committing on two threads at once. It checks that
 * the committed records always form an unbroken run from the start of the list.
 */
#include "viewer/core/TransactionHistory.h"

#include <gtest/gtest.h>
#include <thread>

namespace quill::viewer {
namespace {

TEST(TransactionHistory, CommitsInOrderAndNeverPastTheNewest) {
    TTransaction_history history;
    EXPECT_FALSE(history.HasPending());
    history.CommitNext();
    // On an empty history CommitNext changes nothing, and CommitIndex stays at -1, the value
    // meaning no record is committed.
    EXPECT_EQ(history.CommitIndex(), -1);

    history.AddTransaction("http://127.0.0.1:5055/a.htm");
    history.AddTransaction("http://127.0.0.1:5055/b.htm");
    history.CommitNext();
    EXPECT_TRUE(history.HasPending());
    // Commits are not matched to names: the first one commits A.
    EXPECT_TRUE(history.Item(0).Committed);
    EXPECT_FALSE(history.Item(1).Committed);
    history.CommitNext();
    EXPECT_FALSE(history.HasPending());
    history.CommitNext();
    // With both records already committed, a further CommitNext leaves the index at 1, the last
    // record.
    EXPECT_EQ(history.CommitIndex(), 1);

    history.AddTransaction("print::webpage");
    EXPECT_TRUE(history.HasPending());
    history.CommitNext();
    EXPECT_EQ(history.CommitIndex(), 2);
    EXPECT_EQ(history.Item(2).Url, "print::webpage");
    EXPECT_TRUE(history.Item(2).Committed);
}

TEST(TransactionHistory, TwoThreadsNeitherLoseNorDoubleCommit) {
    TTransaction_history history;
    constexpr int Rounds = 20000;
    std::thread adder([&] {
        for (int i = 0; i < Rounds; ++i) history.AddTransaction("page" + std::to_string(i));
    });
    std::thread committer([&] {
        for (int i = 0; i < Rounds; ++i) {
            history.CommitNext();
            (void)history.HasPending();
        }
    });
    adder.join();
    committer.join();
    ASSERT_EQ(history.Count(), Rounds);
    // CommitIndex is the position of the newest committed record, so adding one gives how many
    // commits landed while the adder was running.
    const int committed = history.CommitIndex() + 1;
    // Exactly the first `committed` records may be marked, so a lost or doubled commit would show
    // as a gap or an extra mark.
    for (int i = 0; i < Rounds; ++i) EXPECT_EQ(history.Item(i).Committed, i < committed) << i;
    // Every commit that found a pending record moved the index by exactly one.
    for (int i = committed; i < Rounds; ++i) history.CommitNext();
    EXPECT_FALSE(history.HasPending());
    EXPECT_EQ(history.CommitIndex(), Rounds - 1);
}

}  // namespace
}  // namespace quill::viewer
