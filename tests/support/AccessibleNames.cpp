/*
 * Walks a window's accessibility tree depth first, collecting each node whose role a person
 * operates, with its kind, name and the path of named nodes above it. NamingProblems then reports
 * nameless controls and names shared within one kind.
 */
#include "support/AccessibleNames.h"

#include <QAccessible>
#include <QMetaEnum>
#include <QWidget>

#include <map>

namespace quill::test {

namespace {

bool Interactive(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::HotkeyField:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

// Items and pages: content whose names are the data shown, not controls of the window.
bool HoldsContent(QAccessible::Role role) {
    switch (role) {
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::ComboBox:
    case QAccessible::Document:
    case QAccessible::WebDocument:
        return true;
    default:
        return false;
    }
}

void Walk(QAccessibleInterface* node, const QString& path, std::vector<AccessibleControl>& found, int depth) {
    // Invalid nodes are skipped and the walk goes no deeper than 64 levels.
    if (node == nullptr || !node->isValid() || depth > 64) return;
    const QAccessible::Role role = node->role();
    const QString name = node->text(QAccessible::Name);
    if (Interactive(role)) {
        // A menu item with children opens a menu, so its kind is "Menu" rather than "MenuItem";
        // other kinds are the role's enum key name.
        const bool opensMenu = role == QAccessible::MenuItem && node->childCount() > 0;
        const QString kind = opensMenu ? QStringLiteral("Menu")
                                       : QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(role));
        found.push_back({kind, name, path});
    }
    // Lists, trees, tables and combo boxes are reported themselves, but nothing below a content
    // role is walked.
    if (HoldsContent(role)) return;
    // Nameless nodes add nothing to the path; a node "Open" under path "File" passes "File / Open"
    // to its children.
    const QString below = name.isEmpty() ? path : path.isEmpty() ? name : path + QStringLiteral(" / ") + name;
    for (int i = 0; i < node->childCount(); ++i) Walk(node->child(i), below, found, depth + 1);
}

}  // namespace

std::vector<AccessibleControl> InteractiveControls(QWidget* window) {
    std::vector<AccessibleControl> found;
    Walk(QAccessible::queryAccessibleInterface(window), QString(), found, 0);
    return found;
}

std::string NamingProblems(QWidget* window) {
    std::string problems;
    std::map<std::pair<QString, QString>, int> uses;
    for (const AccessibleControl& control : InteractiveControls(window)) {
        const std::string where = (control.Kind + QStringLiteral(" in ") + control.Path).toStdString();
        if (control.Name.trimmed().isEmpty()) problems += "no name: " + where + "\n";
        else if (++uses[{control.Kind, control.Name}] == 2)
            problems += "two named \"" + control.Name.toStdString() + "\": " + where + "\n";
    }
    return problems;
}

}  // namespace quill::test
