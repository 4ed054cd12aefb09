/*
 * Builds small archives in memory, serves them through TEbookManager::ServePage (directly or
 * through test::Served), and checks status, body, headers and the effect on the pending navigation
 * in the history. The Host and the page secret decide first whether a request is answered at all.
 * After that come the login, the entry lookup by key, inflation within the limit, highlighting of
 * HTML text, and the choice to send the archive's stored deflate stream. Slow work such as key
 * derivation and the one-time stream check comes back as a Deferred callable that the caller runs
 * with a stop token, repeating while a further Deferred follows. EntryChecks shares and remembers
 * those stream checks across requests and threads.
 */
#include "ViewerTestSupport.h"

#include "package/PasswordVerifier.h"
#include "package/Streams.h"
#include "package/ZStreams.h"
#include "viewer/core/GeneratedPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <stop_token>
#include <thread>

namespace quill::viewer {
namespace {

using test::BasicAuth;
using test::EbookSettings;
using test::OfflineEbook;
using test::Request;

// Held as std::string so they compare directly with response bodies and with the case tables'
// expected bodies.
const std::string NotPending(TransactionNotInitiatedText);
const std::string NotFound(PageNotFoundText);

// The viewer's engine is answered whether a navigation is pending or not; its missing page
// still commits one pending navigation.
TEST(ServePage, AnswersTheEngineWithOrWithoutAPendingNavigation) {
    auto ebook = OfflineEbook({}, {{"index.htm", "<p>start</p>"}});
    TEbookManager& manager = *ebook.Manager;
    const std::string navigation = manager.BuildNavigationPage();
    struct Case {
        const char* path;
        std::string body;
        bool noCache;
    };
    // The empty path and "/" give an empty body without Cache-Control. Every other path is
    // answered no-cache, and the missing page's text also comes under status 200.
    const Case cases[] = {
        {"", "", false},
        {"/", "", false},
        {"/navigation_bar/navigate.h", navigation, true},
        {"/index.htm", "<p>start</p>", true},
        {"/missing.htm", NotFound, true},
    };
    // Each path runs twice, idle and after one AddTransaction, and the loop's commits leave the
    // history empty before the next run.
    for (const bool pending : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.path) + (pending ? " pending" : " idle"));
            TTransaction_history& history = *manager.History;
            if (pending) history.AddTransaction("navigation");
            PageResponse response = test::Served(manager, Request(c.path));
            EXPECT_EQ(response.Status, 200);
            EXPECT_EQ(response.Body, c.body);
            EXPECT_EQ(response.Header("Cache-Control"), c.noCache ? "no-cache" : "");
            // Only the missing page consumes the pending navigation. Every other answer, including
            // the empty root body, leaves it pending.
            EXPECT_EQ(history.HasPending(), pending && c.body != NotFound);
            while (history.HasPending()) history.CommitNext();
        }
}

// Any other client gets the answer given while nothing is pending, and commits nothing.
TEST(ServePage, RefusesEveryOtherClientAndLeavesThePendingNavigation) {
    EbookSettings settings;
    settings.Users = {"anna=secret"};
    auto ebook = OfflineEbook(settings, {{"index.htm", "<p>start</p>"}});
    TEbookManager& manager = *ebook.Manager;
    manager.History->AddTransaction("navigation");
    const std::string& secret = test::EngineSecret;
    // Each value differs from test::EngineSecret in one way: absent, empty, one character short,
    // one character longer, or a changed first character. Every one of them counts as a foreign
    // client.
    const std::optional<std::string> foreignSecrets[] = {
        std::nullopt, "", "wrong", secret.substr(0, secret.size() - 1), secret + "x", "X" + secret.substr(1)};
    for (const auto& sent : foreignSecrets)
        for (const char* path : {"/index.htm", "/missing.htm", "/navigation_bar/navigate.h", "/navigation_bar/about.h",
                                 "/config.ini"}) {
            SCOPED_TRACE(std::string(path) + " with " + sent.value_or("no secret"));
            PageRequest request = test::ForeignRequest(path, sent);
            // Valid credentials go along to show that a login does not lift the refusal.
            request.Authorization = BasicAuth("anna", "secret");
            PageResponse response = test::Served(manager, request);
            EXPECT_EQ(response.Status, 200);
            EXPECT_EQ(response.Body, NotPending);
            EXPECT_EQ(response.Header("Cache-Control"), "no-cache");
        }
    // After thirty refused requests the navigation is still pending, nothing was committed
    // (CommitIndex stays -1), and the login was never recorded as passing.
    EXPECT_TRUE(manager.History->HasPending());
    EXPECT_EQ(manager.History->CommitIndex(), -1);
    EXPECT_FALSE(manager.Authorized);
    // The root answers a foreign client with an empty body, just as it answers the engine.
    EXPECT_EQ(test::Served(manager, test::ForeignRequest("/")).Body, "");
}

