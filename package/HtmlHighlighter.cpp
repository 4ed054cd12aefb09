/*
 * Replaces each occurrence of the search string in an HTML page's visible text with the
 * replacement. Tags, attribute values, comments, character references and the content of script,
 * style, title and textarea are left untouched. The page arrives in pieces through Feed, and Scan
 * runs a tokenizer state machine whose state persists across calls. Where a piece ends before a
 * match or a markup opening can be decided, the undecided tail is kept in held_ and rescanned with
 * the next piece. Finish scans that tail with final set, so undecided cases become "no", and
 * resets the state for the next page.
 */
#include "package/HtmlHighlighter.h"

#include "package/AnsiText.h"

#include <cstring>
#include <utility>

namespace quill {

namespace {

// The elements whose content the reader does not see as page text, by lower-case name.
constexpr std::array<std::string_view, 4> RawTextElements = {"script", "style", "title", "textarea"};
// The longest name a named character reference may have here, ";" not counted.
constexpr std::size_t MaxReferenceName = 32;
constexpr std::string_view CommentOpening = "<!--";

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiAlnum(char c) { return IsAsciiLetter(c) || (c >= '0' && c <= '9'); }
bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// The position of the first c at or behind from; the end when there is none.
std::size_t Find(std::string_view work, std::size_t from, char c) {
    // from may equal work.size(); memchr then searches zero bytes and the end is returned.
    const void* found = std::memchr(work.data() + from, c, work.size() - from);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - work.data()) : work.size();
}

}  // namespace

HtmlHighlighter::HtmlHighlighter(std::string search, std::string replacement, bool caseSensitive)
    : search_(std::move(search)), replacement_(std::move(replacement)), caseSensitive_(caseSensitive) {
    // Text scanning skips every byte not marked here, so only markup openings and bytes that may
    // begin a match stop it; a case-insensitive search marks both cases of the first byte.
    stops_['<'] = stops_['&'] = true;
    if (!search_.empty()) {
        const char first = search_.front();
        stops_[static_cast<unsigned char>(first)] = true;
        if (!caseSensitive_) {
            stops_[static_cast<unsigned char>(UpperAscii(first))] = true;
            stops_[static_cast<unsigned char>(LowerAscii(first))] = true;
        }
    }
}

void HtmlHighlighter::Feed(std::string_view piece, std::string& out) {
    if (search_.empty()) {
        out.append(piece);
        return;
    }
    // A held tail is joined with the new piece so that a match or markup opening split across
    // pieces is seen whole.
    std::string_view work = piece;
    if (!held_.empty()) {
        held_.append(piece);
        work = held_;
    }
    const std::size_t decided = Scan(work, false, out);
    // work may view held_ itself, so the undecided tail is copied into a new string before held_
    // is overwritten.
    held_ = std::string(work.substr(decided));
}

void HtmlHighlighter::Finish(std::string& out) {
    if (!held_.empty()) Scan(held_, true, out);
    held_.clear();
    // Resetting here lets the next page start in text even if this one ended inside a tag, comment
    // or raw-text element.
    state_ = State::Text;
    raw_ = -1;
}

bool HtmlHighlighter::SameByte(char page, char search) const {
    return caseSensitive_ ? page == search : UpperAscii(page) == UpperAscii(search);
}

HtmlHighlighter::Decision HtmlHighlighter::OpensMarkup(std::string_view work, std::size_t i, bool final) const {
    const std::size_t n = work.size();
    const Decision unknown = final ? Decision::No : Decision::Later;
    // Every case needs one byte of lookahead; at the end of a non-final piece the answer waits for
    // more input.
    if (i + 1 >= n) return unknown;
    const char next = work[i + 1];
    if (work[i] == '&') {
        if (next == '#') return Decision::Yes;
        // A named reference: letters and digits, then ";".
        for (std::size_t k = i + 1; k < n; ++k) {
            // Example: "&amp;" opens a reference and "&;" does not. "&amp" at the end of a
            // non-final piece is Later. More than 32 name bytes, or any other byte such as a
            // space, makes it plain text.
            if (work[k] == ';') return k > i + 1 ? Decision::Yes : Decision::No;
            if (!IsAsciiAlnum(work[k]) || k - i > MaxReferenceName) return Decision::No;
        }
        return unknown;
    }
    if (IsAsciiLetter(next) || next == '?') return Decision::Yes;
    // "</" waits for a third byte because EnterMarkup reads it to choose between an end tag and a
    // bogus tag.
    if (next == '/') return i + 2 < n ? Decision::Yes : unknown;
    if (next != '!') return Decision::No;
    // "<!" opens a comment or a declaration, either of them markup; which one decides the end.
    const std::string_view rest = work.substr(i, CommentOpening.size());
    // Only a still-possible short prefix such as "<!" or "<!-" at the end of a non-final piece
    // waits; "<!x" or four full bytes decide at once.
    return final || rest.size() == CommentOpening.size() || !CommentOpening.starts_with(rest) ? Decision::Yes
                                                                                              : Decision::Later;
}

