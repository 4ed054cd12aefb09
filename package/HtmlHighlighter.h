#pragma once
// Marks a search text in an HTML page where a reader sees it, the page given piece by piece.
//
// Marks go in the text between tags only: never inside a tag (a ">" in a quoted attribute value
// does not end it), a comment, a declaration, a character reference such as "&amp;" or "&#8217;",
// or the text of title, script, style and textarea elements. A "<" that opens no tag (one
// followed by a blank, say) and an "&" that begins no reference are text. A match is made of
// text bytes only; matches do not overlap and the scan goes on right behind one. Bytes are
// compared one by one, ASCII letters folded when case does not count.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quill {

class HtmlHighlighter {
public:
    // Every match of search becomes replacement. An empty search marks nothing.
    HtmlHighlighter(std::string search, std::string replacement, bool caseSensitive);

    // Appends the piece to out, every match replaced. Holds back what only the next piece can
    // decide: at most the search's length and a character reference's name.
    void Feed(std::string_view piece, std::string& out);
    // The page has ended: appends what was held back. The next Feed begins another page.
    void Finish(std::string& out);

private:
    enum class State : std::uint8_t {
        Text,
        Reference,  // behind "&" or "&#": up to the end of the name or number
        TagName,    // a start tag's name
        Tag,        // the rest of a tag, up to its ">"
        Quoted,     // a quoted attribute value
        Bogus,      // a declaration, processing instruction or bogus comment, up to ">"
        CommentStart,
        CommentStartDash,
        Comment,
        CommentEndDash,
        CommentEnd,
        CommentEndBang,
        RawText,  // inside title, script, style or textarea
        RawLess,  // behind "<" there
        RawEnd,   // behind "</" there, matching the element's name
    };
    enum class Decision : std::uint8_t { No, Yes, Later };

    // Scans work from the state it was left in, appending it to out with the matches replaced.
    // Returns how far it got: the whole work, or, unless final, the start of what the next piece
    // decides (always in text).
    std::size_t Scan(std::string_view work, bool final, std::string& out);
    // Whether the "<" or "&" at i opens markup.
    Decision OpensMarkup(std::string_view work, std::size_t i, bool final) const;
    // Enters the markup that the "<" or "&" at i opens; returns the position behind what it took.
    std::size_t EnterMarkup(std::string_view work, std::size_t i);
    Decision MatchesAt(std::string_view work, std::size_t i, bool final) const;
    bool SameByte(char page, char search) const;
    void EndTag();

    std::string search_;
    std::string replacement_;
    bool caseSensitive_;
    std::array<bool, 256> stops_{};  // the bytes at which text needs a look: "<", "&", a match's first

    State state_ = State::Text;
    std::array<char, 9> name_{};  // a start tag's name so far, lower case; longer names are cut
    std::size_t nameLength_ = 0;
    int raw_ = -1;                // the raw-text element a tag opens or is in; -1 for none
    std::size_t rawMatched_ = 0;  // bytes of its name matched behind "</"
    bool afterEquals_ = false;    // in a tag, behind "=" and blanks: a quote opens a value
    char quote_ = '"';
    std::string held_;
};

}  // namespace quill
