/*
 * Tests CheckElfImage, which must accept a loadable shared library and the running test program,
 * and refuse damaged images with an ElfImageError whose message names the fault. ElfFile keeps a
 * mutable copy of a 64-bit ELF file and locates program headers, dynamic entries and the file
 * offset of an address, so each DamageCase can change a single field. ExpectRefused applies one
 * damage to a fresh copy and checks that the error text contains the expected words. A last test
 * runs every saved image that once made the loader fault.
 */
#include "package/ElfImage.h"

#include "support/TestSupport.h"

#include <cstddef>
#include <cstring>
#include <elf.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace quill {
namespace {

// A copy of an ELF file with accessors for the structures the cases damage.
class ElfFile {
public:
    explicit ElfFile(std::string bytes) : bytes(std::move(bytes)) {}

    // Reads through memcpy, so offsets need no alignment; offset plus sizeof(T) must lie within
    // bytes, since nothing checks it.
    template <class T>
    T Get(std::size_t offset) const {
        T value;
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    }
    template <class T>
    void Put(std::size_t offset, const T& value) {
        std::memcpy(bytes.data() + offset, &value, sizeof value);
    }

    // The header is read as Elf64_Ehdr, so every helper assumes a 64-bit file.
    Elf64_Ehdr Header() const { return Get<Elf64_Ehdr>(0); }
    // Uses the size of a 64-bit program header rather than e_phentsize.
    std::size_t PhdrOffset(std::size_t index) const { return Header().e_phoff + index * sizeof(Elf64_Phdr); }

    // The offset of the first program header of type.
    std::size_t FindPhdr(std::uint32_t type) const {
        // Returns the first match in table order; the header is re-read on each pass.
        for (std::size_t i = 0; i < Header().e_phnum; ++i)
            if (Get<Elf64_Phdr>(PhdrOffset(i)).p_type == type) return PhdrOffset(i);
        throw std::runtime_error("no such program header");
    }

    // The file offset of an address inside a loaded segment.
    std::size_t FileOffset(std::uint64_t address) const {
        for (std::size_t i = 0; i < Header().e_phnum; ++i) {
            const auto ph = Get<Elf64_Phdr>(PhdrOffset(i));
            // Only bytes present in the file count, so an address in a segment's zero-filled tail
            // beyond p_filesz throws.
            if (ph.p_type == PT_LOAD && address >= ph.p_vaddr && address < ph.p_vaddr + ph.p_filesz)
                return ph.p_offset + (address - ph.p_vaddr);
        }
        throw std::runtime_error("address outside the segments");
    }

    // The offset of the dynamic entry with tag.
    std::size_t FindDynamic(Elf64_Sxword tag) const {
        const auto dynamic = Get<Elf64_Phdr>(FindPhdr(PT_DYNAMIC));
        // Walks the dynamic entries by file offset across the whole PT_DYNAMIC segment, not
        // stopping at DT_NULL.
        for (std::size_t at = dynamic.p_offset; at < dynamic.p_offset + dynamic.p_filesz; at += sizeof(Elf64_Dyn))
            if (Get<Elf64_Dyn>(at).d_tag == tag) return at;
        throw std::runtime_error("no such dynamic entry");
    }
    std::uint64_t DynamicValue(Elf64_Sxword tag) const { return Get<Elf64_Dyn>(FindDynamic(tag)).d_un.d_val; }
    // Replaces only the value of the entry and keeps its tag.
    void SetDynamic(Elf64_Sxword tag, std::uint64_t value) {
        const std::size_t at = FindDynamic(tag);
        auto entry = Get<Elf64_Dyn>(at);
        entry.d_un.d_val = value;
        Put(at, entry);
    }

