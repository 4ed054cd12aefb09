/*
 * Checks an ELF image of this machine, as a library or a program, before it is loaded, and reports
 * whether loading it would run the image's own code. ElfChecker works in a fixed order: the
 * header, the program headers, the special segments, then the dynamic section and the tables it
 * names, failing with ElfImageError at the first fault. Later steps use state from earlier ones:
 * segments_ maps addresses to file bytes, tags_ holds the dynamic values, and loaderReads_
 * collects the ranges no relocation may write. ReadAt does no bounds check, so every read follows
 * a range check through InFile or FileOffsetOrFail.
 */
#include "package/ElfImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <elf.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

#ifndef DT_RELR
// The relative relocation tags with their standard values, for system headers that lack them.
#define DT_RELRSZ 35
#define DT_RELR 36
#define DT_RELRENT 37
#endif

namespace quill {

namespace {

#if defined(__x86_64__)
constexpr Elf64_Half HostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr Elf64_Half HostMachine = EM_AARCH64;
#else
#error "the image check knows the relocations of x86-64 and AArch64 only"
#endif

// The smallest page any supported system uses; segments are aligned to at least this.
constexpr std::uint64_t MinPageSize = 4096;

struct Relocation {
    std::uint64_t Width = 0;   // bytes written at the target
    bool RunsCode = false;     // calls a resolver function of the image
    bool Copy = false;         // copies the symbol's bytes from a library; programs only
    bool Tls = false;          // refers to thread-local data of the defining object
    bool Linkage = false;      // may stand among the procedure linkage relocations
    bool Relative = false;     // the relative kind
};

// What the loader does with a relocation type; nothing for types it is not expected to meet
// in a library or program of this machine (text relocations and the like).
std::optional<Relocation> RelocationOf(std::uint32_t type) {
    switch (type) {
#if defined(__x86_64__)
    // Width 0 writes nothing, so CheckRelaTable checks no target for it.
    case R_X86_64_NONE: return Relocation{};
    case R_X86_64_RELATIVE: return Relocation{.Width = 8, .Relative = true};
    // The indirect relative type calls a resolver in the image, so it marks the image as running
    // code.
    case R_X86_64_IRELATIVE: return Relocation{.Width = 8, .RunsCode = true, .Linkage = true};
    case R_X86_64_64:
    case R_X86_64_GLOB_DAT: return Relocation{.Width = 8};
    case R_X86_64_JUMP_SLOT: return Relocation{.Width = 8, .Linkage = true};
    case R_X86_64_DTPMOD64:
    case R_X86_64_DTPOFF64:
    case R_X86_64_TPOFF64: return Relocation{.Width = 8, .Tls = true};
    case R_X86_64_TLSDESC: return Relocation{.Width = 16, .Tls = true, .Linkage = true};
    // A copy's width comes from its symbol's size, not from Width.
    case R_X86_64_COPY: return Relocation{.Copy = true};
#elif defined(__aarch64__)
    case R_AARCH64_NONE: return Relocation{};
    case R_AARCH64_RELATIVE: return Relocation{.Width = 8, .Relative = true};
    case R_AARCH64_IRELATIVE: return Relocation{.Width = 8, .RunsCode = true, .Linkage = true};
    case R_AARCH64_ABS64:
    case R_AARCH64_GLOB_DAT: return Relocation{.Width = 8};
    case R_AARCH64_JUMP_SLOT: return Relocation{.Width = 8, .Linkage = true};
    case R_AARCH64_TLS_DTPMOD:
    case R_AARCH64_TLS_DTPREL:
    case R_AARCH64_TLS_TPREL: return Relocation{.Width = 8, .Tls = true};
    case R_AARCH64_TLSDESC: return Relocation{.Width = 16, .Tls = true, .Linkage = true};
    case R_AARCH64_COPY: return Relocation{.Copy = true};
#endif
    // CheckRelaTable refuses the image on any type answered with nothing.
    default: return std::nullopt;
    }
}

[[noreturn]] void Fail(const std::string& what) { throw ElfImageError(what); }

bool IsPowerOfTwo(std::uint64_t value) { return value != 0 && (value & (value - 1)) == 0; }

// start + size as a range end, or nothing when it wraps.
std::optional<std::uint64_t> EndOf(std::uint64_t start, std::uint64_t size) {
    // Example: start UINT64_MAX - 1 with size 2 wraps and gives nothing.
    if (size > UINT64_MAX - start) return std::nullopt;
    return start + size;
}

bool Inside(std::uint64_t start, std::uint64_t size, std::uint64_t first, std::uint64_t length) {
    const std::optional<std::uint64_t> end = EndOf(start, size);
    // start >= first keeps the subtraction from wrapping, and the end test rejects ranges that
    // wrap. Example: 0x1010 with size 0x10 inside 0x1000 of length 0x1000 ends 0x20 past first,
    // within the length.
    return start >= first && end && *end - first <= length;
}

struct Segment {
    std::uint64_t Address;
    std::uint64_t MemorySize;
    std::uint64_t Offset;
    std::uint64_t FileSize;
    std::uint32_t Flags;
};

class ElfChecker {
public:
    ElfChecker(std::string_view image, ElfImageKind kind) : image_(image), kind_(kind) {}

