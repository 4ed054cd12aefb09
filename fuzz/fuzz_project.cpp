// A project file of any bytes: the load refuses it with ProjectFileError and leaves the state
// as it was, or applies it; an applied project saves to a text that loads back the same.
#include "builder/core/ProjectFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const quill::builder::BuilderState before;
    quill::builder::BuilderState state;
    try {
        quill::builder::ReadProject(text, state);
    } catch (const quill::builder::ProjectFileError&) {
        if (!(state == before)) std::abort();
        return 0;
    }
    quill::builder::BuilderState again;
    quill::builder::ReadProject(quill::builder::ProjectText(state), again);
    if (!(again == state)) std::abort();
    return 0;
}
