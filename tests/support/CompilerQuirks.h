#pragma once
// GCC 12 at -O3 reports an overlapping copy (-Wrestrict) inside std::string when a one-character
// literal is joined to a temporary string, as in "p" + std::to_string(i): a compiler false
// positive (GCC bugs 105329 and 105651). These bracket the statements where it shows; other
// compilers see nothing.

#if defined(__GNUC__) && !defined(__clang__)
#define QUILL_IGNORE_GCC_RESTRICT_BEGIN _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define QUILL_IGNORE_GCC_RESTRICT_END _Pragma("GCC diagnostic pop")
#else
#define QUILL_IGNORE_GCC_RESTRICT_BEGIN
#define QUILL_IGNORE_GCC_RESTRICT_END
#endif