// The engine sends the secret with the requests of any page in the window, so every answer with
// a body keeps pages of other origins out; the empty answers need no policy.
TEST(ServePage, EveryAnswerWithABodyIsForTheBooksOwnOriginOnly) {
    EbookSettings settings;
    settings.Users = {"anna=secret"};
    // A raw archive keeps each entry exactly as given: deflated text, an empty deflated entry, and
    // bad.htm as a stream that fails to inflate.
    test::Ebook ebook(test::BuildRawArchive({{"config.ini", test::Deflate(test::SettingsText(settings))},
                                             {"folioview.dll", test::Deflate("library")},
                                             {"data.js", test::Deflate("var data = 'the book';")},
                                             {"index.htm", test::Deflate("<p>the book's text</p>")},
                                             {"empty.htm", test::Deflate("")},
                                             {"bad.htm", "\x78\x9c\xff\xff\xff\xff"}}),
                      test::Offline());
    TEbookManager& manager = *ebook.Manager;
    const std::string login = BasicAuth("anna", "secret");
    struct Case {
        const char* what;
        PageRequest request;
        const char* policy;
    };
    PageRequest deflate = Request("/data.js", login);
    // With AcceptsDeflate set, this request gets the archive's stored stream, which is the "stored
    // stream" case below.
    deflate.AcceptsDeflate = true;
    // Every answer that has a body is marked same-origin, including the login prompt, the
    // foreign-client refusal, the not-found text and the inflate error. The root's empty body has
    // no policy, and neither has the 403 for a foreign Host, even though that request carries the
    // secret and a login.
    const Case cases[] = {
        {"navigation page", Request("/navigation_bar/navigate.h"), "same-origin"},
        {"about page", Request("/navigation_bar/about.h"), "same-origin"},
        {"login prompt", Request("/data.js"), "same-origin"},
        {"script after the login", Request("/data.js", login), "same-origin"},
        {"stored stream", deflate, "same-origin"},
        {"page not found", Request("/missing.htm", login), "same-origin"},
        {"empty entry", Request("/empty.htm", login), "same-origin"},
        {"damaged entry", Request("/bad.htm", login), "same-origin"},
        {"another client", test::ForeignRequest("/data.js"), "same-origin"},
        {"root", Request("/"), ""},
        {"foreign Host", PageRequest{"/data.js", "evil.example:5055", login, false, test::EngineSecret}, ""},
    };
    for (const Case& c : cases) {
        const PageResponse response = test::Served(manager, c.request);
        EXPECT_EQ(response.Header("Cross-Origin-Resource-Policy"), c.policy) << c.what;
    }
    // Highlighting rewrites the body, and the rewritten answer must still carry the policy.
    manager.SetHighlight("book", false);
    EXPECT_EQ(test::Served(manager, Request("/index.htm", login)).Header("Cross-Origin-Resource-Policy"),
              "same-origin");
}

TEST(EbookManager, TakesAUsableSecretOrDrawsOne) {
    test::Ebook given({{"index.htm", "x"}}, test::Offline());
    // A non-empty usable secret given in the options is kept unchanged.
    EXPECT_EQ(given.Manager->PageSecret(), test::EngineSecret);

    ManagerOptions drawn = test::Offline();
    // Clearing the secret makes the manager draw one: 64 characters, different for each manager.
    drawn.PageSecret.clear();
    test::Ebook first({{"index.htm", "x"}}, drawn);
    test::Ebook second({{"index.htm", "x"}}, drawn);
    EXPECT_EQ(first.Manager->PageSecret().size(), 64u);
    EXPECT_NE(first.Manager->PageSecret(), second.Manager->PageSecret());
    // Sent by the engine as it is, so no blank, control character or byte beyond ASCII.
    for (const char* unusable : {"a b", "a\r\nX-Other: 1", "tab\there", "caf\xc3\xa9"}) {
        ManagerOptions options = test::Offline();
        options.PageSecret = unusable;
        // Such a secret makes construction throw std::runtime_error.
        EXPECT_THROW(test::Ebook({{"index.htm", "x"}}, options), std::runtime_error) << unusable;
    }
}

TEST(ServePage, ForeignHostGetsForbiddenAndNothingElse) {
    auto ebook = OfflineEbook({}, {{"index.htm", "page"}});
    ebook.Manager->History->AddTransaction("navigation");
    // No host in this list matches the served one exactly: another name, a missing, longer or
    // different port, an appended domain, or nothing at all.
    for (const char* host : {"localhost:5055", "127.0.0.1", "127.0.0.1:50550", "127.0.0.1:5055.evil.example",
                             "evil.example:5055", "", "127.0.0.1:5056"}) {
        for (const char* path : {"/", "/index.htm", "/navigation_bar/navigate.h", "/missing.htm"}) {
            // No secret and no credentials are sent. The 403 has no body and no headers, and the
            // pending navigation survives every one of them.
            PageResponse response = test::Served(*ebook.Manager, PageRequest{path, host, std::nullopt, false, std::nullopt});
            EXPECT_EQ(response.Status, 403) << host << path;
            EXPECT_TRUE(response.Body.empty());
            EXPECT_TRUE(response.Headers.empty());
        }
    }
    EXPECT_TRUE(ebook.Manager->History->HasPending());
}

