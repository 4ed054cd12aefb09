// The viewer window's transactions, commands, new windows and closing on a real browser.
#include "BrowserSupport.h"
#include "package/Streams.h"
#include "package/ZStreams.h"

#include "support/LoopbackSockets.h"
#include "viewer/core/ViewerRules.h"
#include "viewer/ui/ViewerGlobals.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace quill::viewer::test {
namespace {

const std::vector<std::pair<std::string, std::string>> Pages = {
    {"index.htm", "<html><head><title>Start</title></head><body>start page</body></html>"},
    {"untitled.htm", "<html><body>no title here</body></html>"},
    {"other.htm", "<html><head><title>Other</title></head><body>other page</body></html>"},
    {"frames.htm", "<html><head><title>Framed</title></head><body><iframe src=\"frame.htm\"></iframe>"
                   "<iframe src=\"sub/frame2.htm\"></iframe></body></html>"},
    {"frame.htm", "<html><body>first frame</body></html>"},
    {"sub\\frame2.htm", "<html><body>second frame</body></html>"},
    {"links.htm", "<html><body><a id=\"closer\" href=\"closer.htm\">close</a></body></html>"},
    // Hides the console from later scripts, as a page might, before it asks to close.
    {"closer.htm", "<html><body>closing<script>console.info = function () {};"
                   "setTimeout(function () { window.close(); }, 100);</script></body></html>"},
};

QString Status(TForm1* window) { return window->StPanel2->text(); }

TEST(ViewerNavigation, EveryLocalLoadCommitsItsTransaction) {
    ViewedBook book({}, Pages);
    TForm1* window = book.Open();
    ASSERT_TRUE(WaitFirstPage(window, "index.htm"));
    EXPECT_EQ(Status(window), "Commited");
    EXPECT_EQ(window->StPanel1->text(), "Start");
    EXPECT_EQ(book.History().Count(), 1);
    EXPECT_EQ(book.History().Item(0).Url, book.Url("index.htm"));

    // An untitled page leaves the title panel as it was.
    ASSERT_TRUE(LoadsAfter(window, [&] { window->Navigate(book.Url("untitled.htm")); }, "untitled.htm"));
    EXPECT_EQ(window->StPanel1->text(), "Start");
    EXPECT_EQ(Status(window), "Commited");
    EXPECT_FALSE(book.History().HasPending());

    // A transaction left over (a print, say) is pending after the next load, and the timer
    // commits it once the browser is idle.
    book.History().AddTransaction("print::webpage");
    ASSERT_TRUE(LoadsAfter(window, [&] { window->Navigate(book.Url("other.htm")); }, "other.htm"));
    EXPECT_EQ(Status(window), "Pending");
    EXPECT_EQ(window->StPanel1->text(), "Other");
    EXPECT_EQ(window->TransTimer->interval(), TransTimerInterval);
    EXPECT_TRUE(window->TransTimer->isActive());
    EXPECT_TRUE(WaitFor([&] { return Status(window) == "T-Commited"; }, 5000));
    EXPECT_FALSE(book.History().HasPending());

    // A page from elsewhere adds no transaction; its load still commits a pending one.
    const int count = book.History().Count();
    book.History().AddTransaction("left over");
    ASSERT_TRUE(LoadsAfter(window, [&] { window->WebBrowser1->setHtml("<title>Here</title>elsewhere", QUrl("about:blank")); },
                           QUrl("about:blank")));
    EXPECT_EQ(book.History().Count(), count + 1);
    EXPECT_FALSE(book.History().HasPending());
}

// A page whose stored stream is damaged past its first bytes shows the error's text in the
// window, whether it goes out to the engine (which takes deflate) plain or highlighted.
TEST(ViewerNavigation, ADamagedPageShowsItsErrorInTheWindow) {
    std::string page;
    for (int i = 0; page.size() < 100000; ++i) page += "<p>a word, line " + std::to_string(i) + "</p>\n";
    std::string archive = BookArchive({}, {{"index.htm", "start"}, {"bad.htm", page}});
    const TResEntry bad = TRes_invoker(archive.data()).GetEntry(3);
    archive[static_cast<std::size_t>(bad.Offset + bad.Size / 2)] ^= 0x55;
    std::string error;
    try {
        MemoryView stream(archive.data() + bad.Offset, static_cast<std::size_t>(bad.Size));
        MemoryStream inflated;
        DecompressStream(stream, inflated);
    } catch (const ZlibError& zlibError) {
        error = zlibError.what();
    }
    ASSERT_FALSE(error.empty());
    ViewedBook book(std::move(archive));
    TForm1* window = book.Open();
    ASSERT_TRUE(WaitFirstPage(window, "index.htm"));
    ASSERT_TRUE(LoadsAfter(window, [&] { window->Navigate(book.Url("bad.htm")); }, "bad.htm"));
    EXPECT_EQ(PageText(window).toStdString(), error);
    ASSERT_TRUE(LoadsAfter(window, [&] { window->Navigate(book.Url("index.htm")); }, "index.htm"));
    book.Manager().SetHighlight("word", false);
    ASSERT_TRUE(LoadsAfter(window, [&] { window->Navigate(book.Url("bad.htm")); }, "bad.htm"));
    EXPECT_EQ(PageText(window).toStdString(), error);
}

TEST(ViewerNavigation, APageWithFramesLeavesNothingPending) {
    ViewedBook book({}, Pages);
    TForm1* window = book.Open();
    ASSERT_TRUE(WaitFirstPage(window, "index.htm"));
    const int before = book.History().Count();
    ASSERT_TRUE(LoadsAfter(window, [&] { window->Navigate(book.Url("frames.htm")); }, "frames.htm"));
    EXPECT_TRUE(WaitFor([&] { return !book.History().HasPending(); }, 1000));
    EXPECT_EQ(book.History().Count(), before + 3);  // the page and its two frames
    EXPECT_EQ(Status(window), "Commited");
    // Each frame's own load committed its transaction: the timer finds nothing left.
    QSignalSpy ticks(window->TransTimer, &QTimer::timeout);
    ASSERT_TRUE(window->TransTimer->isActive());
    ASSERT_TRUE(WaitFor([&] { return !ticks.isEmpty(); }, 5000));
    EXPECT_EQ(Status(window), "Commited");
    EXPECT_EQ(RunScript(window->WebBrowser1->page(),
                        "[...document.querySelectorAll('iframe')].map(f => f.contentDocument.body.innerText).join('|')")
                  .toString(),
              "first frame|second frame");
}

TEST(ViewerNavigation, CommandsNavigateAndBackForwardFollowTheHistory) {
    ViewedBook book({}, Pages);
    TForm1* window = book.Open();
    ASSERT_TRUE(WaitFirstPage(window, "index.htm"));
    EXPECT_TRUE(window->SpeedButton1->isEnabled());  // enabled until the browser says otherwise
    EXPECT_TRUE(window->SpeedButton2->isEnabled());

    const struct {
        const char* what;
        std::function<void()> command;
        const char* page;
    } commands[] = {
        {"About", [&] { window->SpeedButton7->click(); }, "navigation_bar/about.h"},
        {"Show start page", [&] { window->Showstartpage1->trigger(); }, "navigation_bar/navigate.h"},
        {"Home", [&] { window->SpeedButton8->click(); }, "index.htm"},
        {"Back", [&] { window->SpeedButton1->click(); }, "navigation_bar/navigate.h"},
        {"Forward", [&] { window->SpeedButton2->click(); }, "index.htm"},
        {"Refresh", [&] { window->SpeedButton3->click(); }, "index.htm"},
    };
    for (const auto& c : commands) {
        const int count = book.History().Count();
        EXPECT_TRUE(LoadsAfter(window, c.command, c.page)) << c.what;
        EXPECT_EQ(book.History().Count(), count + 1) << c.what;  // Refresh too is a new navigation
        EXPECT_FALSE(book.History().HasPending()) << c.what;
    }
    EXPECT_TRUE(window->SpeedButton1->isEnabled());
    EXPECT_FALSE(window->SpeedButton2->isEnabled());
    ASSERT_TRUE(LoadsAfter(window, [&] { window->SpeedButton1->click(); }, "navigation_bar/navigate.h"));
    EXPECT_TRUE(WaitFor([&] { return window->SpeedButton2->isEnabled(); }, 2000));
}

TEST(ViewerNavigation, WithoutBackTheStateChangesAreIgnored) {
    BookSettings settings;
    settings.Toolbar[0].Present = false;
    ViewedBook book(settings, Pages);
    TForm1* window = book.Open();
    ASSERT_TRUE(WaitFirstPage(window, "index.htm"));
    ASSERT_TRUE(LoadsAfter(window, [&] { window->SpeedButton7->click(); }, "navigation_bar/about.h"));
    ASSERT_TRUE(LoadsAfter(window, [&] { window->WebBrowser1->back(); }, "index.htm"));
    EXPECT_EQ(window->SpeedButton1, nullptr);
    EXPECT_TRUE(WaitFor([&] { return window->SpeedButton2->isEnabled(); }, 2000));
}

TEST(ViewerNavigation, PagesOpenAndCloseViewerWindows) {
    ViewedBook book({}, Pages);
    ScriptedMessageBoxes messages;
    TForm1* first = book.Open();
    ASSERT_TRUE(WaitFirstPage(first, "index.htm"));

    // A page opens a window: a new viewer window shows the requested page.
    RunScript(first->WebBrowser1->page(), QString::fromStdString("window.open('" + book.Url("other.htm") + "'); 1"));
    ASSERT_TRUE(WaitFor([] { return ViewerWindows->size() == 2; }));
    QPointer<TForm1> opened = ViewerWindows->at(1);
    EXPECT_TRUE(WaitFor([&] {
        return opened->WebBrowser1->url().path() == "/other.htm" && !opened->WebBrowser1->page()->isLoading();
    }));
    EXPECT_TRUE(opened->isVisible());
    EXPECT_EQ(PageText(opened), "other page");

    // Its script closes its window: the viewer window closes and goes.
    RunScript(opened->WebBrowser1->page(), "window.close(); 1");
    EXPECT_TRUE(WaitFor([&] { return opened.isNull(); }));
    EXPECT_EQ(ViewerWindows->size(), 1);
    EXPECT_TRUE(first->isVisible());

    // "New window" opens this window's page in a new window.
    ASSERT_TRUE(LoadsAfter(first, [&] { first->SpeedButton7->click(); }, "navigation_bar/about.h"));
    first->Newwindow1->trigger();
    ASSERT_EQ(ViewerWindows->size(), 2);
    TForm1* second = ViewerWindows->at(1);
    EXPECT_TRUE(WaitFor([&] {
        return second->WebBrowser1->url().path() == "/navigation_bar/about.h" && !second->WebBrowser1->page()->isLoading();
    }));
    // "Close" closes one window; the other goes on working.
    second->Close1->trigger();
    EXPECT_EQ(ViewerWindows->size(), 1);
    EXPECT_FALSE(second->isVisible());
    EXPECT_TRUE(LoadsAfter(first, [&] { first->SpeedButton8->click(); }, "index.htm"));
    EXPECT_TRUE(messages.Errors().empty());
}

// The engine lets scripts close only windows that scripts opened; the viewer closes its window
// whatever opened it.
TEST(ViewerNavigation, APageReachedByALinkClosesItsWindow) {
    ViewedBook book({}, Pages);
    ScriptedMessageBoxes messages;
    QPointer<TForm1> first = book.Open();
    ASSERT_TRUE(WaitFirstPage(first, "index.htm"));
    ASSERT_TRUE(LoadsAfter(first, [&] { first->Navigate(book.Url("links.htm")); }, "links.htm"));
    first->Newwindow1->trigger();
    ASSERT_EQ(ViewerWindows->size(), 2);
    QPointer<TForm1> second = ViewerWindows->at(1);
    ASSERT_TRUE(WaitFor([&] { return second->WebBrowser1->url().path() == "/links.htm" && !second->WebBrowser1->page()->isLoading(); }));

    const auto followLink = [](TForm1* window) {
        RunScript(window->WebBrowser1->page(), "document.getElementById('closer').click(); 1");
    };
    followLink(second);  // the "New window" window goes; the first one stays
    EXPECT_TRUE(WaitFor([&] { return second.isNull(); }));
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(*ViewerWindows, QList<TForm1*>{first.data()});

    followLink(first);  // the first window goes, and with it the list of windows
    EXPECT_TRUE(WaitFor([&] { return ViewerWindows == nullptr; }));
    EXPECT_TRUE(messages.Errors().empty());
}

// A listener on a port the kernel chose that keeps the head of the first request it gets.
class HeadCatcher {
public:
    HeadCatcher() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address = LoopbackAddress(0);
        socklen_t length = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 4) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen");
        port_ = ntohs(address.sin_port);
    }
    ~HeadCatcher() {
        if (client_ >= 0) close(client_);
        close(fd_);
    }
    int Port() const { return port_; }
    // Takes what has come so far; true once the head is complete.
    bool HeadArrived() {
        if (client_ < 0) client_ = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        char buffer[4096];
        for (ssize_t n; client_ >= 0 && (n = recv(client_, buffer, sizeof buffer, 0)) > 0;)
            head_.append(buffer, static_cast<std::size_t>(n));
        return head_.find("\r\n\r\n") != std::string::npos;
    }
    const std::string& Head() const { return head_; }
    // Sends a small answer whole and closes the connection.
    void Reply(const std::string& answer) {
        if (client_ < 0 ||
            send(client_, answer.data(), answer.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(answer.size()))
            throw std::runtime_error("cannot answer");
        close(std::exchange(client_, -1));
    }

private:
    int fd_ = -1;
    int client_ = -1;
    int port_ = 0;
    std::string head_;
};

