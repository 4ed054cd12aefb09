// A project file of any bytes: the load refuses it with ProjectFileError and leaves the state
// as it was, or applies it; an applied project saves to a text that loads back the same.
#include "builder/core/ProjectFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const quill::TBuilderState before;
    quill::TBuilderState state;
    try {
        quill::ReadProject(text, state);
    } catch (const quill::ProjectFileError&) {
        if (!(state == before)) std::abort();
        return 0;
    }
    quill::TBuilderState again;
    quill::ReadProject(quill::ProjectText(state), again);
    if (!(again == state)) std::abort();
    return 0;
}