TEST(ServePage, FindsEntriesByKeyAndAppendsEveryMatch) {
    // Names are stored with backslashes and mixed case. Two names fold to one key, one entry is
    // empty, one sits under the generated pages' folder with another letter case, and one contains
    // a '+'.
    auto ebook = OfflineEbook({}, {{"index.htm", "<p>index</p>"},
                                   {"sub\\page.htm", "sub page"},
                                   {"twice.htm", "first;"},
                                   {"TWICE.HTM", "second"},
                                   {"empty.htm", ""},
                                   {"navigation_bar\\Navigate.h", "an entry"},
                                   {"c++.htm", "plus"}});
    TEbookManager& manager = *ebook.Manager;
    struct Case {
        const char* path;
        std::string body;
    };
    // Lookup folds case, so any casing finds index.htm, but a backslash in the request is not read
    // as a separator. Matching entries are joined in archive order ("first;second"), and an empty
    // entry counts as missing. "Navigate.h" answers from the archive and not the generated page,
    // and "/c  .htm" shows that spaces never stand for '+'. config.ini is served like any other
    // entry.
    const Case cases[] = {
        {"/index.htm", "<p>index</p>"},
        {"/INDEX.HTM", "<p>index</p>"},
        {"/Index.Htm", "<p>index</p>"},
        {"/sub/page.htm", "sub page"},
        {"/sub\\page.htm", NotFound},
        {"/twice.htm", "first;second"},
        {"/empty.htm", NotFound},
        {"/navigation_bar/Navigate.h", "an entry"},
        {"/c++.htm", "plus"},
        {"/c  .htm", NotFound},
        {"/config.ini", test::SettingsText({})},
    };
    // Each case starts with one pending navigation. Every found entry leaves it pending, and only
    // the not-found answer consumes it.
    for (const Case& c : cases) {
        manager.History->AddTransaction("navigation");
        EXPECT_EQ(test::Served(manager, Request(c.path)).Body, c.body) << c.path;
        EXPECT_EQ(manager.History->HasPending(), c.body != NotFound) << c.path;
        manager.History->CommitNext();
    }
}

TEST(ServePage, ContentTypeFollowsTheEntryAndGeneratedPagesAreHtml) {
    auto ebook = OfflineEbook({}, {{"style.css", "p{}"}, {"pic.PNG", "png"}, {"odd.xyz", "x"}});
    TEbookManager& manager = *ebook.Manager;
    manager.History->AddTransaction("navigation");
    EXPECT_EQ(test::Served(manager, Request("/style.css")).Header("Content-Type"), "text/css");
    // The entry is stored as "pic.PNG", but the request "/pic.png" finds it through the folded key
    // and takes its type from the extension.
    EXPECT_EQ(test::Served(manager, Request("/pic.png")).Header("Content-Type"), "image/png");
    EXPECT_EQ(test::Served(manager, Request("/odd.xyz")).Header("Content-Type"), "text/html");
    // Bookmark names and the about text are UTF-8; without the charset the browser guesses another.
    EXPECT_EQ(test::Served(manager, Request("/navigation_bar/about.h")).Header("Content-Type"),
              "text/html; charset=utf-8");
    EXPECT_EQ(test::Served(manager, Request("/navigation_bar/navigate.h")).Header("Content-Type"),
              "text/html; charset=utf-8");
    // The not-found answer is plain text/html with no charset, whatever extension the missing path
    // has.
    EXPECT_EQ(test::Served(manager, Request("/missing.css")).Header("Content-Type"), "text/html");
}

TEST(ServePage, DamagedEntryAnswersTheZlibErrorUnderStatus200) {
    // The expected body comes from DecompressStream itself, so the comparison holds whatever
    // zlib's message says.
    const std::string damaged = "\x78\x9c\xff\xff\xff\xff";
    std::string zlibText;
    try {
        MemoryView source(damaged.data(), damaged.size());
        MemoryStream sink;
        DecompressStream(source, sink);
    } catch (const ZlibError& error) {
        zlibText = error.what();
    }
    ASSERT_FALSE(zlibText.empty());
    test::Ebook ebook(test::BuildRawArchive({{"config.ini", test::Deflate(test::SettingsText({}))},
                                             {"bad.htm", damaged}}),
                      test::Offline());
    ebook.Manager->History->AddTransaction("navigation");
    PageResponse response = test::Served(*ebook.Manager, Request("/bad.htm"));
    EXPECT_EQ(response.Status, 200);
    EXPECT_EQ(response.Body, zlibText);
    // The error answer comes under status 200 and leaves the navigation pending, unlike the
    // not-found page.
    EXPECT_TRUE(ebook.Manager->History->HasPending());
}

