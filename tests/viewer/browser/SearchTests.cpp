// The search panel over a real ebook, and opening a result with its matches highlighted.
#include "BrowserSupport.h"

#include "support/CompilerQuirks.h"
#include "support/EventLoop.h"
#include "support/TestSupport.h"
#include "viewer/ui/ViewerGlobals.h"

#include <QAccessible>
#include <QApplication>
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
#include <QWebEngineHistory>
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

// A click on a line of the result list.
void ClickLine(TForm1* window, int row) {
    QListWidget* list = window->ListBox1;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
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

    // Clicking a line opens it; the server marks each match outside tags with the text as typed.
    ASSERT_TRUE(LoadsAfter(window, [&] { ClickLine(window, 0); }, "a.htm"));
    EXPECT_EQ(Highlights(window), "word|word");
    EXPECT_FALSE(book.Manager().Highlight().Highlight);  // the load turned it off
    EXPECT_EQ(book.Manager().Highlight().SearchText, "word");
    // A page in a folder opens as well.
    ASSERT_TRUE(LoadsAfter(window, [&] { ClickLine(window, 1); }, "sub/c.htm"));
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
    ASSERT_TRUE(LoadsAfter(window, [&] { ClickLine(window, 0); }, "a.htm"));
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

// A key as the reader presses it: to the widget that has the focus.
void Press(TForm1* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : window, key, modifiers);
}

void Type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }

// Whether action leaves the page on show, the page asked for and the history as they were
// (a load sets the page asked for at once).
bool OpensNothing(TForm1* window, const std::function<void()>& action) {
    const QWebEnginePage* page = window->WebBrowser1->page();
    QSignalSpy started(page, &QWebEnginePage::loadStarted);
    const QUrl shown = page->url();
    const QUrl requested = page->requestedUrl();
    const int entries = page->history()->count();
    action();
    EXPECT_TRUE(quill::test::DeliverPendingEvents());
    return started.isEmpty() && page->url() == shown && page->requestedUrl() == requested &&
           page->history()->count() == entries;
}

int HistoryCount(TForm1* window) { return window->WebBrowser1->history()->count(); }

