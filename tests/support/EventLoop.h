#pragma once
// Waiting on the event loop for what it has already been handed, in place of a fixed pause
// before checking that something did not happen.

namespace quill::test {

// Runs the event loop until two passes have begun after the call, so that every event posted
// and every descriptor that became ready before the call has been delivered; false when that
// takes longer than limitMs.
bool DeliverPendingEvents(int limitMs = 5000);

}  // namespace quill::test
