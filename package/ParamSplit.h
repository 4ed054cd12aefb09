#pragma once
// Splitting of settings lines ("name=value") and list items ("name->value").

#include <string>
#include <string_view>

namespace quill {

struct TParamRec {
    std::string Name;
    std::string Value;
    bool operator==(const TParamRec&) const = default;
};

// Cuts at the first "="; without one, Name is empty and Value the whole line.
TParamRec SplitParam(std::string_view line);

// Cuts at the first "->"; without one, Name is empty and Value the line without its first character.
TParamRec SplitArrowParam(std::string_view line);

}  // namespace quill
