#include "HalvexUI/Views/MenuPopup.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QString>
#include <QWidget>
#include <algorithm>

#include "HalvexUI/Views/Announcement.h"
#include "HalvexUI/Views/KeyboardFocus.h"

namespace halvex {

void popUpMenu(QMenu& menu, QWidget& opener, QPoint at) {
    // Read by its button's name: a reader says which menu the keys came into.
    const QAccessibleInterface* button = QAccessible::queryAccessibleInterface(&opener);
    const QString name = button ? button->text(QAccessible::Name) : opener.accessibleName();
    menu.setAccessibleName(name);
    // A click presses the button under the pointer and hides the focus ring; Space or Return
    // press it wherever the pointer is, with the ring shown unless the keys came by another
    // way (a link that opened the dashboard).
    const bool byKeys = KeyboardFocus::shown(opener) || !opener.underMouse();
    // Qt presents a menu with a role that readers leave unsaid as they enter it: the menu is
    // told first, and the entry the keys come to follows it. ("Menu" is not told twice.)
    const bool saysMenu = name.endsWith(QStringLiteral("menu"), Qt::CaseInsensitive);
    if (byKeys && !name.isEmpty())
        Announcement::announce(opener, saysMenu ? name : name + QStringLiteral(" menu"));
    menu.popup(at);
    if (!byKeys) return;
    // On the entry chosen now, where the menu is a choice; else on the first that can be chosen.
    const auto actions = menu.actions();
    const auto choosable = [](const QAction* action) {
        return action->isVisible() && action->isEnabled() && !action->isSeparator();
    };
    auto entry = std::find_if(actions.begin(), actions.end(), [&](const QAction* action) {
        return choosable(action) && action->isChecked();
    });
    if (entry == actions.end()) entry = std::find_if(actions.begin(), actions.end(), choosable);
    if (entry != actions.end()) menu.setActiveAction(*entry);
}

}  // namespace halvex