    std::string bytes;
};

// what labels the case, damage edits the copy in place, and message is a substring the error text
// must contain.
struct DamageCase {
    const char* what;
    std::function<void(ElfFile&)> damage;
    const char* message;
};

// Each case starts from a fresh copy of original, so damages never pile up.
void ExpectRefused(const std::string& original, ElfImageKind kind, const DamageCase& c) {
    ElfFile file(original);
    c.damage(file);
    try {
        CheckElfImage(file.bytes, kind);
        ADD_FAILURE() << c.what << ": accepted";
    } catch (const ElfImageError& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
}

TEST(ElfImage, LoadableFilesPass) {
    EXPECT_NO_THROW(CheckElfImage(test::LoadableLibrary(), ElfImageKind::Library));
    // The test binary, read from /proc/self/exe, serves as the loadable program.
    EXPECT_NO_THROW(CheckElfImage(test::ReadFile("/proc/self/exe"), ElfImageKind::Program));
}

TEST(ElfImage, DamagedLibrariesAreRefusedWithTheFault) {
    const std::string library = test::LoadableLibrary();
    // Each case breaks one rule. The header-only copy keeps the 64-byte header, so the program
    // headers it points to lie past the end. The missing relocation size is made by retagging the
    // DT_RELASZ entry as DT_DEBUG. The GNU hash case zeroes the table's first word, its bucket
    // count.
    const DamageCase cases[] = {
        {"not ELF", [](ElfFile& f) { f.bytes = "MZ" + std::string(100, '\0'); }, "not an ELF file"},
        {"shorter than a header", [](ElfFile& f) { f.bytes.resize(40); }, "shorter than an ELF header"},
        {"header only", [](ElfFile& f) { f.bytes.resize(sizeof(Elf64_Ehdr)); }, "program headers reach past the end"},
        {"cut inside its segments", [](ElfFile& f) { f.bytes.resize(test::ElfLoadedLength(f.bytes) / 2); },
         "a segment reaches past the end of the file"},
        {"32-bit", [](ElfFile& f) { f.bytes[EI_CLASS] = ELFCLASS32; }, "64-bit little-endian"},
        {"another processor", [](ElfFile& f) { f.Put<Elf64_Half>(offsetof(Elf64_Ehdr, e_machine), EM_ARM); },
         "another processor"},
        {"a program", [](ElfFile& f) { f.Put<Elf64_Half>(offsetof(Elf64_Ehdr, e_type), ET_EXEC); },
         "not a shared library"},
        {"program headers far away",
         [](ElfFile& f) { f.Put<Elf64_Off>(offsetof(Elf64_Ehdr, e_phoff), 0x7FFFFFFFFFFFFFF0); },
         "program headers reach past the end"},
        {"more file bytes than memory",
         [](ElfFile& f) {
             // The first PT_LOAD gets one byte less memory than it has file bytes.
             const std::size_t at = f.FindPhdr(PT_LOAD);
             auto ph = f.Get<Elf64_Phdr>(at);
             ph.p_memsz = ph.p_filesz - 1;
             f.Put(at, ph);
         },
         "more file bytes than memory"},
        {"dynamic section without its end",
         [](ElfFile& f) {
             // Ending the dynamic segment right before its DT_NULL entry leaves the entries with
             // no end marker.
             const std::size_t at = f.FindPhdr(PT_DYNAMIC);
             auto ph = f.Get<Elf64_Phdr>(at);
             ph.p_filesz = f.FindDynamic(DT_NULL) - ph.p_offset;
             f.Put(at, ph);
         },
         "no end marker"},
        {"string table outside", [](ElfFile& f) { f.SetDynamic(DT_STRSZ, 1u << 30); },
         "string table lies outside"},
        {"relocations without their size", [](ElfFile& f) { f.Put<Elf64_Sxword>(f.FindDynamic(DT_RELASZ), DT_DEBUG); },
         "lacks the size of the relocations"},
        {"GNU hash without buckets",
         [](ElfFile& f) { f.Put<std::uint32_t>(f.FileOffset(f.DynamicValue(DT_GNU_HASH)), 0); },
         "GNU hash table is damaged"},
        {"relocation into read-only bytes",
         [](ElfFile& f) {
             // The first RELA entry now writes to address 0, which no writable segment covers.
             const std::size_t at = f.FileOffset(f.DynamicValue(DT_RELA));
             auto rela = f.Get<Elf64_Rela>(at);
             rela.r_offset = 0;
             f.Put(at, rela);
         },
         "writes outside the writable segments"},
        {"relocation naming a symbol far away",
         [](ElfFile& f) {
             // The last relocation keeps its type but names symbol 0xFFFFFF, far beyond the symbol
             // table.
             const std::size_t last = f.DynamicValue(DT_RELASZ) - sizeof(Elf64_Rela);
             const std::size_t at = f.FileOffset(f.DynamicValue(DT_RELA)) + last;
             auto rela = f.Get<Elf64_Rela>(at);
             rela.r_info = ELF64_R_INFO(0xFFFFFF, ELF64_R_TYPE(rela.r_info));
             f.Put(at, rela);
         },
         "symbol table lies outside"},
    };
    for (const DamageCase& c : cases) ExpectRefused(library, ElfImageKind::Library, c);
}

TEST(ElfImage, DamagedProgramsAreRefusedWithTheFault) {
    const std::string program = test::ReadFile("/proc/self/exe");
    // The version case writes 0x7ff0 at byte 2 of the DT_VERSYM table, the version index of symbol
    // 1, since each entry is two bytes.
    const DamageCase cases[] = {
        {"cut inside its segments", [](ElfFile& f) { f.bytes.resize(test::ElfLoadedLength(f.bytes) / 2); },
         "a segment reaches past the end of the file"},
        {"entry point outside the code", [](ElfFile& f) { f.Put<Elf64_Addr>(offsetof(Elf64_Ehdr, e_entry), 0); },
         "entry point lies outside"},
        {"interpreter name unterminated",
         [](ElfFile& f) {
             // The last byte of PT_INTERP is the name's terminating NUL, so overwriting it leaves
             // the name unterminated.
             const auto ph = f.Get<Elf64_Phdr>(f.FindPhdr(PT_INTERP));
             f.bytes[ph.p_offset + ph.p_filesz - 1] = 'x';
         },
         "interpreter's name is damaged"},
        // The loader indexes its table of versions with these without a bound.
        {"symbol version that does not exist",
         [](ElfFile& f) { f.Put<std::uint16_t>(f.FileOffset(f.DynamicValue(DT_VERSYM)) + 2, 0x7ff0); },
         "names a version that does not exist"},
    };
    for (const DamageCase& c : cases) ExpectRefused(program, ElfImageKind::Program, c);
}

// The fuzzer's finds: each of these made the loader fault or abort before the check knew them.
TEST(ElfImage, ImagesThatMadeTheLoaderFaultAreRefused) {
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QUILL_LOADER_FAULTS_DIR)) {
        // rfind at position 0 tests whether the file name starts with "found-"; other files in the
        // directory are skipped.
        if (entry.path().filename().string().rfind("found-", 0) != 0) continue;
        ++found;
        EXPECT_THROW(CheckElfImage(test::ReadFile(entry.path()), ElfImageKind::Library), ElfImageError)
            << entry.path().filename();
    }
    // Requiring at least one image makes an empty or wrong directory fail instead of passing with
    // nothing checked.
    EXPECT_GT(found, 0);
}

}  // namespace
}  // namespace quill
