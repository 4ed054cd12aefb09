// A small shared library that the loader check accepts. It stands in for the viewer library
// where tests pack its bytes without running it.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) void ShowEbook(const void*, std::uintptr_t) {}