TEST(ViewerSearch, TheKeyboardAloneSearchesWalksTheResultsAndOpensOne) {
    std::string longPage = "<html><body><p>a word</p>";
    for (int i = 0; i < 300; ++i) longPage += "<p>line " + std::to_string(i) + "</p>";
    longPage += "</body></html>";
    ViewedBook book({}, {{"index.htm", "<html><body><a href=\"b.htm\">a link</a></body></html>"},
                         {"a.htm", "<html><body>one word</body></html>"},
                         {"b.htm", "<html><body>nothing</body></html>"},
                         {"long.htm", longPage},
                         {"sub\\c.htm", "<html><body>a word</body></html>"}});
    TForm1* window = book.Open();
    ASSERT_TRUE(WaitFirstPage(window, "index.htm"));
    window->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == window; }));
    // A link of the page has the focus.
    window->WebBrowser1->setFocus();
    RunScript(window->WebBrowser1->page(), "document.querySelector('a').focus()");
    ASSERT_EQ(RunScript(window->WebBrowser1->page(), "document.activeElement.tagName"), "A");

    // Ctrl+F opens the panel with the focus in the field; Return there searches and leaves the
    // focus on the results, the first line selected and nothing opened.
    ASSERT_TRUE(OpensNothing(window, [&] { Press(window, Qt::Key_F, Qt::ControlModifier); }));
    EXPECT_TRUE(window->GroupBox1->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), window->LabeledEdit1);
    Type("word");
    ASSERT_TRUE(OpensNothing(window, [&] { Press(window, Qt::Key_Return); }));
    QListWidget* list = window->ListBox1;
    EXPECT_EQ(Results(window), (QStringList{"a.htm", "long.htm", "sub\\c.htm"}));
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(list->item(0)->isSelected());

    // Arrows, Home, End, the page keys and type-ahead move the selection and open nothing.
    const std::vector<std::pair<std::function<void()>, int>> moves = {{[&] { Press(window, Qt::Key_Down); }, 1},
                                                                      {[&] { Press(window, Qt::Key_End); }, 2},
                                                                      {[&] { Press(window, Qt::Key_Up); }, 1},
                                                                      {[&] { Press(window, Qt::Key_Home); }, 0},
                                                                      {[&] { Press(window, Qt::Key_PageDown); }, 2},
                                                                      {[&] { Press(window, Qt::Key_PageUp); }, 0},
                                                                      {[&] { Type("s"); }, 2}};
    for (std::size_t i = 0; i < moves.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(OpensNothing(window, moves[i].first));
        EXPECT_EQ(list->currentRow(), moves[i].second);
        EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{list->currentItem()});
    }

    // Return opens the selected line once, as one entry of the history, and the page takes the
    // focus: its own keys scroll it.
    Press(window, Qt::Key_Up);
    const int entries = HistoryCount(window);
    EXPECT_EQ(NavigationsAfter(window, [&] { Press(window, Qt::Key_Return); }), 1);
    EXPECT_EQ(window->WebBrowser1->url().path(), "/long.htm");
    EXPECT_EQ(Highlights(window), "word");
    EXPECT_EQ(HistoryCount(window), entries + 1);
    Press(window, Qt::Key_PageDown);
    EXPECT_TRUE(WaitFor([&] { return RunScript(window->WebBrowser1->page(), "window.scrollY").toInt() > 0; }, 5000));

    // Ctrl+F goes back to the results (the field waits for Reset), on the line last opened;
    // Enter and space open a line as Return does.
    Press(window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(list->currentRow(), 1);
    struct Opening {
        Qt::Key move;
        Qt::Key open;
        const char* path;
    };
    int opened = 1;
    for (const Opening& step :
         {Opening{Qt::Key_End, Qt::Key_Enter, "/sub/c.htm"}, Opening{Qt::Key_Home, Qt::Key_Space, "/a.htm"}}) {
        SCOPED_TRACE(step.path);
        Press(window, Qt::Key_F, Qt::ControlModifier);
        Press(window, step.move);
        EXPECT_EQ(NavigationsAfter(window, [&] { Press(window, step.open); }), 1);
        EXPECT_EQ(window->WebBrowser1->url().path(), step.path);
        EXPECT_EQ(HistoryCount(window), entries + ++opened);
    }

    // "Reset and new Search", reached from the list, puts the focus in the field: a word typed
    // there replaces the old one.
    Press(window, Qt::Key_F, Qt::ControlModifier);
    Press(window, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), window->SpeedButton11);
    Press(window, Qt::Key_Space);
    EXPECT_TRUE(Results(window).isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), window->LabeledEdit1);
    Type("nowhere");
    EXPECT_EQ(window->LabeledEdit1->text(), "nowhere");

    // A search that finds nothing leaves the focus in the field, ready for another word.
    ASSERT_TRUE(OpensNothing(window, [&] { Press(window, Qt::Key_Return); }));
    EXPECT_TRUE(Results(window).isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), window->LabeledEdit1);
    Type("word");
    Press(window, Qt::Key_Return);
    EXPECT_EQ(Results(window).size(), 3);
    EXPECT_EQ(QApplication::focusWidget(), list);
}

// Ctrl+F stands for the toolbar's Search: a book made without that button offers no search.
TEST(ViewerSearch, CtrlFOpensNothingInABookWithoutSearch) {
    BookSettings settings;
    settings.Toolbar[5].Present = false;
    ViewedBook book(settings, Pages);
    TForm1* window = book.Open();
    ASSERT_TRUE(WaitFirstPage(window, "index.htm"));
    ASSERT_EQ(window->SpeedButton6, nullptr);
    window->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == window; }));
    Press(window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(window->GroupBox1->isVisible());
}

TEST(ViewerSearch, AClickOrTheAssistiveActionOpensALine) {
    ViewedBook book({}, Pages);
    TForm1* window = book.Open();
    ASSERT_TRUE(WaitFirstPage(window, "index.htm"));
    window->SpeedButton6->click();
    window->LabeledEdit1->setText("word");
    window->SpeedButton10->click();
    QListWidget* list = window->ListBox1;
    ASSERT_EQ(Results(window), (QStringList{"a.htm", "sub\\c.htm"}));

    // A click opens its line, also the line already selected; a double click opens it once.
    const auto doubleClick = [&](int row) {
        // The window system's events: the second press comes as the double click.
        const QPoint point = list->visualItemRect(list->item(row)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, point);
    };
    EXPECT_EQ(NavigationsAfter(window, [&] { ClickLine(window, 1); }), 1);
    EXPECT_EQ(window->WebBrowser1->url().path(), "/sub/c.htm");
    EXPECT_EQ(NavigationsAfter(window, [&] { ClickLine(window, 1); }), 1);
    EXPECT_EQ(NavigationsAfter(window, [&] { doubleClick(0); }), 1);
    EXPECT_EQ(window->WebBrowser1->url().path(), "/a.htm");
    EXPECT_EQ(Highlights(window), "word|word");

    // Assistive technology: the line's own action opens it and makes it the current line, so
    // the keys go on from there.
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
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{list->item(1)});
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
