#pragma once
// Small executable heads made by the tests.

#include <cstdint>
#include <cstring>
#include <string>

namespace quill::test {

constexpr std::uint32_t OldSizeOfCode = 0x11223344;

inline void PutInt32(std::string& bytes, std::size_t at, std::uint32_t value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

inline std::uint32_t GetInt32(const std::string& bytes, std::size_t at) {
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// A minimal 32-bit PE head: DOS header, then the 248 bytes of NT headers at e_lfanew = 64.
inline std::string MakePe32() {
    constexpr std::size_t lfanew = 64;
    std::string file(lfanew + 248, '\0');
    file[0] = 'M';
    file[1] = 'Z';
    PutInt32(file, 60, lfanew);
    std::memcpy(file.data() + lfanew, "PE\0\0", 4);
    PutInt32(file, lfanew + 4, 0x014C);             // i386, no sections
    PutInt32(file, lfanew + 20, 224 | 0x0102u << 16); // optional header size, characteristics
    PutInt32(file, lfanew + 24, 0x010B);            // PE32 magic
    PutInt32(file, lfanew + 28, OldSizeOfCode);
    return file;
}

}  // namespace quill::test
