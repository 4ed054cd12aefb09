// The search panel over a real ebook, and opening a result with its matches highlighted.
#include "BrowserSupport.h"

#include "support/CompilerQuirks.h"
#include "support/EventLoop.h"
#include "support/TestSupport.h"
#include "viewer/ui/ViewerGlobals.h"

#include <QAccessible>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace quill::viewer::test {
namespace {

const std::vector<std::pair<std::string, std::string>> Pages = {
    {"index.htm", "<html><body>start</body></html>"},
    {"a.htm", "<html><body><p class=\"word\">One word and another WORD</p></body></html>"},
    {"pic.jpg", "word"},
    {"b.htm", "<html><body>nothing</body></html>"},
    {"sub\\c.htm", "<html><body>a word</body></html>"},
};

QStringList Results(const TForm1* window) {
    QStringList results;
    for (int row = 0; row < window->ListBox1->count(); ++row) results << window->ListBox1->item(row)->text();
    return results;
}

void ExpectInputsEnabled(const TForm1* window, bool enabled) {
    EXPECT_EQ(window->LabeledEdit1->isEnabled(), enabled);
    EXPECT_EQ(window->CheckBox1->isEnabled(), enabled);
    EXPECT_EQ(window->SpeedButton10->isEnabled(), enabled);
    EXPECT_TRUE(window->ListBox1->isEnabled());
    EXPECT_TRUE(window->SpeedButton11->isEnabled());
}

QString Highlights(TForm1* window) {
    return RunScript(window->WebBrowser1->page(),
                     "[...document.querySelectorAll('span')].filter(s => s.style.background.includes('yellow'))"
                     ".map(s => s.textContent).join('|')")
        .toString();
}

TEST(ViewerSearch, FindsPagesAndOpensAResultHighlighted) {
    ViewedBook book({}, Pages);
    TForm1* window = book.Open();
    ASSERT_TRUE(WaitFirstPage(window, "index.htm"));

    EXPECT_FALSE(window->GroupBox1->isVisible());
    window->SpeedButton6->click();
    EXPECT_TRUE(window->GroupBox1->isVisible());

    window->SpeedButton10->click();
    EXPECT_EQ(window->StPanel2->text(), "You have not specified text to find");
    ExpectInputsEnabled(window, true);

    window->LabeledEdit1->setText("word");
    window->SpeedButton10->click();
    EXPECT_EQ(Results(window), (QStringList{"a.htm", "sub\\c.htm"}));
    EXPECT_EQ(window->StPanel1->text(), "100 percent done");
    ExpectInputsEnabled(window, false);

    // Choosing a line opens it; the server marks each match outside tags with the text as typed.
    ASSERT_TRUE(LoadsAfter(window, [&] {
        QListWidgetItem* item = window->ListBox1->item(0);
        QTest::mouseClick(window->ListBox1->viewport(), Qt::LeftButton, {},
                          window->ListBox1->visualItemRect(item).center());
    }, "a.htm"));
    EXPECT_EQ(Highlights(window), "word|word");
    EXPECT_FALSE(book.Manager().Highlight().Highlight);  // the load turned it off
    EXPECT_EQ(book.Manager().Highlight().SearchText, "word");
    // A page in a folder opens as well.
    ASSERT_TRUE(LoadsAfter(window, [&] { window->ListBox1->setCurrentRow(1); }, "sub/c.htm"));
    EXPECT_EQ(Highlights(window), "word");

    // Reset keeps the text; a case-sensitive search of it in capitals finds one page.
    window->SpeedButton11->click();
    EXPECT_TRUE(Results(window).isEmpty());
    ExpectInputsEnabled(window, true);
    EXPECT_EQ(window->LabeledEdit1->text(), "word");
    window->ListBox1Click();  // nothing selected: nothing happens
    EXPECT_FALSE(book.Manager().Highlight().Highlight);
    window->CheckBox1->setChecked(true);
    window->LabeledEdit1->setText("WORD");
    window->SpeedButton10->click();
    EXPECT_EQ(Results(window), QStringList{"a.htm"});
    ASSERT_TRUE(LoadsAfter(window, [&] { window->ListBox1->setCurrentRow(0); }, "a.htm"));
    EXPECT_EQ(Highlights(window), "WORD");

    // Hiding the panel stops, empties and resets nothing.
    window->SpeedButton6->click();
    EXPECT_FALSE(window->GroupBox1->isVisible());
    EXPECT_EQ(Results(window), QStringList{"a.htm"});
}

// A result opened highlighted keeps its title, style sheet and script: marks go only into the
// text the reader sees, while the page's own files load unchanged.
TEST(ViewerSearch, AHighlightedResultKeepsItsTitleStyleAndScript) {
    ViewedBook book({}, {{"index.htm", "<html><body>start</body></html>"},
                         {"d.htm", "<html><head><title>word list</title><link rel=\"stylesheet\" href=\"d.css\">"
                                   "<script src=\"d.js\"></script><script>var inline = 'word';</script></head>"
                                   "<body><p class=\"word\" title=\"word\">a word</p><!-- word --></body></html>"},
                         {"d.css", ".word { color: rgb(0, 128, 0) }"},
                         {"d.js", "var loaded = 'word';"}});
    TForm1* window = book.Open();
    ASSERT_TRUE(WaitFirstPage(window, "index.htm"));
    window->LabeledEdit1->setText("word");
    window->SpeedButton10->click();
    ASSERT_EQ(Results(window), (QStringList{"d.htm", "d.css", "d.js"}));
    ASSERT_TRUE(LoadsAfter(window, [&] {
        window->ListBox1->setCurrentRow(0);
        window->ListBox1Click();
    }, "d.htm"));
    EXPECT_EQ(Highlights(window), "word");
    EXPECT_EQ(window->WebBrowser1->page()->title(), "word list");
    EXPECT_EQ(RunScript(window->WebBrowser1->page(),
                        "getComputedStyle(document.querySelector('p')).color + '|' + loaded + '|' + inline")
                  .toString(),
              "rgb(0, 128, 0)|word|word");
}

// How many navigations action starts, once the window is idle again.
int NavigationsAfter(TForm1* window, const std::function<void()>& action) {
    QSignalSpy started(window->WebBrowser1->page(), &QWebEnginePage::loadStarted);
    action();
    WaitFor([&] { return !started.isEmpty() && !window->WebBrowser1->page()->isLoading(); }, 5000);
    EXPECT_TRUE(quill::test::DeliverPendingEvents());  // a second navigation the action queued has started by now
    EXPECT_TRUE(WaitFor([&] { return !window->WebBrowser1->page()->isLoading(); }));
    return static_cast<int>(started.size());
}

TEST(ViewerSearch, KeyboardAndAssistiveTechnologyChooseResultsAsAClickDoes) {
    ViewedBook book({}, Pages);
    TForm1* window = book.Open();
    ASSERT_TRUE(WaitFirstPage(window, "index.htm"));
    window->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return window->isActiveWindow(); }));

    // Opening the panel puts the focus in the field; Return there searches.
    window->SpeedButton6->click();
    EXPECT_EQ(window->focusWidget(), window->LabeledEdit1);
    QTest::keyClicks(window->LabeledEdit1, "word");
    QTest::keyClick(window->LabeledEdit1, Qt::Key_Return);
    EXPECT_EQ(Results(window), (QStringList{"a.htm", "sub\\c.htm"}));
    ExpectInputsEnabled(window, false);
    // Hidden and shown again after the search: the text waits for Reset, the results come first.
    window->SpeedButton6->click();
    window->SpeedButton6->click();
    EXPECT_EQ(window->focusWidget(), window->ListBox1);

    // Space opens the line under the focus; arrow keys move the selection and open the line they
    // select; Return, Enter and space open it again.
    QListWidget* list = window->ListBox1;
    ASSERT_TRUE(LoadsAfter(window, [&] { QTest::keyClick(list, Qt::Key_Space); }, "a.htm"));
    EXPECT_EQ(Highlights(window), "word|word");
    ASSERT_TRUE(LoadsAfter(window, [&] { QTest::keyClick(list, Qt::Key_Down); }, "sub/c.htm"));
    EXPECT_EQ(Highlights(window), "word");
    ASSERT_TRUE(LoadsAfter(window, [&] { QTest::keyClick(list, Qt::Key_Up); }, "a.htm"));
    ASSERT_TRUE(LoadsAfter(window, [&] { QTest::keyClick(list, Qt::Key_End); }, "sub/c.htm"));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(NavigationsAfter(window, [&] { QTest::keyClick(list, key); }), 1);
        EXPECT_EQ(window->WebBrowser1->url().path(), "/sub/c.htm");
        EXPECT_EQ(Highlights(window), "word");
    }

    // A click on the line already selected opens it again; a double click opens it once.
    const auto click = [&](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };
    const auto doubleClick = [&](int row) {
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };
    EXPECT_EQ(NavigationsAfter(window, [&] { click(1); }), 1);
    EXPECT_EQ(NavigationsAfter(window, [&] { doubleClick(0); }), 1);
    EXPECT_EQ(window->WebBrowser1->url().path(), "/a.htm");
    EXPECT_EQ(Highlights(window), "word|word");

    // Assistive technology: the line's own action opens it, as a click does.
    QAccessibleInterface* results = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(results, nullptr);
    QAccessibleInterface* line = results->child(1);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->actionInterface(), nullptr);
    const QStringList actions = line->actionInterface()->actionNames();
    ASSERT_FALSE(actions.isEmpty());
    ASSERT_TRUE(LoadsAfter(window, [&] { line->actionInterface()->doAction(actions.first()); }, "sub/c.htm"))
        << actions.join(",").toStdString();
    EXPECT_EQ(Highlights(window), "word");
}

