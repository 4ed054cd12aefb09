#pragma once
// Input that waited while the window ran a long command (a click on a greyed button, a key)
// must not start another command once the window is enabled again.

namespace quill::builder {

// Runs the pending window-system and posted events with every mouse, key, wheel, touch and
// shortcut event among them dropped. Call while the window is still disabled, just before
// enabling it again.
void DiscardQueuedInput();

}  // namespace quill::builder