TEST(ServePage, LoginIsAskedForEntriesOnlyAndOnEveryRequest) {
    EbookSettings settings;
    // anna is listed twice with different passwords, bob has an empty password, and carl has a
    // verifier built by MakePasswordVerifier.
    settings.Users = {"anna=secret", "bob=", "carl=" + MakePasswordVerifier("pass word", 1000), "anna=second"};
    auto ebook = OfflineEbook(settings, {{"index.htm", "page"}});
    TEbookManager& manager = *ebook.Manager;
    manager.History->AddTransaction("navigation");
    EXPECT_FALSE(manager.Authorized);

    // Without credentials an entry gets 401 with a Basic challenge, no-cache and a body that
    // mentions 401.
    PageResponse refused = test::Served(manager, Request("/index.htm"));
    EXPECT_EQ(refused.Status, 401);
    EXPECT_EQ(refused.Header("WWW-Authenticate"), "Basic realm=\"Protected\"");
    EXPECT_EQ(refused.Header("Cache-Control"), "no-cache");
    EXPECT_NE(refused.Body.find("401"), std::string::npos);
    // The generated pages need no login; a missing page is refused before it is looked up.
    EXPECT_EQ(test::Served(manager, Request("/navigation_bar/navigate.h")).Status, 200);
    EXPECT_EQ(test::Served(manager, Request("/missing.htm")).Status, 401);
    EXPECT_TRUE(manager.History->HasPending());

    struct Case {
        std::string authorization;
        bool accepted;
    };
    // Either of anna's passwords is accepted. Names and passwords are case-sensitive, and bob
    // passes only with an empty password. carl is asked twice to cover a repeat after passing. NUL
    // bytes around the name and password do not cause a refusal, and the scheme word is matched
    // without case. Other schemes, bad Base64, a bare "Basic" and an empty header are refused.
    const Case cases[] = {
        {BasicAuth("anna", "wrong"), false},
        {BasicAuth("anna", "secret"), true},
        {BasicAuth("anna", "second"), true},
        {BasicAuth("Anna", "secret"), false},
        {BasicAuth("anna", "SECRET"), false},
        {BasicAuth("bob", ""), true},
        {BasicAuth("bob", "x"), false},
        {BasicAuth("carl", "pass word"), true},
        {BasicAuth("carl", "pass word"), true},
        {BasicAuth("carl", "pass"), false},
        {"Basic " + test::Base64("carl:pass word:more"), false},
        {"Basic " + test::Base64(std::string("\0anna\0:secret\0", 14)), true},
        {"basic " + test::Base64("anna:secret"), true},
        {"Bearer " + test::Base64("anna:secret"), false},
        {"Digest username=\"anna\"", false},
        {"Basic !!!", false},
        {"Basic", false},
        {"", false},
    };
    for (const Case& c : cases) {
        PageResponse response = test::Served(manager, Request("/index.htm", c.authorization));
        EXPECT_EQ(response.Status, c.accepted ? 200 : 401) << c.authorization;
        EXPECT_EQ(response.Body == "page", c.accepted) << c.authorization;
    }
    // Authorized turns true once any credentials have passed.
    EXPECT_TRUE(manager.Authorized);
    // Passing once does not open the ebook to requests without credentials.
    EXPECT_EQ(test::Served(manager, Request("/index.htm")).Status, 401);
}

// The key derivation is work the answer leaves for the server's workers; it owns what it uses,
// so it may run after the manager is gone, and then answers nothing.
TEST(ServePage, LeavesTheKeyDerivationToTheServersWorkers) {
    EbookSettings settings;
    settings.Users = {"anna=" + MakePasswordVerifier("secret", 1000), "bob=" + MakePasswordVerifier("b", 1000)};
    auto ebook = OfflineEbook(settings, {{"index.htm", "page"}});
    // ask calls ServePage directly, so any deferred work comes back to the test instead of being
    // run.
    const auto ask = [&](const char* password, const char* name = "anna") {
        return ebook.Manager->ServePage(Request("/index.htm", BasicAuth(name, password)));
    };
    PageResponse first = ask("secret");
    // A verifier login defers, and DerivesKey marks the work as a derivation. Authorized stays
    // false until that work has run.
    ASSERT_TRUE(first.Deferred);
    EXPECT_TRUE(first.DerivesKey) << "a derivation waits apart from other deferred work";
    EXPECT_FALSE(ebook.Manager->Authorized);
    // A default-constructed stop_token can never be stopped, so the work runs to the end.
    PageResponse served = first.Deferred(std::stop_token());
    EXPECT_FALSE(served.DerivesKey);
    // The entry's first answer leaves the check of its stream to the workers as well.
    while (served.Deferred) served = served.Deferred(std::stop_token());
    // The entry's answer comes back as a stream; ReadStreamIntoBody gathers it into Body for the
    // comparison.
    served.ReadStreamIntoBody();
    EXPECT_EQ(served.Body, "page");
    EXPECT_TRUE(ebook.Manager->Authorized);
    // Credentials that passed are answered at once; others derive again.
    EXPECT_FALSE(ask("secret").Deferred);
    PageResponse wrong = ask("wrong");
    PageResponse right = ask("b", "bob");
    ASSERT_TRUE(wrong.Deferred);
    ASSERT_TRUE(right.Deferred);

    std::stop_source stopped;
    // With a stop already requested, running the derivation gives an answer that carries no
    // further Deferred.
    stopped.request_stop();
    EXPECT_FALSE(ask("other").Deferred(stopped.get_token()).Deferred);
    // The two derivations still held are run after the manager is destroyed, and each answers with
    // an empty body and no stream.
    ebook.Manager.reset();
    for (PageResponse* late : {&wrong, &right}) {
        const PageResponse answer = late->Deferred(std::stop_token());
        EXPECT_TRUE(answer.Body.empty());
        EXPECT_FALSE(answer.Stream);
    }
}

TEST(ServePage, EbookWithoutUsersNeedsNoLogin) {
    auto ebook = OfflineEbook({}, {{"index.htm", "page"}});
    // Without a [users] list the manager is authorized from the start, and an Authorization header
    // of any scheme is ignored.
    EXPECT_TRUE(ebook.Manager->Authorized);
    ebook.Manager->History->AddTransaction("navigation");
    EXPECT_EQ(test::Served(*ebook.Manager, Request("/index.htm", "Bearer x")).Body, "page");
}

