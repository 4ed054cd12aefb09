/*
 * Checks that OrderedWork's Next hands back job results in the order the jobs were added, whatever
 * order they finish in. It also checks that a job's exception is raised by the Next for that job
 * without stopping later ones. Gate lets a test hold one job back while the others finish.
 */
#include "package/OrderedWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace quill {
namespace {

// A flag that jobs wait on until the test raises it.
class Gate {
public:
    void Open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        // The predicate makes a Wait after Open return at once and absorbs spurious wakeups.
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

TEST(OrderedWork, ResultsComeInTheOrderGivenWhateverOrderTheyAreDoneIn) {
    constexpr int count = 200;
    OrderedWork<int> work(4);
    Gate first;
    Gate othersDone;
    std::atomic<int> done{0};
    work.Add([&] {
        first.Wait();
        return 0;
    });
    for (int i = 1; i < count; ++i)
        work.Add([&, i] {
            if (++done == count - 1) othersDone.Open();
            return i;
        });
    // Returns once the other 199 jobs have finished, while job 0 is still blocked on first.
    othersDone.Wait();
    // Every later job is done, the first is not: nothing is handed back before it.
    EXPECT_EQ(work.Next(OrderedWork<int>::Clock::now()), std::nullopt);
    // Pending still counts all 200 jobs, finished ones included, since none has been handed back.
    EXPECT_EQ(work.Pending(), static_cast<std::size_t>(count));
    first.Open();
    for (int i = 0; i < count; ++i) EXPECT_EQ(work.Next(), i);
    EXPECT_EQ(work.Next(), std::nullopt);  // nothing pending
}

TEST(OrderedWork, AJobsErrorIsRaisedInItsTurn) {
    OrderedWork<int> work(3);
    for (int i = 0; i < 8; ++i)
        work.Add([i] {
            if (i == 5) throw std::runtime_error("job 5 failed");
            return i;
        });
    for (int i = 0; i < 5; ++i) EXPECT_EQ(work.Next(), i);
    // The sixth call gets job 5's exception; the next call goes on with job 6.
    EXPECT_THROW(work.Next(), std::runtime_error);
    EXPECT_EQ(work.Next(), 6);
}

}  // namespace
}  // namespace quill