std::size_t HtmlHighlighter::EnterMarkup(std::string_view work, std::size_t i) {
    const char next = work[i + 1];
    if (work[i] == '&') {
        state_ = State::Reference;
        // For "&#" both bytes are skipped, so the digits after them are consumed in the Reference
        // state.
        return i + (next == '#' ? 2 : 1);
    }
    afterEquals_ = false;
    // Any raw-text element recorded earlier is forgotten; TagName sets raw_ again only for a start
    // tag naming one of those elements.
    raw_ = -1;
    if (IsAsciiLetter(next)) {
        state_ = State::TagName;
        nameLength_ = 0;
        // i stays on the first letter so TagName collects the whole name.
        return i + 1;
    }
    if (next == '/') {
        // End tags skip name collection, so they never start raw text; "</" followed by a
        // non-letter is skipped up to the next ">".
        state_ = IsAsciiLetter(work[i + 2]) ? State::Tag : State::Bogus;
        return i + 2;
    }
    if (next == '!' && work.substr(i, CommentOpening.size()) == CommentOpening) {
        state_ = State::CommentStart;
        return i + CommentOpening.size();
    }
    // Processing instructions ("<?") and declarations such as "<!DOCTYPE" end at the next ">".
    state_ = State::Bogus;
    return i + 2;
}

HtmlHighlighter::Decision HtmlHighlighter::MatchesAt(std::string_view work, std::size_t i, bool final) const {
    for (std::size_t k = 0; k < search_.size(); ++k) {
        if (i + k >= work.size()) return final ? Decision::No : Decision::Later;
        const char c = work[i + k];
        if (!SameByte(c, search_[k])) return Decision::No;
        // A match may not run into markup. With search "a&b", the text "a&b c" matches but "a&b;"
        // does not, since "&b;" is a reference. Byte 0 needs no check because Scan tests it first.
        if (k > 0 && (c == '<' || c == '&')) {
            const Decision opens = OpensMarkup(work, i + k, final);
            if (opens != Decision::No) return opens == Decision::Yes ? Decision::No : Decision::Later;
        }
    }
    return Decision::Yes;
}

// raw_ was set by TagName when this start tag named script, style, title or textarea.
void HtmlHighlighter::EndTag() { state_ = raw_ >= 0 ? State::RawText : State::Text; }

