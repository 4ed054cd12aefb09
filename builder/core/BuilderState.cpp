#include "builder/core/BuilderState.h"

#include "builder/core/PagePaths.h"

namespace quill {

TBuilderState::TBuilderState() {
    for (std::size_t slot = 0; slot < ToolbarSlotCount; ++slot) Toolbar[slot].Caption = DefaultToolCaptions[slot];
}

std::string ResolutionText(const TBuilderState& state) {
    return state.Maximized ? std::string("Maximized") : state.Width + "x" + state.Height;
}

std::vector<std::string> FullPagePaths(const TBuilderState& state) {
    std::vector<std::string> paths;
    paths.reserve(state.Pages.size());
    for (const std::string& page : state.Pages) paths.push_back(PageFilePath(state.Root, page));
    return paths;
}

namespace {

// Every line break (CR LF, lone CR, lone LF) written as lineEnd.
std::string WithLineEnds(std::string_view text, std::string_view lineEnd) {
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            result += lineEnd;
        } else if (text[i] == '\n') {
            result += lineEnd;
        } else {
            result += text[i];
        }
    }
    return result;
}

}  // namespace

std::string AboutTextFromMemo(std::string_view memoText) { return WithLineEnds(memoText, "\r\n"); }

std::string MemoTextFromAbout(std::string_view aboutText) { return WithLineEnds(aboutText, "\n"); }

}  // namespace quill