    // A program without a dynamic section passes with the header and segment checks alone; a
    // library must have one.
    ElfImageFacts Check() {
        CheckHeader();
        ReadProgramHeaders();
        CheckSpecialSegments();
        if (dynamic_) {
            ReadDynamicTable();
            CheckDynamicTables();
        } else if (kind_ == ElfImageKind::Library) {
            Fail("the file has no dynamic section");
        }
        return facts_;
    }

private:
    // memcpy reads unaligned offsets safely, but callers must have checked the range first.
    template <class T>
    T ReadAt(std::uint64_t offset) const {
        T value;
        std::memcpy(&value, image_.data() + offset, sizeof value);
        return value;
    }

    bool InFile(std::uint64_t offset, std::uint64_t size) const { return Inside(offset, size, 0, image_.size()); }

    // The file offset of the bytes at address, when all size bytes come from one segment's file bytes.
    std::optional<std::uint64_t> FileOffset(std::uint64_t address, std::uint64_t size) const {
        // Only a segment's file bytes count here; its zero-filled rest beyond FileSize has no file
        // offset.
        for (const Segment& s : segments_)
            if (Inside(address, size, s.Address, s.FileSize)) return s.Offset + (address - s.Address);
        return std::nullopt;
    }

    std::uint64_t FileOffsetOrFail(std::uint64_t address, std::uint64_t size, const char* what) const {
        const std::optional<std::uint64_t> offset = FileOffset(address, size);
        if (!offset) Fail(std::string(what) + " lies outside the file's segments");
        return *offset;
    }

    // A range the loader reads after it has begun to relocate: no relocation may write there.
    void LoaderReads(std::uint64_t address, std::uint64_t size) { loaderReads_.push_back({address, size}); }

    // Whether address to address + size lies in the memory of one segment with all the flags.
    bool Mapped(std::uint64_t address, std::uint64_t size, std::uint32_t flags = 0) const {
        for (const Segment& s : segments_)
            if ((s.Flags & flags) == flags && Inside(address, size, s.Address, s.MemorySize)) return true;
        return false;
    }

    void CheckHeader() {
        if (image_.size() < sizeof(Elf64_Ehdr)) Fail("the file is shorter than an ELF header");
        if (!HasElfMagic(image_)) Fail("the file is not an ELF file");
        header_ = ReadAt<Elf64_Ehdr>(0);
        const unsigned char* id = header_.e_ident;
        if (id[EI_CLASS] != ELFCLASS64 || id[EI_DATA] != ELFDATA2LSB || id[EI_VERSION] != EV_CURRENT ||
            header_.e_version != EV_CURRENT)
            Fail("the file is not a 64-bit little-endian ELF file");
        if (header_.e_machine != HostMachine) Fail("the file is made for another processor");
        const bool library = kind_ == ElfImageKind::Library;
        // A library must be position-independent (ET_DYN); a program may be that or a
        // fixed-address executable.
        if (header_.e_type != ET_DYN && (library || header_.e_type != ET_EXEC))
            Fail(library ? "the file is not a shared library" : "the file is not a program");
        // PN_XNUM means the real count sits in a section header, which this check does not read.
        if (header_.e_phentsize != sizeof(Elf64_Phdr) || header_.e_phnum == 0 || header_.e_phnum == PN_XNUM)
            Fail("the program header table is damaged");
        // The product cannot overflow: at most 65535 headers of 56 bytes.
        if (!InFile(header_.e_phoff, std::uint64_t{header_.e_phnum} * sizeof(Elf64_Phdr)))
            Fail("the program headers reach past the end of the file");
    }

    void ReadProgramHeaders() {
        for (std::uint64_t i = 0; i < header_.e_phnum; ++i) {
            const auto ph = ReadAt<Elf64_Phdr>(header_.e_phoff + i * sizeof(Elf64_Phdr));
            switch (ph.p_type) {
            case PT_LOAD: AddSegment(ph); break;
            // A later dynamic header replaces an earlier one; only the last is checked.
            case PT_DYNAMIC: dynamic_ = ph; break;
            case PT_INTERP:
            case PT_PHDR:
            case PT_TLS:
            case PT_NOTE:
            case PT_GNU_PROPERTY:
            case PT_GNU_RELRO: special_.push_back(ph); break;
            default: break;
            }
        }
        if (segments_.empty()) Fail("the file has no loadable segment");
    }

