// An archive of any bytes: the checked open refuses it or every entry extracts or raises.
#include "package/ResInvoker.h"
#include "package/ResSetup.h"
#include "package/ZStreams.h"

#include <cstdint>
#include <cstdlib>

// Low enough for small inputs to reach.
constexpr std::uint64_t SettingsLimit = 4096;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        auto invoker = quill::TRes_invoker::OpenChecked(data, size);
        for (std::int32_t i = 0; i < invoker.EntryCount(); ++i) {
            (void)quill::EntryName(invoker.GetEntry(i));
            quill::MemoryStream out;
            try {
                invoker.ExtractEntry(i, out);
            } catch (const quill::ZlibError&) {
            }
        }
        quill::MemoryStream text = invoker.ExtractSettingsText(SettingsLimit);
        if (text.Size() > SettingsLimit) std::abort();
        quill::TResSetup setup;
        quill::TResSetupObject(text).ReadSetup(setup);
    } catch (const quill::ArchiveError&) {
    } catch (const quill::ZlibError&) {
    } catch (const quill::SettingsTooLargeError&) {
    }
    return 0;
}