TEST(ServePage, HighlightsOutsideTagsWithTheTypedText) {
    const std::string page = "<a title=\"word\">A word and a Word</a>";
    auto ebook = OfflineEbook({}, {{"page.htm", page}});
    TEbookManager& manager = *ebook.Manager;
    manager.History->AddTransaction("navigation");
    EXPECT_EQ(test::Served(manager, Request("/page.htm")).Body, page);

    // Without match case, both "word" and "Word" in the text are wrapped in a span that holds the
    // typed "WORD". The title attribute inside the tag stays untouched.
    const std::string span = "<span style=\"background:yellow;mso-highlight:yellow\">WORD</span>";
    manager.SetHighlight("WORD", false);
    EXPECT_EQ(test::Served(manager, Request("/page.htm")).Body,
              "<a title=\"word\">A " + span + " and a " + span + "</a>");
    // With match case only the exact "Word" is marked.
    manager.SetHighlight("Word", true);
    EXPECT_EQ(test::Served(manager, Request("/page.htm")).Body,
              "<a title=\"word\">A word and a <span style=\"background:yellow;mso-highlight:yellow\">Word</span></a>");
    // ClearHighlight restores the page but keeps the last typed text.
    manager.ClearHighlight();
    EXPECT_EQ(test::Served(manager, Request("/page.htm")).Body, page);
    EXPECT_EQ(manager.Highlight().SearchText, "Word");
}

// Marks go only where a reader of an HTML page sees text; every other entry goes out unchanged
// (and still as the stored stream when the request takes deflate), so a search does not break
// the page's title, scripts and style sheets.
TEST(ServePage, HighlightsOnlyTheTextOfHtmlPages) {
    const std::string page =
        "<html><head><title>color</title><style>p { color: red }</style><script>var color;</script></head>"
        "<body><!-- color --><p class=\"color\">Color</p><textarea>color</textarea></body></html>";
    // Only the paragraph's text is marked; '#' marks where the span goes. The title, style,
    // script, comment, attribute value and textarea keep their "color".
    const std::string marked =
        "<html><head><title>color</title><style>p { color: red }</style><script>var color;</script></head>"
        "<body><!-- color --><p class=\"color\">#</p><textarea>color</textarea></body></html>";
    // The first three entries count as HTML pages: ".htm", ".XHTML", and a name without an
    // extension in a folder whose own name has a dot. Every other entry goes out unchanged.
    const std::vector<std::pair<std::string, std::string>> pages = {
        {"page.htm", page}, {"page.XHTML", page}, {"pics.old\\page", page}, {"style.css", page},
        {"app.js", page},   {"notes.txt", page},  {"data.json", page},       {"pic.svg", page},
        {"logo.jpeg", page}, {"app.exe", page}};
    std::vector<test::TestEntry> entries = {{"config.ini", test::Deflate(test::SettingsText({}))}};
    for (const auto& [name, text] : pages) entries.push_back({name, test::Deflate(text)});
    test::Ebook ebook(test::BuildRawArchive(entries), test::Offline());
    TEbookManager& manager = *ebook.Manager;
    manager.History->AddTransaction("navigation");
    manager.SetHighlight("COLOR", false);
    const std::string span = "<span style=\"background:yellow;mso-highlight:yellow\">COLOR</span>";
    // Splices the span in place of the '#' placeholder.
    const std::string expected = marked.substr(0, marked.find('#')) + span + marked.substr(marked.find('#') + 1);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::string path = "/" + pages[i].first;
        std::replace(path.begin(), path.end(), '\\', '/');
        const bool isPage = i < 3;
        SCOPED_TRACE(path);
        EXPECT_EQ(test::Served(manager, Request(path)).Body, isPage ? expected : page);
        PageRequest deflating = Request(path);
        deflating.AcceptsDeflate = true;
        const PageResponse response = test::Served(manager, deflating);
        // Pages are inflated and marked even when the request takes deflate, while other entries
        // go out as their stored bytes. The bytes come from entries[i + 1] because config.ini is
        // entry 0.
        EXPECT_EQ(response.Header("Content-Encoding"), isPage ? "" : "deflate");
        EXPECT_EQ(response.Body, isPage ? expected : entries[i + 1].Data);
    }
}

// A page far larger than a piece is marked while it is inflated: matches cut by a piece's end,
// and tags, comments and scripts reaching across pieces, are marked as in a small page.
TEST(ServePage, HighlightsALargePageAsItIsSent) {
    std::string page, expected;
    const std::string span = "<span style=\"background:yellow;mso-highlight:yellow\">needle</span>";
    // pad runs through lengths 0 to 12, so the matches and tag edges fall at shifting offsets
    // against the piece boundaries until the page passes 300000 bytes. Only the visible "Needle"
    // in each paragraph becomes a span with the typed "needle".
    for (int i = 0; page.size() < 300000; ++i) {
        const std::string pad(static_cast<std::size_t>(i % 13), 'x');
        const std::string tail = "<script>" + pad + " needle </script><!-- needle " + pad + "-->\n";
        page += "<p title=\"needle\">" + pad + "Needle" + pad + "</p>" + tail;
        expected += "<p title=\"needle\">" + pad + span + pad + "</p>" + tail;
    }
    auto ebook = OfflineEbook({}, {{"big.htm", page}});
    ebook.Manager->History->AddTransaction("navigation");
    ebook.Manager->SetHighlight("needle", false);
    PageResponse response = ebook.Manager->ServePage(Request("/big.htm"));
    while (response.Deferred) response = response.Deferred(std::stop_token());
    ASSERT_TRUE(response.Stream);
    std::string body;
    char buffer[1000];  // pieces of an odd size, as a slow client takes them
    while (std::size_t n = response.Stream->Read(buffer, sizeof buffer)) body.append(buffer, n);
    // Comparing with == keeps a failure from printing both 300 KB bodies; only their sizes are
    // shown.
    EXPECT_TRUE(body == expected) << body.size() << " bytes, expected " << expected.size();
}