// A book's page whose script fetches a file of the book once it has loaded, with no navigation
// pending, gets the file; the engine sends the page secret to the page server only.
TEST(ViewerNavigation, APagesScriptFetchesTheBooksFilesAfterItHasLoaded) {
    ViewedBook book({}, {{"index.htm", "<html><head><title>Start</title></head><body>start</body></html>"},
                         {"search\\index.json", "{\"words\": 3}"}});
    TForm1* window = book.Open();
    ASSERT_TRUE(WaitFirstPage(window, "index.htm"));
    ASSERT_FALSE(book.History().HasPending());
    const int transactions = book.History().Count();
    QWebEnginePage* page = window->WebBrowser1->page();
    RunScript(page, "fetch('search/index.json').then(r => r.text()).then(t => { document.title = 'got ' + t; },"
                    " e => { document.title = 'failed ' + e; }); 1");
    EXPECT_TRUE(WaitFor([&] { return page->title().startsWith("got") || page->title().startsWith("failed"); }));
    EXPECT_EQ(page->title(), "got {\"words\": 3}");
    EXPECT_EQ(book.History().Count(), transactions);

    HeadCatcher other;
    RunScript(page, QStringLiteral("fetch('http://127.0.0.1:%1/elsewhere', {mode: 'no-cors'}).catch(() => {}); 1")
                        .arg(other.Port()));
    ASSERT_TRUE(WaitFor([&] { return other.HeadArrived(); }));
    EXPECT_NE(other.Head().find("GET /elsewhere"), std::string::npos) << other.Head();
    EXPECT_EQ(QString::fromStdString(other.Head()).indexOf(QLatin1String(PageSecretHeader.data(), static_cast<qsizetype>(PageSecretHeader.size())), 0, Qt::CaseInsensitive), -1)
        << other.Head();
}

