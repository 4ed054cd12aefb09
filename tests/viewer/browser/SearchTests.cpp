// The search panel over a real ebook, and opening a result with its matches highlighted.
#include "BrowserSupport.h"

#include "support/CompilerQuirks.h"
#include "viewer/ui/ViewerGlobals.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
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
    ASSERT_TRUE(LoadsAfter(window, [&] {
        window->ListBox1->setCurrentRow(1);
        window->ListBox1Click();
    }, "sub/c.htm"));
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
    ASSERT_TRUE(LoadsAfter(window, [&] {
        window->ListBox1->setCurrentRow(0);
        window->ListBox1Click();
    }, "a.htm"));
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

TEST(ViewerSearch, AWindowClosedDuringItsSearchStopsItAndGoesAfterwards) {
    std::vector<std::pair<std::string, std::string>> pages = {{"index.htm", "start"}};
    QUILL_IGNORE_GCC_RESTRICT_BEGIN
    for (int i = 0; i < 200; ++i) pages.push_back({"p" + std::to_string(i) + ".htm", "a word"});
    QUILL_IGNORE_GCC_RESTRICT_END
    ViewedBook book({}, pages);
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
