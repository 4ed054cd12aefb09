/*
 * Exercises the request-path helpers and the port filter as pure functions. The cases cover
 * decoding a request target into an archive path, turning an entry name into its lookup key,
 * choosing a content type from the extension, and telling which ports the browser refuses.
 */
#include "viewer/core/PortSearch.h"
#include "viewer/core/RequestPath.h"

#include <gtest/gtest.h>

namespace quill::viewer {
namespace {

TEST(RequestPath, DecodesEscapesKeepsPlusAndCutsTheQuery) {
    struct Case {
        const char* target;
        std::string expected;
    };
    // Escapes with hex digits of either case become raw bytes and are not re-encoded. A '+' stays
    // a plus, and the cut happens at the first literal '?', so an escaped "%3F" survives inside
    // the path. A target that starts with '?' decodes to an empty path.
    const Case cases[] = {
        {"/index.htm", "/index.htm"},
        {"/c++.htm", "/c++.htm"},
        {"/c%2B%2B.htm", "/c++.htm"},
        {"/a%20b.htm", "/a b.htm"},
        {"/%e4%C3%A4.htm", "/\xe4\xc3\xa4.htm"},
        {"/page.htm?x=1&y=%41", "/page.htm"},
        {"/a%3Fb.htm?q", "/a?b.htm"},
        {"?only", ""},
        // "%00" goes whole; a "%" without two hex digits goes alone.
        {"/a%00b", "/ab"},
        {"/a%zzb", "/azzb"},
        {"/a%4", "/a4"},
        {"/a%4g", "/a4g"},
        {"/100%", "/100"},
        {"/%%41", "/A"},
    };
    // In "/%%41" the first '%' is followed by "%4", which is not two hex digits, so it is dropped
    // alone; the "%41" after it then decodes to "A".
    for (const Case& c : cases) EXPECT_EQ(DecodeRequestPath(c.target), c.expected) << c.target;
}

// Backslashes become '/' and a leading '/' is added. Only ASCII letters are upper-cased, so a
// multi-byte sequence keeps its bytes while the 'x' after it turns into 'X'.
TEST(RequestPath, EntryKeyWritesSlashesAndFoldsOnlyAsciiLetters) {
    EXPECT_EQ(EntryKey("sub\\Page.htm"), "/SUB/PAGE.HTM");
    EXPECT_EQ(EntryKey("\xc3\xa4x.htm"), "/\xc3\xa4X.HTM");
}

TEST(RequestPath, ContentTypeByExtension) {
    struct Case {
        const char* path;
        const char* type;
    };
    // The extension is matched without regard to case and only in the last path segment.
    // "/pics.old/page" counts as having no extension, and it falls back to text/html like an
    // unknown extension does.
    const Case cases[] = {
        {"/index.htm", "text/html"},      {"/a/Page.HTML", "text/html"},  {"/style.css", "text/css"},
        {"/app.js", "text/javascript"},   {"/pic.PNG", "image/png"},      {"/pic.jpg", "image/jpeg"},
        {"/pic.jpeg", "image/jpeg"},      {"/anim.gif", "image/gif"},     {"/logo.svg", "image/svg+xml"},
        {"/favicon.ico", "image/x-icon"}, {"/data.json", "application/json"}, {"/feed.xml", "text/xml"},
        {"/read.txt", "text/plain"},      {"/f.woff2", "font/woff2"},     {"/doc.pdf", "application/pdf"},
        {"/unknown.xyz", "text/html"},    {"/noextension", "text/html"},  {"/pics.old/page", "text/html"},
    };
    for (const Case& c : cases) EXPECT_EQ(ContentTypeOf(c.path), c.type) << c.path;
}

TEST(PortSearch, SkipsThePortsTheBrowserRefuses) {
    // Each refused port is paired with its neighbours (5062 beside 5061, 6664 and 6670 around the
    // refused 6665 to 6669) so the boundaries are pinned; 65535 and the common 8080 pass.
    for (int port : {5060, 5061, 6000, 6566, 6665, 6669, 6697, 10080}) EXPECT_TRUE(IsRefusedByBrowser(port)) << port;
    for (int port : {5055, 5056, 5062, 6664, 6670, 8080, 65535}) EXPECT_FALSE(IsRefusedByBrowser(port)) << port;
}

}  // namespace
}  // namespace quill::viewer
