#pragma once
// The viewer library's one export, called by the ebook's stub with the archive's first byte and
// an opaque handle of the calling program's application window (0 when it has none).
// Errors of the ebook manager's creation leave it as exceptions derived from std::exception.

#include <cstdint>

extern "C" void ShowEbook(const void* archive, std::uintptr_t applicationWindow);

using ShowEbookFunction = void (*)(const void* archive, std::uintptr_t applicationWindow);

constexpr const char* ShowEbookSymbol = "ShowEbook";
