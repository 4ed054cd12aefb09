#pragma once
// File-name masks: "*" any run of characters, "?" any one character, "[...]" one character of a
// set (ranges "a-z", a leading "!" negates), every other character itself; the letters a to z
// match either case. A "." is an ordinary character, so "*.*" needs a dot in the name.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quill::builder {

class MaskError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TMask {
public:
    // Raises MaskError for a malformed mask (an unclosed or empty set, a range without its end).
    explicit TMask(std::string_view mask);

    bool Matches(std::string_view name) const;

private:
    struct Range {
        char32_t Low;
        char32_t High;
    };
    struct Step {
        enum class Kind { Literal, AnyOne, AnyRun, Set };
        explicit Step(Kind k) : kind(k) {}
        Kind kind;
        char32_t literal = 0;
        bool negated = false;
        std::vector<Range> ranges;
    };

    bool MatchFrom(std::size_t step, const std::u32string& name, std::size_t pos) const;
    bool StepMatches(const Step& step, char32_t c) const;

    std::vector<Step> steps_;
};

// Splits a comma-separated mask list: blanks leading an item are dropped, trailing blanks cut,
// blanks inside kept; empty items give no mask.
std::vector<TMask> ParseMasks(std::string_view masks);

bool MatchesAnyMask(const std::vector<TMask>& masks, std::string_view name);

// UTF-8 text as code points; a byte that starts no valid sequence stands for itself.
std::u32string DecodeUtf8Lenient(std::string_view text);

}  // namespace quill::builder