// A request that takes deflate gets a single entry's zlib stream as the archive holds it; what
// needs inflating (several entries, a damaged stream, highlighting) is inflated as before.
TEST(ServePage, SendsTheStoredStreamWhenTheRequestTakesDeflate) {
    const std::string page = "<p>a word</p>";
    const std::string damaged = "\x78\x9c\xff\xff\xff\xff";
    // The stored answer must equal Deflate(page, 1) byte for byte, which shows that the body is
    // the archive's own stream. The other entries cover joined matches, an empty entry and a
    // damaged stream.
    test::Ebook ebook(test::BuildRawArchive({{"config.ini", test::Deflate(test::SettingsText({}))},
                                             {"index.htm", test::Deflate(page, 1)},
                                             {"twice.htm", test::Deflate("first;")},
                                             {"TWICE.HTM", test::Deflate("second")},
                                             {"empty.htm", test::Deflate("")},
                                             {"bad.htm", damaged}}),
                      test::Offline());
    TEbookManager& manager = *ebook.Manager;
    manager.History->AddTransaction("navigation");
    const auto serve = [&](const char* path) {
        PageRequest request = Request(path);
        request.AcceptsDeflate = true;
        return test::Served(manager, request);
    };
    PageResponse stored = serve("/index.htm");
    EXPECT_EQ(stored.Header("Content-Encoding"), "deflate");
    // A cache keeps the two answers apart; the generated pages are one answer.
    EXPECT_EQ(stored.Header("Vary"), "Accept-Encoding");
    // A plain request for an entry carries Vary as well, so both forms of one answer name it.
    EXPECT_EQ(test::Served(manager, Request("/index.htm")).Header("Vary"), "Accept-Encoding");
    EXPECT_EQ(serve("/navigation_bar/navigate.h").Header("Vary"), "");
    EXPECT_EQ(stored.Body, test::Deflate(page, 1));
    EXPECT_EQ(stored.Header("Content-Type"), "text/html");

    // Joined entries, the damaged stream and the empty entry are inflated or answered as text,
    // never sent as the stored encoding.
    EXPECT_EQ(serve("/twice.htm").Body, "first;second");
    EXPECT_EQ(serve("/twice.htm").Header("Content-Encoding"), "");
    PageResponse bad = serve("/bad.htm");
    EXPECT_EQ(bad.Header("Content-Encoding"), "");
    EXPECT_NE(bad.Body.find("error"), std::string::npos) << bad.Body;
    EXPECT_EQ(serve("/empty.htm").Body, NotFound);
    // A fresh navigation is added before the highlight; with a search set, even the single stored
    // entry is inflated so that it can be marked.
    manager.History->AddTransaction("navigation");
    manager.SetHighlight("word", false);
    PageResponse marked = serve("/index.htm");
    EXPECT_EQ(marked.Header("Content-Encoding"), "");
    EXPECT_NE(marked.Body.find("<span"), std::string::npos);
}

// What DecompressStream raises for the stream; empty when it inflates.
std::string ZlibTextOf(const std::string& stream) {
    try {
        MemoryView source(stream.data(), stream.size());
        MemoryStream sink;
        DecompressStream(source, sink);
    } catch (const ZlibError& error) {
        return error.what();
    }
    return {};
}

// The three kinds of request the damaged-entry and limit tests ask for each entry.
enum class Asks { Plain, Deflate, Highlighted };

// Sets or clears the highlight on the manager for each call, so a Plain or Deflate call after a
// Highlighted one serves unmarked.
PageResponse ServedAs(TEbookManager& manager, const std::string& path, Asks asks) {
    PageRequest request = Request(path);
    request.AcceptsDeflate = asks == Asks::Deflate;
    if (asks == Asks::Highlighted)
        manager.SetHighlight("word", false);
    else
        manager.ClearHighlight();
    return test::Served(manager, request);
}

// A damaged entry gets one answer whatever the request takes: the error's text, as a page. Not
// the stored stream (a blank or cut page in the window), not the bytes inflated before the fault.
TEST(ServePage, DamagedEntryGetsOneAnswerWhateverTheRequestTakes) {
    std::string page;
    // A page over 100000 bytes puts the damage well after inflated output has started.
    for (int i = 0; page.size() < 100000; ++i) page += "<p>a word, line " + std::to_string(i) + "</p>\n";
    const std::string whole = test::Deflate(page, 1);
    std::string flipped = whole;
    // XOR with 0x55 alters a byte in the middle of the stream. Flipping the last bit hits the
    // Adler-32 trailer that ends every zlib stream, and the cut entry loses its last 10 bytes.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
    std::string badChecksum = whole;
    badChecksum.back() = static_cast<char>(badChecksum.back() ^ 1);
    const std::vector<test::TestEntry> damaged = {
        {"flipped.htm", flipped}, {"checksum.htm", badChecksum}, {"cut.htm", whole.substr(0, whole.size() - 10)}};
    std::vector<test::TestEntry> entries = {{"config.ini", test::Deflate(test::SettingsText({}))}};
    entries.insert(entries.end(), damaged.begin(), damaged.end());
    test::Ebook ebook(test::BuildRawArchive(entries), test::Offline());
    TEbookManager& manager = *ebook.Manager;
    manager.History->AddTransaction("navigation");
    for (const test::TestEntry& entry : damaged) {
        const std::string error = ZlibTextOf(entry.Data);
        ASSERT_FALSE(error.empty()) << entry.Name;
        // Deflate is asked both first and last, so the answer stays the same whatever kind of
        // request came before it.
        for (Asks asks : {Asks::Deflate, Asks::Plain, Asks::Highlighted, Asks::Deflate}) {
            SCOPED_TRACE(entry.Name + " asked as " + std::to_string(static_cast<int>(asks)));
            const PageResponse response = ServedAs(manager, "/" + entry.Name, asks);
            EXPECT_EQ(response.Status, 200);
            EXPECT_EQ(response.Body, error);
            EXPECT_EQ(response.Header("Content-Encoding"), "");
            EXPECT_EQ(response.Header("Content-Type"), "text/html");
            // An error answer never commits the navigation.
            EXPECT_TRUE(manager.History->HasPending());
        }
    }
}

