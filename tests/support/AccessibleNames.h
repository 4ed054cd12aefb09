#pragma once
// A window as assistive technology finds it: its accessibility tree walked through Qt's
// QAccessible interface, menus and their items included (a screen reader reads the same tree
// over AT-SPI). What a page of the browser shows and the items of lists are content, not
// controls, and are not walked.

#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace quill::test {

struct AccessibleControl {
    QString Kind;  // the role ("PushButton", "CheckBox" ...); "Menu" for an item that opens a menu
    QString Name;
    QString Path;  // the names of the items above it, for messages
};

// Every control that a person works with (buttons, check and radio buttons, edits, lists, trees,
// combo boxes, tabs, menu items), visible or not.
std::vector<AccessibleControl> InteractiveControls(QWidget* window);

// Every control without a name, and every name that two controls of one kind share, one line
// each; empty when there is none. Two controls may share a name when a screen reader tells them
// apart by their kind (the "Help" menu and its "Help" item, a "Default" button and a "Default"
// menu item).
std::string NamingProblems(QWidget* window);

}  // namespace quill::test
