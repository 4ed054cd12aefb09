/*
 * Gives MenuButton an accessibility interface that reports it as a menu button. The interface
 * names it by its accessible name, or else by its text without ampersands, and exposes the open
 * popup as one extra child. A factory, installed when the first button is constructed, creates
 * this interface for MenuButton's class name. SetPopup hooks the menu's show and hide signals to
 * SetOpen, which records the state and announces that expanded and collapsed changed.
 */
#include "builder/app/MenuButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMenu>

namespace quill::builder {

namespace {

class MenuButtonAccessible final : public QAccessibleWidget {
public:
    explicit MenuButtonAccessible(MenuButton* button) : QAccessibleWidget(button, QAccessible::ButtonMenu) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            QString name = Button()->accessibleName();
            // A caption such as "&File" gives the name "File".
            if (name.isEmpty()) name = Button()->text().remove(QLatin1Char('&'));
            return name;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.hasPopup = true;
        state.pressed = Button()->isDown();
        state.expandable = true;
        state.expanded = Button()->PopupOpen();
        // expanded and collapsed always hold opposite values, both taken from PopupOpen.
        state.collapsed = !Button()->PopupOpen();
        return state;
    }

    int childCount() const override { return QAccessibleWidget::childCount() + (MenuShown() ? 1 : 0); }

    QAccessibleInterface* child(int index) const override {
        // The popup takes the index just past the widget's own children; with 2 children it is
        // index 2.
        if (MenuShown() && index == QAccessibleWidget::childCount())
            return QAccessible::queryAccessibleInterface(Button()->Popup());
        return QAccessibleWidget::child(index);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (MenuShown() && child != nullptr && child->object() == Button()->Popup()) return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }

    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }

    void doAction(const QString& action) override {
        // Both actions click the button, whose handler pops up the menu.
        if (action == pressAction() || action == showMenuAction()) Button()->click();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    MenuButton* Button() const { return static_cast<MenuButton*>(widget()); }
    bool MenuShown() const { return Button()->PopupOpen() && Button()->Popup() != nullptr; }
};

QAccessibleInterface* MenuButtonFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(MenuButton::staticMetaObject.className()) && object != nullptr &&
        object->isWidgetType())
        return new MenuButtonAccessible(static_cast<MenuButton*>(object));
    // Returning nullptr leaves every other object to other factories or Qt's defaults.
    return nullptr;
}

}  // namespace

MenuButton::MenuButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    // The static initializer runs once per process, so the factory is installed once however many
    // buttons are made.
    static const bool installed = [] {
        QAccessible::installFactory(MenuButtonFactory);
        return true;
    }();
    (void)installed;
}

void MenuButton::SetPopup(QMenu* menu) {
    popup_ = menu;
    connect(menu, &QMenu::aboutToShow, this, [this] { SetOpen(true); });
    connect(menu, &QMenu::aboutToHide, this, [this] { SetOpen(false); });
}

void MenuButton::SetOpen(bool open) {
    open_ = open;
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

}  // namespace quill::builder
