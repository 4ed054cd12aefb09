// The viewer window and the login dialog as assistive technology finds them, and the page's
// content while the platform's accessibility is active.
#include "BrowserSupport.h"

#include "support/AccessibleNames.h"
#include "viewer/ui/LoginDialog.h"

#include <QAccessible>
#include <QToolButton>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace quill::viewer::test {
namespace {

const std::vector<std::pair<std::string, std::string>> Pages = {
    {"index.htm", "<html><head><title>Start</title></head><body><p>A paragraph for the screen reader.</p>"
                  "<a href=\"other.htm\">Another page</a></body></html>"},
};

TEST(ViewerAccessibility, EveryControlHasANameOfItsOwn) {
    BookSettings settings;
    settings.Toolbar[2].Caption = "";  // Refresh without a caption
    ViewedBook book(settings, Pages);
    TForm1* window = book.Open();
    ASSERT_TRUE(WaitFirstPage(window, "index.htm"));
    EXPECT_EQ(NamingProblems(window), "");
    QStringList found;
    for (const AccessibleControl& control : InteractiveControls(window)) found << control.Name;
    for (const char* control : {"New window", "Home", "Text to find", "Search the ebook", "Search results:"})
        EXPECT_TRUE(found.contains(QLatin1String(control))) << control;
    EXPECT_EQ(window->SpeedButton3->text(), QString());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window->SpeedButton3)->text(QAccessible::Name), "Refresh");
    LoginDialog login(window, QStringLiteral("Protected"));
    EXPECT_EQ(NamingProblems(&login), "");
}

// Whether a node below node names or holds text.
bool TreeHolds(QAccessibleInterface* node, const QString& text, int depth = 0) {
    if (node == nullptr || !node->isValid() || depth > 64) return false;
    if (node->text(QAccessible::Name).contains(text) || node->text(QAccessible::Value).contains(text)) return true;
    if (QAccessibleTextInterface* content = node->textInterface())
        if (content->text(0, content->characterCount()).contains(text)) return true;
    for (int i = 0; i < node->childCount(); ++i)
        if (TreeHolds(node->child(i), text, depth + 1)) return true;
    return false;
}

// The engine builds the tree of a page only while the platform's accessibility is active (a
// screen reader runs), and then a screen reader reads the page from the window's tree.
TEST(ViewerAccessibility, ThePageIsReadableWhileAccessibilityIsActive) {
    ASSERT_FALSE(QAccessible::isActive());
    ViewedBook book({}, Pages);
    TForm1* window = book.Open();
    ASSERT_TRUE(WaitFirstPage(window, "index.htm"));
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(window->WebBrowser1);
    const QString paragraph = QStringLiteral("A paragraph for the screen reader.");
    // An engine asked for the page's tree sends it within about ten frames (150 ms here); by
    // sixty frames after the load it would be here.
    ASSERT_TRUE(FramesDrawn(window->WebBrowser1->page(), 60));
    EXPECT_FALSE(TreeHolds(view, paragraph));  // nothing is spent without assistive technology

    QAccessible::setActive(true);
    EXPECT_TRUE(WaitFor([&] { return TreeHolds(view, paragraph) && TreeHolds(view, QStringLiteral("Another page")); }));
    QAccessible::setActive(false);
}

}  // namespace
}  // namespace quill::viewer::test