    void AddSegment(const Elf64_Phdr& ph) {
        if (ph.p_filesz > ph.p_memsz) Fail("a segment holds more file bytes than memory");
        if (!InFile(ph.p_offset, ph.p_filesz)) Fail("a segment reaches past the end of the file");
        // The loader reads its tables and the program headers through the mapped segments.
        if ((ph.p_flags & PF_R) == 0) Fail("a segment cannot be read");
        if (!EndOf(ph.p_vaddr, ph.p_memsz)) Fail("a segment reaches past the end of the address space");
        // File offset and address must agree modulo the alignment. Example: address 0x401000,
        // offset 0x1000, alignment 0x1000 differ by 0x400000, a whole multiple.
        if (ph.p_align < MinPageSize || !IsPowerOfTwo(ph.p_align) || (ph.p_vaddr - ph.p_offset) % ph.p_align != 0)
            Fail("a segment is not aligned with its place in the file");
        // Comparing with the last segment alone suffices because each accepted segment starts at
        // or after the end of the one before.
        if (!segments_.empty() && ph.p_vaddr < segments_.back().Address + segments_.back().MemorySize)
            Fail("the segments overlap or are out of order");
        segments_.push_back({ph.p_vaddr, ph.p_memsz, ph.p_offset, ph.p_filesz, ph.p_flags});
    }

    void CheckSpecialSegments() {
        for (const Elf64_Phdr& ph : special_) {
            if (ph.p_filesz > ph.p_memsz) Fail("a segment holds more file bytes than memory");
            switch (ph.p_type) {
            case PT_INTERP:
                // The name must end with a zero byte inside the file.
                if (ph.p_filesz == 0 || !InFile(ph.p_offset, ph.p_filesz) ||
                    image_[ph.p_offset + ph.p_filesz - 1] != '\0')
                    Fail("the program interpreter's name is damaged");
                break;
            case PT_PHDR:
                // The header table must be loaded from its own file bytes; an address outside the
                // file bytes gives nothing, which never equals e_phoff.
                if (FileOffset(ph.p_vaddr, ph.p_memsz) != header_.e_phoff ||
                    ph.p_memsz < std::uint64_t{header_.e_phnum} * sizeof(Elf64_Phdr))
                    Fail("the program headers are not loaded where they are said to be");
                break;
            case PT_TLS:
                // The data's file image must come from one segment's file bytes, and its full
                // memory size must be mapped.
                FileOffsetOrFail(ph.p_vaddr, ph.p_filesz, "the thread-local data");
                if (!Mapped(ph.p_vaddr, ph.p_memsz)) Fail("the thread-local data lie outside the segments");
                // The loader divides by the alignment when it places the data.
                if (ph.p_memsz != 0 && !IsPowerOfTwo(ph.p_align)) Fail("the thread-local data are not aligned");
                hasTls_ = hasTls_ || ph.p_memsz != 0;
                break;
            case PT_NOTE: FileOffsetOrFail(ph.p_vaddr, ph.p_memsz, "a note"); break;
            case PT_GNU_PROPERTY: CheckProperties(ph); break;
            case PT_GNU_RELRO:
                if (!Mapped(ph.p_vaddr, ph.p_memsz))
                    Fail("the read-only-after-relocation range lies outside the segments");
                break;
            default: break;
            }
        }
        // Only programs have their entry point checked.
        if (kind_ == ElfImageKind::Program && !Mapped(header_.e_entry, 1, PF_X))
            Fail("the entry point lies outside the program's code");
    }

    // The loader walks the notes of 8-byte aligned properties and trusts their sizes; it reads
    // the first property of a "GNU" property note before it looks at the note's size.
    void CheckProperties(const Elf64_Phdr& ph) const {
        const std::uint64_t offset = FileOffsetOrFail(ph.p_vaddr, ph.p_memsz, "a note");
        // Notes that are not 8-byte aligned are only range-checked.
        if (ph.p_align != 8) return;
        const auto aligned = [](std::uint64_t size) { return (size + 7) & ~std::uint64_t{7}; };
        // A note is read only while its header and at least one more byte remain in the segment.
        for (std::uint64_t at = 0; at + sizeof(Elf64_Nhdr) < ph.p_memsz;) {
            const auto note = ReadAt<Elf64_Nhdr>(offset + at);
            // Name and description are each padded to 8 bytes. Example: namesz 4 and descsz 16
            // give 16 + 4 = 20, padded to 24, plus 16 = 40, padded to 40.
            const std::uint64_t size = aligned(aligned(sizeof(Elf64_Nhdr) + note.n_namesz) + note.n_descsz);
            if (size > ph.p_memsz - at) Fail("a note reaches past its segment");
            // A property note must hold at least one 8-byte property header, since that header is
            // read whatever the size.
            const bool properties = note.n_type == NT_GNU_PROPERTY_TYPE_0 && note.n_namesz == 4 &&
                                    image_.substr(offset + at + sizeof(Elf64_Nhdr), 4) == std::string_view("GNU", 4);
            if (properties && note.n_descsz < 8) Fail("a note reaches past its segment");
            at += size;
        }
    }