// A page of another origin shown in the window: the engine sends the secret with its requests to
// the book's port too, but its script element gets nothing of the book, while the book's own
// pages run the same script.
TEST(ViewerNavigation, APageOfAnotherOriginCannotRunTheBooksScripts) {
    ViewedBook book({}, {{"index.htm",
                          "<html><head><script src=\"data.js\"></script>"
                          "<script>document.title = 'own ' + window.bookData;</script></head>"
                          "<body>start</body></html>"},
                         {"data.js", "window.bookData = 'the book\\'s data';"}});
    TForm1* window = book.Open();
    ASSERT_TRUE(WaitFirstPage(window, "index.htm"));
    QWebEnginePage* page = window->WebBrowser1->page();
    EXPECT_EQ(page->title(), "own the book's data");

    HeadCatcher outside;
    window->Navigate("http://127.0.0.1:" + std::to_string(outside.Port()) + "/outside.htm");
    ASSERT_TRUE(WaitFor([&] { return outside.HeadArrived(); }));
    const std::string html = "<html><head><title>outside</title></head><body><script src=\"" + book.Url("data.js") +
                             "\" onload=\"document.title = 'read ' + window.bookData\""
                             " onerror=\"document.title = 'refused'\"></script></body></html>";
    outside.Reply("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(html.size()) +
                  "\r\nConnection: close\r\n\r\n" + html);
    EXPECT_TRUE(WaitFor([&] { return page->title() == "refused" || page->title().startsWith("read"); }));
    EXPECT_EQ(page->title(), "refused");
}

}  // namespace
}  // namespace quill::viewer::test