// A book of hand-made entries: the settings and the library, then the pages as stored.
std::string RawBook(std::vector<TestEntry> pages) {
    pages.insert(pages.begin(), {{"config.ini", Deflate(BookSettingsText({}))}, {"folioview.dll", Deflate("library")}});
    return BuildRawArchive(pages);
}

// A page that inflates past the bound is not searched: the reader is told its name once, and the
// search goes on to the last page and ends as any search does.
TEST(ViewerSearch, APagePastTheBoundIsNamedOnceAndTheSearchGoesOnToTheEnd) {
    ViewedBook book(RawBook({{"index.htm", Deflate("<html><body>start</body></html>")},
                             {"big.htm", DeflateBomb(MaxInflatedEntrySize + 1)},
                             {"after.htm", Deflate("<html><body>the needle</body></html>")}}));
    ScriptedMessageBoxes messages;
    TForm1* window = book.Open();
    ASSERT_TRUE(WaitFirstPage(window, "index.htm"));
    window->LabeledEdit1->setText("needle");
    window->SpeedButton10->click();
    EXPECT_EQ(Results(window), QStringList{"after.htm"});
    EXPECT_EQ(window->StPanel1->text(), "100 percent done");
    EXPECT_EQ(messages.shown, QStringList{"The page \"big.htm\" inflates to more than 256 MiB. It was not searched."});
    ExpectInputsEnabled(window, false);
}