std::size_t HtmlHighlighter::Scan(std::string_view work, bool final, std::string& out) {
    const std::size_t n = work.size();
    std::size_t i = 0;
    std::size_t copied = 0;  // out holds the work up to here
    while (i < n) {
        const char c = work[i];
        switch (state_) {
        case State::Text: {
            while (i < n && !stops_[static_cast<unsigned char>(work[i])]) ++i;
            if (i == n) break;
            const char stop = work[i];
            if (stop == '<' || stop == '&') {
                const Decision opens = OpensMarkup(work, i, final);
                if (opens == Decision::Later) {
                    out.append(work.substr(copied, i - copied));
                    // Returning i marks everything from the stop byte on as undecided; Feed holds
                    // it, and the next Scan restarts there in Text state.
                    return i;
                }
                if (opens == Decision::Yes) {
                    i = EnterMarkup(work, i);
                    break;
                }
            }
            const Decision match = SameByte(stop, search_.front()) ? MatchesAt(work, i, final) : Decision::No;
            if (match == Decision::Later) {
                out.append(work.substr(copied, i - copied));
                return i;
            }
            if (match == Decision::Yes) {
                out.append(work.substr(copied, i - copied));
                out.append(replacement_);
                // Scanning resumes after the replaced text, so occurrences never overlap: search
                // "aa" in "aaa" replaces only the first two bytes.
                i += search_.size();
                copied = i;
            } else {
                ++i;
            }
            break;
        }
        case State::Reference:
            if (!IsAsciiAlnum(c)) state_ = State::Text;
            // A ";" ends the reference and is consumed; any other non-alphanumeric byte ends it
            // and is rescanned as text.
            if (IsAsciiAlnum(c) || c == ';') ++i;
            break;
        case State::TagName:
            if (IsHtmlSpace(c) || c == '/' || c == '>') {
                const std::string_view name(name_.data(), nameLength_);
                for (std::size_t k = 0; k < RawTextElements.size(); ++k)
                    if (name == RawTextElements[k]) raw_ = static_cast<int>(k);
                state_ = State::Tag;
                if (c != '>') ++i;  // the tag's ">" ends it below
            } else {
                // Only the first name_.size() bytes are kept, lower-cased so that "SCRIPT" is
                // recognised too.
                if (nameLength_ < name_.size()) name_[nameLength_++] = LowerAscii(c);
                ++i;
            }
            break;
        case State::Tag:
            if (c == '>') {
                EndTag();
            } else if ((c == '"' || c == '\'') && afterEquals_) {
                state_ = State::Quoted;
                quote_ = c;
            } else if (!IsHtmlSpace(c)) {
                afterEquals_ = c == '=';
            }
            ++i;
            break;
        case State::Quoted:
            // If the closing quote is not in this piece, i becomes n and the Quoted state carries
            // into the next Feed.
            i = Find(work, i, quote_);
            if (i < n) {
                state_ = State::Tag;
                afterEquals_ = false;
                ++i;
            }
            break;
        case State::Bogus:
            i = Find(work, i, '>');
            if (i < n) {
                state_ = State::Text;
                ++i;
            }
            break;
        case State::CommentStart:
        case State::CommentStartDash:
            // "<!-->" and "<!--->" close the comment at once.
            if (c == '>') {
                state_ = State::Text;
                ++i;
            } else if (c == '-') {
                state_ = state_ == State::CommentStart ? State::CommentStartDash : State::CommentEnd;
                ++i;
            } else {
                state_ = State::Comment;
            }
            break;
        case State::Comment:
            i = Find(work, i, '-');
            if (i < n) {
                state_ = State::CommentEndDash;
                ++i;
            }
            break;
        case State::CommentEndDash:
            state_ = c == '-' ? State::CommentEnd : State::Comment;
            if (c == '-') ++i;
            break;
        case State::CommentEnd:
        case State::CommentEndBang:
            if (c == '>') {
                state_ = State::Text;
            } else if (c == '-') {
                // A third dash keeps the end pending, so "--->" still closes the comment; "--!"
                // followed by "-" goes back to a single pending dash.
                state_ = state_ == State::CommentEnd ? State::CommentEnd : State::CommentEndDash;
            } else if (c == '!' && state_ == State::CommentEnd) {
                state_ = State::CommentEndBang;
            } else {
                // The byte is left unconsumed for the Comment state to rescan.
                state_ = State::Comment;
                break;
            }
            ++i;
            break;
        case State::RawText:
            // Only "</" followed by the element's own name ends raw text, so inside script the
            // text "</style>" stays content.
            i = Find(work, i, '<');
            if (i < n) {
                state_ = State::RawLess;
                ++i;
            }
            break;
        case State::RawLess:
            if (c == '/') {
                state_ = State::RawEnd;
                rawMatched_ = 0;
                ++i;
            } else {
                // Leaving c unconsumed lets a second "<" start a new check.
                state_ = State::RawText;
            }
            break;
        case State::RawEnd: {
            const std::string_view name = RawTextElements[static_cast<std::size_t>(raw_)];
            // The page byte is lower-cased, so "</SCRIPT>" ends a script element.
            if (rawMatched_ < name.size() && LowerAscii(c) == name[rawMatched_]) {
                ++rawMatched_;
                ++i;
            } else if (rawMatched_ == name.size() && (IsHtmlSpace(c) || c == '/' || c == '>')) {
                // The element's end tag; its ">" ends it as any tag's does.
                raw_ = -1;
                afterEquals_ = false;
                state_ = State::Tag;
            } else {
                // c is rescanned as raw text, so in "</scr<" the second "<" is still seen.
                state_ = State::RawText;
            }
            break;
        }
        }
    }
    // Bytes since the last replacement, markup included, are copied unchanged; returning n means
    // nothing is held.
    out.append(work.substr(copied, n - copied));
    return n;
}

}  // namespace quill
