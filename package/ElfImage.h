#pragma once
// Checks an ELF image before the dynamic loader or the kernel trusts it: the file header, the
// program headers, the segments' file bytes, and every table the loader reads or writes through
// the mapped segments (dynamic table, strings, symbols, hash tables, versions, relocations).
// A damaged or cut-short image fails here with a message instead of faulting in the loader.

#include <stdexcept>
#include <string_view>

namespace quill {

class ElfImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class ElfImageKind {
    Library,  // a shared object the head loads with dlopen
    Program,  // an executable head
};

struct ElfImageFacts {
    // Loading or unloading calls code of the image: initialisers, finalisers, indirect functions.
    bool RunsCodeWhenLoaded = false;
};

bool HasElfMagic(std::string_view bytes);

// Raises ElfImageError naming the first fault found.
ElfImageFacts CheckElfImage(std::string_view image, ElfImageKind kind);

}  // namespace quill
