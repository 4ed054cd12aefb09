#pragma once
// A button that pops up a menu of its own. A menu that pops up by itself belongs to no
// window's accessibility tree, so a screen reader could not reach its items; while this
// button's menu is open, the button's accessibility lists it as its child (the menu itself
// names the application as its parent, as the menus of Qt's own split buttons do).

#include <QPushButton>

class QMenu;

namespace quill::builder {

class MenuButton : public QPushButton {
    Q_OBJECT
public:
    explicit MenuButton(const QString& text, QWidget* parent = nullptr);

    // The menu the button's handler pops up (not owned).
    void SetPopup(QMenu* menu);
    QMenu* Popup() const { return popup_; }
    // The menu is open.
    bool PopupOpen() const { return open_; }

private:
    void SetOpen(bool open);

    QMenu* popup_ = nullptr;
    bool open_ = false;
};

}  // namespace quill::builder
