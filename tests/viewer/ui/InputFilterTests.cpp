/*
 * Tests the input filter from InputFilterFactory against real Qt event delivery. Target widgets
 * count the key, mouse and context-menu events that get through, and helpers send synthetic events
 * with QApplication::sendEvent. Key filtering swallows only the first press of Ctrl+C or
 * Ctrl+Insert. Mouse filtering, when asked for, swallows right-button press, release and
 * mouse-made context menus, but only on widgets inside the view class. The filter acts while the
 * handle the factory returned is alive.
 */
#include "viewer/ui/InputFilter.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace quill::viewer {
namespace {

// One application object is shared by all tests; each test calls this first because widgets and
// events need a QApplication.
QApplication& App() {
    static int argc = 1;
    static char name[] = "viewer_ui_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt does not survive an application object torn down at exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Counts what reaches it.
class Target : public QWidget {
public:
    using QWidget::QWidget;
    // The counters are public so a test can read them before and after sending an event.
    int keys = 0, presses = 0, releases = 0, doubleClicks = 0, menus = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
    void mouseDoubleClickEvent(QMouseEvent*) override { ++doubleClicks; }
    void contextMenuEvent(QContextMenuEvent*) override { ++menus; }
};

// A QFrame stands in for the browser view: the page is a child widget of it.
constexpr const char* ViewClass = "QFrame";

// Reports whether one key press got through: the counter rises only if the filter let the event
// reach keyPressEvent.
bool KeyReaches(Target& target, Qt::Key key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false) {
    const int before = target.keys;
    QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(&target, &event);
    return target.keys > before;
}

// Press and double-click carry the button as held, while a release carries NoButton, since the
// button is no longer down. Every event goes to point (5,5), with its global position mapped from
// the widget.
void SendMouse(QWidget& target, QEvent::Type type, Qt::MouseButton button) {
    const QPointF at(5, 5);
    QMouseEvent event(type, at, target.mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

TEST(InputFilter, SwallowsTheFirstKeyDownOfCtrlCAndCtrlInsertOnly) {
    App();
    // The factory without a predicate, asked for no mouse filtering; the handle is kept alive
    // until the end of the test.
    auto hook = InputFilterFactory()(false);
    ASSERT_TRUE(hook);
    Target target;
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
        bool reaches;
    };
    // The auto-repeated press passes, and so does an extra Alt or keypad modifier, while
    // Ctrl+Shift+C is still swallowed.
    const Case cases[] = {
        {Qt::Key_C, Qt::ControlModifier, false, false},
        {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, false, false},
        {Qt::Key_Insert, Qt::ControlModifier, false, false},
        {Qt::Key_C, Qt::ControlModifier, true, true},
        {Qt::Key_Insert, Qt::ControlModifier, true, true},
        {Qt::Key_C, Qt::ControlModifier | Qt::AltModifier, false, true},
        {Qt::Key_Insert, Qt::ControlModifier | Qt::KeypadModifier, false, true},
        {Qt::Key_C, Qt::NoModifier, false, true},
        {Qt::Key_Insert, Qt::ShiftModifier, false, true},
        {Qt::Key_V, Qt::ControlModifier, false, true},
        {Qt::Key_A, Qt::ControlModifier, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyReaches(target, c.key, c.modifiers, c.autoRepeat), c.reaches)
            << c.key << " " << c.modifiers.toInt() << " repeat " << c.autoRepeat;

    // Removing the hook lets everything through.
    hook.reset();
    EXPECT_TRUE(KeyReaches(target, Qt::Key_C, Qt::ControlModifier));
}

TEST(InputFilter, SwallowsRightPressAndReleaseOnThePageOnly) {
    App();
    QWidget window;
    // The page is a child of the QFrame view, and the toolbar a direct child of the window, so
    // only the page lies inside the view class.
    auto* view = new QFrame(&window);
    auto* page = new Target(view);
    auto* toolbar = new Target(&window);

    for (bool filterMouse : {true, false}) {
        SCOPED_TRACE(filterMouse ? "context menu forbidden" : "context menu allowed");
        // Each round installs a new hook and resets the counters; the previous round's hook is
        // destroyed at the end of its loop body.
        auto hook = InputFilterFactory(InsideWidgetOfClass(ViewClass))(filterMouse);
        page->presses = page->releases = page->doubleClicks = page->menus = 0;
        toolbar->presses = toolbar->releases = toolbar->menus = 0;

        SendMouse(*page, QEvent::MouseButtonPress, Qt::RightButton);
        SendMouse(*page, QEvent::MouseButtonRelease, Qt::RightButton);
        EXPECT_EQ(page->presses, filterMouse ? 0 : 1);
        EXPECT_EQ(page->releases, filterMouse ? 0 : 1);

        SendMouse(*page, QEvent::MouseButtonDblClick, Qt::RightButton);
        SendMouse(*page, QEvent::MouseButtonPress, Qt::LeftButton);
        SendMouse(*page, QEvent::MouseButtonRelease, Qt::LeftButton);
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), page->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(page, &menuKey);
        EXPECT_EQ(page->doubleClicks, 1);
        // The left press always passes, so the count is 1 when the right press was swallowed and 2
        // otherwise.
        EXPECT_EQ(page->presses, filterMouse ? 1 : 2);
        // A keyboard-made context menu always reaches the page; only the mouse-made one, sent
        // next, is filtered.
        EXPECT_EQ(page->menus, 1);
        QContextMenuEvent rightClickMenu(QContextMenuEvent::Mouse, QPoint(5, 5), page->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(page, &rightClickMenu);
        EXPECT_EQ(page->menus, filterMouse ? 1 : 2);

        SendMouse(*toolbar, QEvent::MouseButtonPress, Qt::RightButton);
        SendMouse(*toolbar, QEvent::MouseButtonRelease, Qt::RightButton);
        QApplication::sendEvent(toolbar, &rightClickMenu);
        // The toolbar is outside the view, so it gets every right-button event in both modes.
        EXPECT_EQ(toolbar->presses, 1);
        EXPECT_EQ(toolbar->releases, 1);
        EXPECT_EQ(toolbar->menus, 1);
    }
}

TEST(InputFilter, PagePredicateLooksWithinTheWindowOnly) {
    App();
    QWidget window;
    auto* view = new QFrame(&window);
    auto* page = new QWidget(view);
    // A separate top-level window whose parent is the page; the predicate does not count it,
    // because the search stops at window borders.
    auto* dialog = new QWidget(page, Qt::Window);
    auto* other = new QWidget(&window);
    const auto isPage = InsideWidgetOfClass(ViewClass);
    EXPECT_TRUE(isPage(page));
    EXPECT_TRUE(isPage(view));
    EXPECT_FALSE(isPage(other));
    EXPECT_FALSE(isPage(dialog));
    EXPECT_FALSE(isPage(&window));
    // An object that is not a widget is never a page.
    EXPECT_FALSE(isPage(QCoreApplication::instance()));
}

}  // namespace
}  // namespace quill::viewer