    void ReadDynamicTable() {
        const Elf64_Phdr& d = *dynamic_;
        if (d.p_filesz > d.p_memsz) Fail("the dynamic section holds more file bytes than memory");
        const std::uint64_t offset = FileOffsetOrFail(d.p_vaddr, d.p_filesz, "the dynamic section");
        LoaderReads(d.p_vaddr, d.p_filesz);
        // A trailing partial entry in the file bytes is ignored.
        const std::uint64_t count = d.p_filesz / sizeof(Elf64_Dyn);
        bool ended = false;
        for (std::uint64_t i = 0; i < count && !ended; ++i) {
            const auto entry = ReadAt<Elf64_Dyn>(offset + i * sizeof(Elf64_Dyn));
            ended = entry.d_tag == DT_NULL;
            // A repeated tag keeps its last value in tags_; the DT_NULL entry is stored too.
            // Library names and paths are collected from every entry.
            tags_[entry.d_tag] = entry.d_un.d_val;
            switch (entry.d_tag) {
            case DT_NEEDED:
                needed_.push_back(entry.d_un.d_val);
                [[fallthrough]];
            case DT_SONAME:
            case DT_AUXILIARY:
            case DT_FILTER: libraries_.push_back(entry.d_un.d_val); break;
            case DT_RPATH:
            case DT_RUNPATH: paths_.push_back(entry.d_un.d_val); break;
            default: break;
            }
        }
        if (!ended) Fail("the dynamic section has no end marker");
        // The loader adds the load address to the entries in place.
        if (!Mapped(d.p_vaddr, d.p_filesz, PF_W)) Fail("the dynamic section lies outside the writable segments");
    }

    bool Has(Elf64_Sxword tag) const { return tags_.count(tag) != 0; }
    // at() throws for an absent tag, so callers test Has first.
    std::uint64_t Value(Elf64_Sxword tag) const { return tags_.at(tag); }

    // The tag's value, which must be there when the one that needs it is.
    std::uint64_t Required(Elf64_Sxword tag, Elf64_Sxword neededBy, const char* what) const {
        if (Has(neededBy) && !Has(tag)) Fail(std::string("the dynamic section lacks the size of ") + what);
        // An absent optional tag reads as 0.
        return Has(tag) ? Value(tag) : 0;
    }

    // Relocation tables come before symbols because the symbol count must cover every symbol index
    // a relocation names; versions need that count, and relocations need the symbol table's
    // offset.
    void CheckDynamicTables() {
        CheckStrings();
        ReadRelocationTables();
        CheckSymbols();
        CheckVersions();
        CheckRelocations();
        CheckInitialisers();
    }

    void CheckStrings() {
        if (!Has(DT_STRTAB) || !Has(DT_STRSZ)) Fail("the dynamic section lacks the string table");
        stringSize_ = Value(DT_STRSZ);
        strings_ = FileOffsetOrFail(Value(DT_STRTAB), stringSize_, "the string table");
        LoaderReads(Value(DT_STRTAB), stringSize_);
        // A zero last byte means every name offset below the size ends inside the table, which
        // NameAt relies on.
        if (stringSize_ == 0 || image_[strings_ + stringSize_ - 1] != '\0') Fail("the string table is not terminated");
        for (std::uint64_t name : paths_) CheckName(name);
        // An empty name stands for the main program, which the loader then takes as a dependency
        // of the library and leaves its list of loaded objects inconsistent.
        for (std::uint64_t name : libraries_) {
            CheckName(name);
            if (NameAt(name).empty()) Fail("a library name is empty");
        }
    }

    void CheckName(std::uint64_t name) const {
        // The last in-range offset names the empty string.
        if (name >= stringSize_) Fail("a name lies outside the string table");
    }

    // A name checked to lie in the string table, which ends with a zero byte.
    std::string_view NameAt(std::uint64_t name) const { return image_.data() + strings_ + name; }

