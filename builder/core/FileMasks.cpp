/*
 * Compiles a mask string once into a list of steps, then matches names against those steps. Both
 * the mask and the name are decoded to code points with the lenient decoder. ASCII letters are
 * folded to lower case on both sides, so matching ignores ASCII case only. ParseMasks splits a
 * comma list into masks, and MatchesAnyMask tests a name against each mask in turn.
 */
#include "builder/core/FileMasks.h"

#include <string>

namespace quill::builder {

namespace {

char32_t FoldAscii(char32_t c) { return (c >= U'A' && c <= U'Z') ? c + (U'a' - U'A') : c; }

[[noreturn]] void Malformed(std::string_view mask, std::size_t position) {
    throw MaskError("'" + std::string(mask) + "' is an invalid mask at (" + std::to_string(position + 1) + ")");
}

}  // namespace

std::u32string DecodeUtf8Lenient(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t value = 0;
        if (lead < 0x80) {
            length = 1;
            value = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            value = lead & 0x07;
        }
        // A continuation byte used as a lead, or a byte above 0xF7, gets length 0 and is invalid.
        // A sequence cut short by the end of the text is invalid too.
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            value = (value << 6) | (next & 0x3F);
        }
        if (!valid) {
            // An invalid sequence yields only its lead byte as one code point and advances a
            // single byte, so the bytes after it are tried again as new leads.
            out.push_back(lead);
            ++i;
            continue;
        }
        out.push_back(value);
        i += length;
    }
    return out;
}

TMask::TMask(std::string_view mask) {
    const std::u32string chars = DecodeUtf8Lenient(mask);
    std::size_t i = 0;
    while (i < chars.size()) {
        const char32_t c = chars[i];
        if (c == U'*') {
            // A run of "*" collapses into a single AnyRun step, which keeps one backtrack point
            // per run.
            if (steps_.empty() || steps_.back().kind != Step::Kind::AnyRun) steps_.emplace_back(Step::Kind::AnyRun);
            ++i;
        } else if (c == U'?') {
            steps_.emplace_back(Step::Kind::AnyOne);
            ++i;
        } else if (c == U'[') {
            const std::size_t open = i++;
            Step set(Step::Kind::Set);
            // A "!" right after "[" negates the set; anywhere else inside the brackets it is an
            // ordinary member.
            if (i < chars.size() && chars[i] == U'!') {
                set.negated = true;
                ++i;
            }
            while (i < chars.size() && chars[i] != U']') {
                const char32_t low = chars[i++];
                char32_t high = low;
                if (i < chars.size() && chars[i] == U'-') {
                    ++i;
                    // A "-" with no end, as in "[a-" or "[a-]", is reported at the position after
                    // the dash, counted from one.
                    if (i >= chars.size() || chars[i] == U']') Malformed(mask, i);
                    high = chars[i++];
                }
                // Bounds are stored folded, so "[A-Z]" is kept as a–z. A reversed range such as
                // "[z-a]" matches no character.
                set.ranges.push_back({FoldAscii(low), FoldAscii(high)});
            }
            // An unclosed "[" or an empty "[]" or "[!]" is reported at the opening bracket.
            if (i >= chars.size() || set.ranges.empty()) Malformed(mask, open);
            ++i;  // the closing bracket
            steps_.push_back(std::move(set));
        } else {
            Step literal(Step::Kind::Literal);
            literal.literal = FoldAscii(c);
            steps_.push_back(std::move(literal));
            ++i;
        }
    }
}

bool TMask::StepMatches(const Step& step, char32_t c) const {
    switch (step.kind) {
    case Step::Kind::Literal: return FoldAscii(c) == step.literal;
    case Step::Kind::AnyOne: return true;
    case Step::Kind::Set: {
        const char32_t folded = FoldAscii(c);
        bool inSet = false;
        for (const Range& range : step.ranges)
            if (folded >= range.Low && folded <= range.High) inSet = true;
        // A negated set matches exactly the characters its ranges do not.
        return inSet != step.negated;
    }
    // MatchFrom handles AnyRun itself and never passes it here.
    case Step::Kind::AnyRun: break;
    }
    return false;
}

bool TMask::MatchFrom(std::size_t step, const std::u32string& name, std::size_t pos) const {
    // Iterative with one backtrack point per "*": linear in practice, no exponential blow-up.
    std::size_t starStep = std::u32string::npos;
    std::size_t starPos = 0;
    // Matching succeeds only when the name and the steps are used up together.
    while (pos < name.size() || step < steps_.size()) {
        if (step < steps_.size()) {
            const Step& current = steps_[step];
            if (current.kind == Step::Kind::AnyRun) {
                // The star is first tried as matching nothing, and its step and starting position
                // are recorded for backtracking.
                starStep = step++;
                starPos = pos;
                continue;
            }
            if (pos < name.size() && StepMatches(current, name[pos])) {
                ++step;
                ++pos;
                continue;
            }
        }
        // On a mismatch, the last star takes one more character and matching restarts after it;
        // with no star, or no character left to take, the name fails. Example: "*.htm" against
        // "a.b.htm" fails at "b", then succeeds once the star has taken "a.b".
        if (starStep == std::u32string::npos || starPos >= name.size()) return false;
        step = starStep + 1;
        pos = ++starPos;
    }
    return true;
}

// The name is decoded again on every call.
bool TMask::Matches(std::string_view name) const { return MatchFrom(0, DecodeUtf8Lenient(name), 0); }

std::vector<TMask> ParseMasks(std::string_view masks) {
    std::vector<TMask> result;
    std::string token;
    auto finish = [&] {
        while (!token.empty() && token.back() == ' ') token.pop_back();
        if (!token.empty()) result.emplace_back(token);
        token.clear();
    };
    for (const char c : masks) {
        if (c == ',') {
            finish();
        } else if (c != ' ' || !token.empty()) {
            token.push_back(c);
        }
    }
    finish();
    return result;
}

bool MatchesAnyMask(const std::vector<TMask>& masks, std::string_view name) {
    for (const TMask& mask : masks)
        if (mask.Matches(name)) return true;
    return false;
}

}  // namespace quill::builder
