/*
 * Sets the state's defaults and does the conversions the window and project file need: the
 * resolution text, the full page paths, and the About text's line ends. The memo uses LF, while
 * the stored About text uses CR LF.
 */
#include "builder/core/BuilderState.h"

#include "builder/core/PagePaths.h"

namespace quill::builder {

BuilderState::BuilderState() {
    // Each toolbar slot gets its default caption in slot order; Enabled and Glyph keep their
    // member defaults.
    for (std::size_t slot = 0; slot < ToolbarSlotCount; ++slot) Toolbar[slot].Caption = DefaultToolCaptions[slot];
}

std::string ResolutionText(const BuilderState& state) {
    // Example: width "800" and height "600" give "800x600". The edits are joined as typed, without
    // validation.
    return state.Maximized ? std::string("Maximized") : state.Width + "x" + state.Height;
}

std::vector<std::string> FullPagePaths(const BuilderState& state) {
    std::vector<std::string> paths;
    paths.reserve(state.Pages.size());
    for (const std::string& page : state.Pages) paths.push_back(PageFilePath(state.Root, page));
    return paths;
}

namespace {

// U+2028 (a line break typed with Shift+Enter) and U+2029 (the memo's paragraph separator).
constexpr std::string_view LineSeparator = "\xE2\x80\xA8";
constexpr std::string_view ParagraphSeparator = "\xE2\x80\xA9";

// Every line break (CR LF, lone CR, lone LF, U+2028, U+2029) written as lineEnd.
std::string WithLineEnds(std::string_view text, std::string_view lineEnd) {
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view rest = text.substr(i);
        if (text[i] == '\r') {
            // A CR directly followed by LF is one break, so CR LF yields a single lineEnd rather
            // than two.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            result += lineEnd;
        } else if (text[i] == '\n') {
            result += lineEnd;
        } else if (rest.starts_with(LineSeparator) || rest.starts_with(ParagraphSeparator)) {
            result += lineEnd;
            // Both separators are three bytes long, so skipping LineSeparator's length minus one
            // (the loop adds the last one) serves either.
            i += LineSeparator.size() - 1;
        } else {
            result += text[i];
        }
    }
    return result;
}

}  // namespace

std::string AboutTextFromMemo(std::string_view memoText) { return WithLineEnds(memoText, "\r\n"); }

std::string MemoTextFromAbout(std::string_view aboutText) { return WithLineEnds(aboutText, "\n"); }

}  // namespace quill::builder
