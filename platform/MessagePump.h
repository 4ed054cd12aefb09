#pragma once
// Lets pending window messages run inside a long operation.

namespace quill {

void ProcessMessages();

}  // namespace quill