TEST(ViewerSearch, AWindowClosedDuringItsSearchStopsItAndGoesAfterwards) {
    // The first page takes longer to inflate than the window waits before it lets messages run.
    std::vector<TestEntry> pages = {{"index.htm", Deflate("start")},
                                    {"zeros.htm", DeflateBomb(std::uint64_t{200} << 20)}};
    QUILL_IGNORE_GCC_RESTRICT_BEGIN
    for (int i = 0; i < 200; ++i) pages.push_back({"p" + std::to_string(i) + ".htm", Deflate("a word")});
    QUILL_IGNORE_GCC_RESTRICT_END
    ViewedBook book(RawBook(pages));
    TForm1* window = book.Open();
    ASSERT_TRUE(WaitFirstPage(window, "index.htm"));
    QPointer<TForm1> alive = window;
    window->LabeledEdit1->setText("word");
    QTimer::singleShot(0, window, [window] { window->close(); });
    window->SpeedButton10->click();
    // The search ran on a window that was closed but not deleted, and stopped early.
    ASSERT_FALSE(alive.isNull());
    EXPECT_FALSE(window->isVisible());
    EXPECT_LT(window->ListBox1->count(), 200);
    EXPECT_NE(window->StPanel1->text(), "100 percent done");
    EXPECT_EQ(ViewerWindows, nullptr);
    EXPECT_TRUE(WaitFor([&] { return alive.isNull(); }, 3000));
}

}  // namespace
}  // namespace quill::viewer::test