// The whole-stream check is slow work for the server to run off its I/O threads, done once per
// entry: later requests, of any kind and from any thread, are answered at once.
TEST(ServePage, ChecksEachEntryOnceAndRemembers) {
    auto ebook = OfflineEbook({}, {{"index.htm", "<p>a word</p>"}, {"empty.htm", ""}, {"late.htm", "late"}});
    TEbookManager& manager = *ebook.Manager;
    manager.History->AddTransaction("navigation");
    // The entry has not been checked yet, so the first answer holds only the deferred check and no
    // stream.
    PageResponse first = manager.ServePage(Request("/index.htm"));
    ASSERT_TRUE(first.Deferred);
    EXPECT_FALSE(first.Stream);
    std::stop_source stop;
    stop.request_stop();
    // The check runs with its stop already requested and gives no stream, so the entry is not
    // counted as checked.
    const PageResponse stopped = first.Deferred(stop.get_token());
    EXPECT_FALSE(stopped.Stream);
    EXPECT_TRUE(manager.ServePage(Request("/index.htm")).Deferred) << "a stopped check is not remembered";

    std::vector<std::thread> threads;
    std::vector<std::string> bodies(8);
    // Eight threads serve the same entry at once through one manager, and each gets the whole
    // page.
    for (std::size_t i = 0; i < bodies.size(); ++i)
        threads.emplace_back([&, i] { bodies[i] = test::Served(manager, Request("/index.htm")).Body; });
    for (std::thread& thread : threads) thread.join();
    for (const std::string& body : bodies) EXPECT_EQ(body, "<p>a word</p>");
    for (Asks asks : {Asks::Plain, Asks::Deflate, Asks::Highlighted}) {
        PageRequest request = Request("/index.htm");
        request.AcceptsDeflate = asks == Asks::Deflate;
        if (asks == Asks::Highlighted) manager.SetHighlight("word", false);
        // Once checked, the entry answers without deferral for every kind of request.
        EXPECT_FALSE(manager.ServePage(request).Deferred);
    }
    // An empty entry is remembered too, and still commits each time it is asked for.
    EXPECT_EQ(test::Served(manager, Request("/empty.htm")).Body, NotFound);
    // The empty entry is answered at once on the second request and still commits the new
    // navigation.
    manager.History->AddTransaction("navigation");
    const PageResponse again = manager.ServePage(Request("/empty.htm"));
    EXPECT_FALSE(again.Deferred);
    EXPECT_EQ(again.Body, NotFound);
    EXPECT_FALSE(manager.History->HasPending());

    // A check still waiting when the manager goes answers nothing and touches nothing of it.
    PageResponse late = manager.ServePage(Request("/late.htm"));
    ASSERT_TRUE(late.Deferred);
    ebook.Manager.reset();
    const PageResponse answer = late.Deferred(std::stop_token());
    EXPECT_TRUE(answer.Body.empty());
    EXPECT_FALSE(answer.Stream);
}

// Requests that come together for an entry not yet checked share the one check under way; a
// check given up (its connection closed) leaves no request waiting for it.
TEST(EntryChecks, RequestsTogetherShareTheCheckUnderWay) {
    // Long enough to check (tens of ms) that requests started together meet it under way.
    const std::string archive = test::BuildRawArchive(
        {{"config.ini", test::Deflate("")}, {"big.htm", test::DeflateBomb(std::uint64_t{64} << 20)}});
    // The invoker reads the archive bytes in place, and the string holding them outlives every
    // check.
    const TRes_invoker invoker(archive.data());
    constexpr auto Deadline = std::chrono::seconds(30);
    {
        // Four checks of the same entry start together. Inflations() stays at 1, which shows they
        // all shared the one inflation.
        EntryChecks checks(MaxInflatedEntrySize);
        std::vector<std::future<std::optional<EntryCheck>>> requests;
        for (int i = 0; i < 4; ++i)
            requests.push_back(std::async(std::launch::async, [&] { return checks.Check(invoker, 1, {}); }));
        for (auto& request : requests) {
            ASSERT_EQ(request.wait_for(Deadline), std::future_status::ready);
            const std::optional<EntryCheck> check = request.get();
            ASSERT_TRUE(check);
            EXPECT_TRUE(check->Error.empty()) << check->Error;
            EXPECT_FALSE(check->Empty);
        }
        EXPECT_EQ(checks.Inflations(), 1u);
    }
    EntryChecks checks(MaxInflatedEntrySize);
    std::stop_source closed, waiting;
    auto first = std::async(std::launch::async, [&] { return checks.Check(invoker, 1, closed.get_token()); });
    const auto start = std::chrono::steady_clock::now();
    while (checks.Inflations() == 0 && std::chrono::steady_clock::now() - start < Deadline) std::this_thread::yield();
    ASSERT_EQ(checks.Inflations(), 1u);
    auto second = std::async(std::launch::async, [&] { return checks.Check(invoker, 1, waiting.get_token()); });
    // Giving up the first request must not strand the second. The second still gets an error-free
    // result, and the entry counts as Known afterwards.
    closed.request_stop();
    const bool answered = second.wait_for(Deadline) == std::future_status::ready;
    waiting.request_stop();  // lets a request that waits for good end before the test does
    ASSERT_TRUE(answered) << "the request waits for a check that was given up";
    const std::optional<EntryCheck> check = second.get();
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->Error.empty());
    EXPECT_TRUE(checks.Known(1));
    first.get();
}