    void CheckSymbols() {
        if (!Has(DT_SYMTAB)) Fail("the dynamic section lacks the symbol table");
        if (Has(DT_SYMENT) && Value(DT_SYMENT) != sizeof(Elf64_Sym)) Fail("the symbol table's entry size is wrong");
        if (!Has(DT_GNU_HASH) && !Has(DT_HASH)) Fail("the dynamic section lacks a symbol hash table");
        if (Has(DT_GNU_HASH)) symbolCount_ = CheckGnuHash(Value(DT_GNU_HASH));
        // Where both hash tables exist, the larger count is used.
        if (Has(DT_HASH)) symbolCount_ = std::max(symbolCount_, CheckSysvHash(Value(DT_HASH)));
        // A library that exports nothing has hash tables that reach none of its symbols.
        for (const RelaTable& table : relaTables_)
            for (std::uint64_t i = 0; i < table.Count; ++i)
                symbolCount_ = std::max<std::uint64_t>(symbolCount_, ELF64_R_SYM(Rela(table, i).r_info) + 1);
        symbolTable_ = FileOffsetOrFail(Value(DT_SYMTAB), symbolCount_ * sizeof(Elf64_Sym), "the symbol table");
        LoaderReads(Value(DT_SYMTAB), symbolCount_ * sizeof(Elf64_Sym));
        for (std::uint64_t i = 0; i < symbolCount_; ++i) {
            const auto symbol = ReadAt<Elf64_Sym>(symbolTable_ + i * sizeof(Elf64_Sym));
            CheckName(symbol.st_name);
            // A defined indirect function has a resolver in the image, so loading may run its
            // code.
            if (ELF64_ST_TYPE(symbol.st_info) == STT_GNU_IFUNC && symbol.st_shndx != SHN_UNDEF)
                facts_.RunsCodeWhenLoaded = true;
        }
    }

    // The number of symbols the table reaches: its chains are walked as a look-up would.
    std::uint64_t CheckGnuHash(std::uint64_t address) {
        const std::uint64_t offset = FileOffsetOrFail(address, 16, "the GNU hash table");
        const auto buckets = ReadAt<std::uint32_t>(offset);
        const auto firstSymbol = ReadAt<std::uint32_t>(offset + 4);
        const auto bloomWords = ReadAt<std::uint32_t>(offset + 8);
        const auto bloomShift = ReadAt<std::uint32_t>(offset + 12);
        // The Bloom filter's word count must be a power of two and its shift below the 64 bits of
        // a Bloom word.
        if (buckets == 0 || !IsPowerOfTwo(bloomWords) || bloomShift >= 64) Fail("the GNU hash table is damaged");
        const std::uint64_t bucketAddress = address + 16 + std::uint64_t{bloomWords} * 8;
        // One range check covers the 16-byte header, the Bloom words and the buckets.
        const std::uint64_t bucketOffset =
            FileOffsetOrFail(address, 16 + std::uint64_t{bloomWords} * 8 + std::uint64_t{buckets} * 4,
                             "the GNU hash table") + (bucketAddress - address);
        const std::uint64_t chainAddress = bucketAddress + std::uint64_t{buckets} * 4;
        // Symbols below firstSymbol are outside the hash, so the count starts at firstSymbol.
        std::uint64_t count = firstSymbol;
        for (std::uint64_t b = 0; b < buckets; ++b) {
            std::uint64_t symbol = ReadAt<std::uint32_t>(bucketOffset + b * 4);
            if (symbol == 0) continue;
            // Each bucket's chain follows the one before it.
            if (symbol < count) Fail("the GNU hash table's chains overlap");
            for (;;) {
                // Each chain entry is range-checked before it is read, so a chain without an end
                // bit fails where the file's segments end.
                const std::uint64_t entry = FileOffsetOrFail(chainAddress + (symbol - firstSymbol) * 4, 4,
                                                             "a GNU hash chain");
                // The low bit marks the last symbol of a chain.
                if (ReadAt<std::uint32_t>(entry) & 1u) break;
                ++symbol;
            }
            count = symbol + 1;
        }
        // The range reaches from the header to the last chain entry walked.
        LoaderReads(address, chainAddress + (count - firstSymbol) * 4 - address);
        return count;
    }

    std::uint64_t CheckSysvHash(std::uint64_t address) {
        const std::uint64_t offset = FileOffsetOrFail(address, 8, "the hash table");
        const auto buckets = ReadAt<std::uint32_t>(offset);
        const auto chains = ReadAt<std::uint32_t>(offset + 4);
        // The whole table is range-checked before any bucket is read; (buckets + chains) * 4
        // cannot overflow 64 bits.
        FileOffsetOrFail(address, 8 + (std::uint64_t{buckets} + chains) * 4, "the hash table");
        LoaderReads(address, 8 + (std::uint64_t{buckets} + chains) * 4);
        if (buckets == 0) Fail("the hash table is damaged");
        const std::uint64_t chainOffset = offset + 8 + std::uint64_t{buckets} * 4;
        // Marking each symbol once makes loops and shared chains fail, and bounds the walk to
        // chains steps.
        std::vector<bool> seen(chains);
        for (std::uint64_t b = 0; b < buckets; ++b) {
            for (std::uint64_t symbol = ReadAt<std::uint32_t>(offset + 8 + b * 4); symbol != 0;
                 symbol = ReadAt<std::uint32_t>(chainOffset + symbol * 4)) {
                if (symbol >= chains || seen[symbol]) Fail("the hash table's chains are damaged");
                seen[symbol] = true;
            }
        }
        // The chain count is the number of symbols the table covers.
        return chains;
    }

