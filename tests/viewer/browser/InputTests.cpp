// The input filter on the real browser: the copy keys and right clicks that never reach a page.
#include "BrowserSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace quill::viewer::test {
namespace {

// The page records the key and mouse events that reach it.
const std::vector<std::pair<std::string, std::string>> Pages = {
    {"index.htm", R"(<html><body style="margin:0"><p style="height:400px">Copy me please</p><script>
window.seen = [];
document.addEventListener('keydown', e => {
  if (!['Control', 'Alt', 'Shift'].includes(e.key)) seen.push((e.ctrlKey ? 'ctrl+' : '') + (e.altKey ? 'alt+' : '') + e.key);
});
document.addEventListener('mousedown', e => seen.push('down' + e.button));
document.addEventListener('mouseup', e => seen.push('up' + e.button));
document.addEventListener('contextmenu', e => { seen.push('menu'); e.preventDefault(); });
</script></body></html>)"}};

QString Seen(TForm1* window) {
    return RunScript(window->WebBrowser1->page(), "(() => { const s = seen.join(' '); seen = []; return s; })()").toString();
}

// A window whose page takes input: the engine drops what comes before its page is ready.
TForm1* OpenFocused(ViewedBook& book) {
    TForm1* window = book.Open();
    EXPECT_TRUE(WaitFirstPage(window, "index.htm"));
    window->activateWindow();
    window->WebBrowser1->setFocus();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    QWidget* page = window->WebBrowser1->focusProxy();
    bool ready = false;
    for (int attempt = 0; attempt < 50 && !ready; ++attempt) {
        QTest::keyClick(page, Qt::Key_X);
        ready = WaitFor([&] { return RunScript(window->WebBrowser1->page(), "seen.includes('x')").toBool(); }, 200);
    }
    EXPECT_TRUE(ready) << "the page takes no input";
    Seen(window);
    return window;
}

TEST(ViewerInput, CtrlCAndCtrlInsertNeverReachThePageWhileCtrlAltCDoes) {
    ViewedBook book({}, Pages);
    TForm1* window = OpenFocused(book);
    QWidget* page = window->WebBrowser1->focusProxy();
    ASSERT_NE(page, nullptr);
    window->WebBrowser1->triggerPageAction(QWebEnginePage::SelectAll);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText("before");

    QTest::keyClick(page, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(page, Qt::Key_Insert, Qt::ControlModifier);
    QTest::keyClick(page, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(page, Qt::Key_A);
    // Keys reach the page in order: once the last one is there, no earlier one is still coming.
    EXPECT_TRUE(WaitFor([&] { return RunScript(window->WebBrowser1->page(), "seen.includes('a')").toBool(); }, 3000));
    EXPECT_EQ(Seen(window), "ctrl+alt+c a");
    EXPECT_EQ(clipboard->text(), "before");  // the selection was not copied

    // Without the filter the same keys reach the page and copy.
    book.Manager().KeyboardHook.reset();
    QTest::keyClick(page, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(WaitFor([&] { return clipboard->text() == "Copy me please"; }, 3000)) << clipboard->text().toStdString();
    EXPECT_EQ(Seen(window), "ctrl+c");
}

TEST(ViewerInput, RightClicksOnThePageAreSwallowedOnlyWhenTheContextMenuIsForbidden) {
    for (bool context : {false, true}) {
        SCOPED_TRACE(context ? "context menu allowed" : "context menu forbidden");
        BookSettings settings;
        settings.Context = context;
        ViewedBook book(settings, Pages);
        TForm1* window = OpenFocused(book);
        QWidget* page = window->WebBrowser1->focusProxy();
        QTest::mouseClick(page, Qt::RightButton, {}, QPoint(40, 40));
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(40, 40));
        EXPECT_TRUE(WaitFor([&] { return RunScript(window->WebBrowser1->page(), "seen.includes('up0')").toBool(); }, 3000));
        EXPECT_EQ(Seen(window), context ? "down2 menu up2 down0 up0" : "down0 up0");
        // The filter takes right clicks exactly when the context menu is forbidden.
        EXPECT_EQ(book.Manager().MouseHook, !context);
    }
}

}  // namespace
}  // namespace quill::viewer::test
