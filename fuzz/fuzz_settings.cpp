// Settings text of any bytes: reading never fails, and the written form of what was read reads
// back the same.
#include "package/IniText.h"
#include "package/ResSetup.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    quill::MemoryStream stream{std::string(text)};
    quill::TResSetupObject reader(stream);
    quill::TResSetup setup;
    reader.ReadSetup(setup);
    quill::TResBranderSetup brander;
    reader.ReadBranderSetup(brander);

    const quill::MemIniFile& ini = reader.Ini();
    quill::MemIniFile again = quill::MemIniFile::Parse(ini.ToText());
    if (again.Sections().size() != ini.Sections().size()) std::abort();
    for (std::size_t i = 0; i < ini.Sections().size(); ++i)
        if (again.Sections()[i].Lines != ini.Sections()[i].Lines) std::abort();
    return 0;
}