    void CheckVersions() {
        std::uint64_t highest = 0;
        if (Has(DT_VERNEED)) {
            std::uint64_t needed = Value(DT_VERNEED);
            for (;;) {
                // vn_next is unsigned and nonzero when followed, so each step moves forward and
                // the walk ends or fails once it leaves the segments' file bytes; the same holds
                // for vna_next and vd_next.
                const auto record = ReadAt<Elf64_Verneed>(
                    FileOffsetOrFail(needed, sizeof(Elf64_Verneed), "a needed version"));
                LoaderReads(needed, sizeof(Elf64_Verneed));
                CheckName(record.vn_file);
                // The loader looks the library up among the loaded ones and asserts it is there.
                if (std::none_of(needed_.begin(), needed_.end(),
                                 [&](std::uint64_t name) { return NameAt(name) == NameAt(record.vn_file); }))
                    Fail("a needed version names a library the file does not need");
                std::uint64_t aux = needed + record.vn_aux;
                for (;;) {
                    const auto version = ReadAt<Elf64_Vernaux>(
                        FileOffsetOrFail(aux, sizeof(Elf64_Vernaux), "a needed version"));
                    LoaderReads(aux, sizeof(Elf64_Vernaux));
                    CheckName(version.vna_name);
                    // The top bit of a version index is the hidden flag, so it is masked off.
                    highest = std::max<std::uint64_t>(highest, version.vna_other & 0x7fff);
                    if (version.vna_next == 0) break;
                    aux += version.vna_next;
                }
                if (record.vn_next == 0) break;
                needed += record.vn_next;
            }
        }
        if (Has(DT_VERDEF)) {
            std::uint64_t defined = Value(DT_VERDEF);
            for (;;) {
                const auto record = ReadAt<Elf64_Verdef>(
                    FileOffsetOrFail(defined, sizeof(Elf64_Verdef), "a version definition"));
                const auto name = ReadAt<Elf64_Verdaux>(
                    FileOffsetOrFail(defined + record.vd_aux, sizeof(Elf64_Verdaux), "a version definition"));
                LoaderReads(defined, sizeof(Elf64_Verdef));
                LoaderReads(defined + record.vd_aux, sizeof(Elf64_Verdaux));
                CheckName(name.vda_name);
                highest = std::max<std::uint64_t>(highest, record.vd_ndx & 0x7fff);
                if (record.vd_next == 0) break;
                defined += record.vd_next;
            }
        }
        // The loader reads the symbols' versions whenever versions exist, and indexes its table of
        // versions with them without a bound.
        if (highest != 0 && !Has(DT_VERSYM)) Fail("the dynamic section lacks the symbol versions");
        if (Has(DT_VERSYM)) {
            // Symbol versions without any version definition or need are refused.
            if (highest == 0) Fail("the symbol versions name no version");
            const std::uint64_t offset =
                FileOffsetOrFail(Value(DT_VERSYM), symbolCount_ * 2, "the symbol versions");
            LoaderReads(Value(DT_VERSYM), symbolCount_ * 2);
            // Each symbol's version index must lie within the highest index found.
            for (std::uint64_t i = 0; i < symbolCount_; ++i)
                if ((ReadAt<std::uint16_t>(offset + i * 2) & 0x7fff) > highest)
                    Fail("a symbol names a version that does not exist");
        }
    }

    struct RelaTable {
        std::uint64_t Offset;    // in the file
        std::uint64_t Count;
        std::uint64_t Relative;  // leading entries the loader takes as relative relocations
        bool Linkage;            // the procedure linkage relocations, which a lazy loader reads apart
    };

    Elf64_Rela Rela(const RelaTable& table, std::uint64_t index) const {
        // No range check here; AddRelaTable checked the whole table.
        return ReadAt<Elf64_Rela>(table.Offset + index * sizeof(Elf64_Rela));
    }

    void AddRelaTable(std::uint64_t address, std::uint64_t size, std::uint64_t relative, bool linkage) {
        if (size % sizeof(Elf64_Rela) != 0) Fail("the relocation table's size is damaged");
        const std::uint64_t count = size / sizeof(Elf64_Rela);
        // Past the table the loader would run into the procedure linkage relocations that may
        // follow it and take them as relative as well.
        if (relative > count) Fail("the count of relative relocations exceeds the relocations");
        relaTables_.push_back({FileOffsetOrFail(address, size, "the relocation table"), count, relative, linkage});
        LoaderReads(address, size);
    }

