// The builder window and the about box as assistive technology finds them, and the tab row at
// every size the window allows.
#include "BuilderTestSupport.h"

#include "support/AccessibleNames.h"

#include <QAccessible>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace quill::builder {
namespace {

using test::BuilderFixture;

// The menu items of the level button's menu that assistive technology finds in the window.
QStringList LevelItems(QWidget* window) {
    QStringList items;
    for (const test::AccessibleControl& control : test::InteractiveControls(window))
        if (control.Kind == QStringLiteral("MenuItem") && control.Path.endsWith(QStringLiteral("compression")))
            items << control.Name;
    return items;
}

TEST_F(BuilderFixture, EveryControlHasANameOfItsOwn) {
    form->show();
    EXPECT_EQ(test::NamingProblems(form.get()), "");
    EXPECT_EQ(test::NamingProblems(about.get()), "");
    // The walk reaches the menus and every tab, shown or not.
    QStringList found;
    for (const test::AccessibleControl& control : test::InteractiveControls(form.get()))
        found << control.Kind + QLatin1Char(':') + control.Name;
    for (const char* control : {"MenuItem:Enable Tooltips", "Tree:Folder", "CheckBox:Show the Home button",
                                "ComboBox:Page name", "Button:Create Brander", "PageTab:Compilation"})
        EXPECT_TRUE(found.contains(QLatin1String(control))) << control;
    // Named after the picture it holds, not after its caption "Next".
    EXPECT_EQ(form->Toolbar.tbForward->accessibleName(), QStringLiteral("Forward button picture"));
    EXPECT_EQ(form->Toolbar.tbForward->text(), QStringLiteral("Next"));
}

TEST_F(BuilderFixture, TheLevelMenuIsInTheWindowsTreeWhileItIsOpen) {
    form->show();
    form->ShowTab(6);
    EXPECT_EQ(LevelItems(form.get()), QStringList());
    form->Compilation.tefxButton16->click();
    ASSERT_TRUE(form->Compilation.TePopupMenu1->isVisible());
    EXPECT_EQ(LevelItems(form.get()), (QStringList{"None", "Fastest", "Default", "Best"}));
    EXPECT_EQ(test::NamingProblems(form.get()), "");
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(form->Compilation.tefxButton16);
    EXPECT_EQ(button->role(), QAccessible::ButtonMenu);
    EXPECT_TRUE(button->state().expanded);
    QAccessibleInterface* menu = button->child(button->childCount() - 1);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->object(), form->Compilation.TePopupMenu1);

    // A screen reader chooses an item through its action.
    QAccessibleInterface* fastest = menu->child(1);
    ASSERT_NE(fastest, nullptr);
    fastest->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(form->Compilation.tefxButton16->text(), QStringLiteral("Fastest compression"));
    form->Compilation.TePopupMenu1->hide();
    EXPECT_EQ(LevelItems(form.get()), QStringList());
    EXPECT_FALSE(button->state().expanded);
}

// At its least size, at the size of its design (625 x 470 below the menu bar) and as it opens,
// every tab shows whole and a click on it shows that tab; the logo covers none of them and
// still opens the maker's page.
TEST_F(BuilderFixture, EveryTabIsVisibleAndClickableAtEverySize) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QSize opened = form->size();
    const QSize design(625, 470 + form->Menus.TeMenuBar1->sizeHint().height());
    QTabBar* tabs = form->Frame.TePageControl1->tabBar();
    for (const QSize& size : {QSize(1, 1), design, opened}) {
        form->resize(size);  // no smaller than the window allows
        QApplication::processEvents();
        const QSize shown = form->size();
        EXPECT_EQ(shown.width(), std::max(size.width(), form->minimumWidth()));
        const QRect logo(form->Frame.Image1->mapTo(form.get(), QPoint(0, 0)), form->Frame.Image1->size());
        EXPECT_TRUE(form->rect().contains(logo)) << shown.width();
        for (int i = 0; i < tabs->count(); ++i) {
            const QRect tab = tabs->tabRect(i);
            EXPECT_TRUE(tabs->rect().contains(tab)) << "tab " << i << " cut at width " << shown.width();
            const QRect inWindow(tabs->mapTo(form.get(), tab.topLeft()), tab.size());
            EXPECT_FALSE(inWindow.intersects(logo)) << "tab " << i << " under the logo at width " << shown.width();
            const QPoint centre = inWindow.center();
            QWidget* hit = form->childAt(centre);
            ASSERT_EQ(hit, tabs) << "tab " << i << " at width " << shown.width();
            form->ShowTab(i == 0 ? 1 : 0);
            QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(form.get(), centre));
            EXPECT_EQ(form->Frame.TePageControl1->currentIndex(), i) << "width " << shown.width();
        }
        EXPECT_TRUE(desktop.opened.empty()) << shown.width();
        QTest::mouseClick(form->Frame.Image1, Qt::LeftButton, {}, form->Frame.Image1->rect().center());
        ASSERT_EQ(desktop.opened.size(), 1u) << shown.width();
        desktop.opened.clear();
    }
}

}  // namespace
}  // namespace quill::builder