// Every inflation of a served entry is bounded; past the bound the answer is a clear error, the
// same for every kind of request, and nothing larger than the bound is ever inflated.
TEST(ServePage, EntriesPastTheInflateLimitGetAClearError) {
    ManagerOptions options = test::Offline();
    // The limit is inclusive: exactly 1000 bytes is served, 1001 bytes is refused, and the bomb is
    // far past it.
    options.InflateLimit = 1000;
    const std::string fits(1000, 'w'), over(1001, 'w');
    test::Ebook ebook(test::BuildRawArchive({{"config.ini", test::Deflate(test::SettingsText({}))},
                                             {"fits.htm", test::Deflate(fits)},
                                             {"over.htm", test::Deflate(over)},
                                             {"bomb.htm", test::DeflateBomb(std::uint64_t{1} << 20)}}),
                      std::move(options));
    TEbookManager& manager = *ebook.Manager;
    manager.History->AddTransaction("navigation");
    for (Asks asks : {Asks::Plain, Asks::Deflate, Asks::Highlighted}) {
        SCOPED_TRACE(static_cast<int>(asks));
        const PageResponse response = ServedAs(manager, "/fits.htm", asks);
        // Only the entry within the limit is sent as its stored stream to a deflate request.
        // Entries over the limit get the same error text for every kind of request.
        EXPECT_EQ(response.Header("Content-Encoding"), asks == Asks::Deflate ? "deflate" : "");
        EXPECT_EQ(response.Body, asks == Asks::Deflate ? test::Deflate(fits) : fits);
        for (const char* path : {"/over.htm", "/bomb.htm"})
            EXPECT_EQ(ServedAs(manager, path, asks).Body, "The page inflates to more than 1000 bytes.") << path;
    }
}

TEST(EbookManager, ReadsEverySettingsEntryAndOnlyThose) {
    // Both config.ini entries are read, taking the start page from the first and the users from
    // the second, so a login is required.
    test::Ebook two({{"config.ini", "[params]\r\nstart=first.htm\r\n"},
                     {"index.htm", "x"},
                     {"config.ini", "[users]\r\nanna=1\r\n"}},
                    test::Offline());
    EXPECT_EQ(two.Manager->Setup.StartPage, "first.htm");
    EXPECT_EQ(two.Manager->Setup.Users, std::vector<std::string>{"anna=1"});
    EXPECT_FALSE(two.Manager->Authorized);

    // "Config.ini" differs in case and "config.ini " has a trailing space, so neither is read. The
    // defaults stay: start page index.htm, no users and thus authorized, no highlight, and port
    // text "5055".
    test::Ebook near({{"Config.ini", "[params]\r\nstart=a.htm\r\n"}, {"config.ini ", "[users]\r\nanna=1\r\n"}},
                     test::Offline());
    EXPECT_EQ(near.Manager->Setup.StartPage, "index.htm");
    EXPECT_TRUE(near.Manager->Authorized);
    EXPECT_FALSE(near.Manager->Highlight().Highlight);
    EXPECT_EQ(near.Manager->PortText, "5055");
}

TEST(EbookManager, InstallsOneFilterThatTakesTheMouseOnlyWithoutContextMenu) {
    // Counts its live instances through alive, which shows how many hooks exist and that the
    // manager destroys its hook.
    struct Hook : InputHook {
        explicit Hook(int& alive) : alive_(alive) { ++alive_; }
        ~Hook() override { --alive_; }
        int& alive_;
    };
    for (bool context : {false, true}) {
        int alive = 0;
        std::optional<bool> filterMouse;
        ManagerOptions options = test::Offline();
        // InstallHooks is called with whether the mouse is taken, which is the opposite of the
        // Context setting. One hook is alive while the ebook exists and none after it.
        options.InstallHooks = [&](bool mouse) {
            filterMouse = mouse;
            return std::make_unique<Hook>(alive);
        };
        EbookSettings settings;
        settings.Context = context;
        {
            test::Ebook ebook({{"config.ini", test::SettingsText(settings)}}, options);
            EXPECT_EQ(filterMouse, !context);
            EXPECT_EQ(ebook.Manager->MouseHook, !context);
            EXPECT_EQ(alive, 1);
        }
        EXPECT_EQ(alive, 0);
    }
}

}  // namespace
}  // namespace quill::viewer