    void ReadRelocationTables() {
        // These machines load RELA relocations only; REL and text relocations refuse the image.
        if (Has(DT_REL) || Has(DT_TEXTREL) || (Has(DT_FLAGS) && (Value(DT_FLAGS) & DF_TEXTREL)))
            Fail("the file holds relocations of a kind this system does not load");
        std::uint64_t relaAddress = 0;
        std::uint64_t relaSize = 0;
        if (Has(DT_RELA)) {
            // Required fails when DT_RELA is present without DT_RELAENT.
            if (Required(DT_RELAENT, DT_RELA, "the relocations") != sizeof(Elf64_Rela))
                Fail("the relocations' entry size is wrong");
            relaAddress = Value(DT_RELA);
            relaSize = Required(DT_RELASZ, DT_RELA, "the relocations");
        }
        if (Has(DT_PLTREL) && Value(DT_PLTREL) != DT_RELA)
            Fail("the procedure linkage relocations are of a wrong kind");
        if (Has(DT_JMPREL) || Has(DT_PLTREL)) {
            // The loader reads the procedure linkage relocations only when the kind is given.
            if (!Has(DT_JMPREL) || !Has(DT_PLTRELSZ) || !Has(DT_PLTREL))
                Fail("the dynamic section lacks the size of the procedure linkage relocations");
            const std::uint64_t address = Value(DT_JMPREL);
            const std::uint64_t size = Value(DT_PLTRELSZ);
            // Relocations that end where these end hold them, and the loader takes them out.
            if (EndOf(relaAddress, relaSize) == EndOf(address, size)) {
                if (relaSize < size) Fail("the relocation table's size is damaged");
                relaSize -= size;
            }
            // The linkage table has no leading relative entries.
            AddRelaTable(address, size, 0, true);
            // A program bound lazily gets the loader's entries in the first three GOT slots.
            if (!Has(DT_PLTGOT) || !Mapped(Value(DT_PLTGOT), 24, PF_W))
                Fail("the global offset table lies outside the writable segments");
        }
        // DT_RELACOUNT leading entries are taken as relative; without it none are.
        if (Has(DT_RELA)) AddRelaTable(relaAddress, relaSize, Has(DT_RELACOUNT) ? Value(DT_RELACOUNT) : 0, false);
    }

    void CheckRelocations() {
        for (const RelaTable& table : relaTables_) CheckRelaTable(table);
        if (Has(DT_RELR)) {
            if (Required(DT_RELRENT, DT_RELR, "the relative relocations") != sizeof(Elf64_Xword))
                Fail("the relative relocations' entry size is wrong");
            CheckRelrTable(Value(DT_RELR), Required(DT_RELRSZ, DT_RELR, "the relative relocations"));
        }
    }

    void CheckTarget(std::uint64_t address, std::uint64_t width) const {
        if (!Mapped(address, width, PF_W)) Fail("a relocation writes outside the writable segments");
        // Half-open ranges overlap when each starts before the other ends. Example: a write to
        // 0x2000 to 0x2008 hits a read range starting at 0x2004.
        for (const auto& [start, size] : loaderReads_)
            if (address < start + size && start < address + width)
                Fail("a relocation writes into the tables the loader reads");
    }

    // The loader takes the leading relative entries as relative without looking at their symbols,
    // and asserts their kind.
    void CheckRelaTable(const RelaTable& table) {
        for (std::uint64_t i = 0; i < table.Count; ++i) {
            const Elf64_Rela entry = Rela(table, i);
            const std::optional<Relocation> kind = RelocationOf(static_cast<std::uint32_t>(ELF64_R_TYPE(entry.r_info)));
            // Refuses an unknown type, a copy outside a program, a non-linkage type in the linkage
            // table, and a leading entry that is not relative.
            if (!kind || (kind->Copy && kind_ != ElfImageKind::Program) || (table.Linkage && !kind->Linkage) ||
                (i < table.Relative && !kind->Relative))
                Fail("a relocation is of a kind this system does not load");
            if (i < table.Relative) {
                CheckTarget(entry.r_offset, sizeof(Elf64_Addr));
                continue;
            }
            // A copy fills the program's own symbol with the library's bytes, as many as it holds.
            const std::uint64_t symbol = ELF64_R_SYM(entry.r_info);
            // The index is within symbolCount_, which CheckSymbols raised to cover every
            // relocation's symbol, so the read stays inside the checked table.
            const auto target = ReadAt<Elf64_Sym>(symbolTable_ + symbol * sizeof(Elf64_Sym));
            const std::uint64_t width = kind->Copy ? target.st_size : kind->Width;
            // A copy of a zero-sized symbol, or a type that writes nothing, has no target to
            // check.
            if (width != 0) CheckTarget(entry.r_offset, width);
            // Thread-local data of the file itself (symbol 0, a local one or one it defines) need
            // its segment: the loader divides by that segment's alignment.
            const bool own = symbol == 0 || target.st_shndx != SHN_UNDEF || ELF64_ST_BIND(target.st_info) == STB_LOCAL;
            if (kind->Tls && own && !hasTls_)
                Fail("a relocation refers to thread-local data the file does not have");
            if (kind->RunsCode) facts_.RunsCodeWhenLoaded = true;
        }
    }

    // Even words are addresses; odd words are bitmaps of the 63 words that follow the last address.
    void CheckRelrTable(std::uint64_t address, std::uint64_t size) {
        if (size % sizeof(Elf64_Xword) != 0) Fail("the relative relocation table's size is damaged");
        const std::uint64_t offset = FileOffsetOrFail(address, size, "the relative relocation table");
        LoaderReads(address, size);
        std::optional<std::uint64_t> base;  // the loader starts from a null pointer
        for (std::uint64_t i = 0; i < size / sizeof(Elf64_Xword); ++i) {
            const auto word = ReadAt<Elf64_Xword>(offset + i * sizeof(Elf64_Xword));
            // An even word is the next address to relocate.
            if ((word & 1) == 0) {
                CheckTarget(word, sizeof(Elf64_Addr));
                // The following bitmap word begins at the word after this address.
                base = word + sizeof(Elf64_Addr);
                continue;
            }
            // A bitmap before any address would count from a null pointer.
            if (!base) Fail("a relocation writes outside the writable segments");
            // Bit k stands for the word k - 1 past the base. Example: bitmap 0b101 relocates base
            // + 8; the base then moves 63 words on for the next bitmap.
            for (unsigned bit = 1; bit < 64; ++bit)
                if ((word >> bit) & 1) CheckTarget(*base + (bit - 1) * sizeof(Elf64_Addr), sizeof(Elf64_Addr));
            *base += 63 * sizeof(Elf64_Addr);
        }
    }

    void CheckInitialisers() {
        for (Elf64_Sxword tag : {DT_INIT, DT_FINI}) {
            if (!Has(tag)) continue;
            // DT_INIT and DT_FINI must lie in executable memory, and either one marks the image as
            // running code.
            if (!Mapped(Value(tag), 1, PF_X)) Fail("an initialiser lies outside the code");
            facts_.RunsCodeWhenLoaded = true;
        }
        const std::pair<Elf64_Sxword, Elf64_Sxword> arrays[] = {
            {DT_INIT_ARRAY, DT_INIT_ARRAYSZ}, {DT_FINI_ARRAY, DT_FINI_ARRAYSZ}, {DT_PREINIT_ARRAY, DT_PREINIT_ARRAYSZ}};
        for (const auto& [tag, sizeTag] : arrays) {
            if (!Has(tag)) continue;
            const std::uint64_t size = Required(sizeTag, tag, "an initialiser list");
            // An initialiser list need only lie in mapped memory; an empty list runs nothing.
            if (size % sizeof(Elf64_Addr) != 0 || !Mapped(Value(tag), size))
                Fail("an initialiser list lies outside the segments");
            if (size != 0) facts_.RunsCodeWhenLoaded = true;
        }
    }

    std::string_view image_;
    ElfImageKind kind_;
    Elf64_Ehdr header_{};
    std::vector<Segment> segments_;
    std::optional<Elf64_Phdr> dynamic_;
    std::vector<Elf64_Phdr> special_;
    bool hasTls_ = false;
    std::map<Elf64_Sxword, std::uint64_t> tags_;
    std::vector<std::uint64_t> libraries_;  // string table offsets of library names
    std::vector<std::uint64_t> paths_;      // of search paths
    std::vector<std::uint64_t> needed_;     // of the libraries needed
    std::uint64_t strings_ = 0;             // file offset of the string table
    std::uint64_t stringSize_ = 0;
    std::uint64_t symbolCount_ = 0;
    std::uint64_t symbolTable_ = 0;         // file offset
    std::vector<RelaTable> relaTables_;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> loaderReads_;  // address, size
    ElfImageFacts facts_;
};

}  // namespace

// Input shorter than the magic never matches.
bool HasElfMagic(std::string_view bytes) { return bytes.substr(0, SELFMAG) == std::string_view(ELFMAG, SELFMAG); }

// Each call builds a fresh checker, so no state passes from one image to the next.
ElfImageFacts CheckElfImage(std::string_view image, ElfImageKind kind) { return ElfChecker(image, kind).Check(); }

}  // namespace quill
