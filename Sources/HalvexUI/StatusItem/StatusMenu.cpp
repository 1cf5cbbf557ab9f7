/*
 * Turns a list of menu rows into a menu tree, recursing so that nested rows become nested menus.
 * The callback is moved into one shared copy, which the connection of every item holds at whatever
 * depth. A chosen item calls it with the command and tag copied from its row, so the list of rows
 * need not outlive the build.
 */
#include "HalvexUI/StatusItem/StatusMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <memory>

namespace halvex {
namespace {

using Perform = std::function<void(StatusMenuCommand, int)>;

/// The command key with `key`, shown beside the row.
QKeySequence keyEquivalent(const std::string& key) {
    // An empty key leaves the row without a shortcut; "q" becomes Ctrl+Q.
    if (key.empty()) return {};
    return QKeySequence(QStringLiteral("Ctrl+") + QString::fromStdString(key).toUpper());
}

void fill(QMenu& menu, const std::vector<StatusMenuRow>& rows, const std::shared_ptr<Perform>& perform) {
    for (const auto& row : rows) {
        switch (row.kind) {
            case StatusMenuRow::Kind::separator:
                menu.addSeparator();
                break;
            case StatusMenuRow::Kind::submenu:
                fill(*menu.addMenu(QString::fromStdString(row.title)), row.children, perform);
                break;
            case StatusMenuRow::Kind::item: {
                QAction* action = menu.addAction(QString::fromStdString(row.title));
                action->setEnabled(row.enabled);
                // Only a checked row is checkable, so the others show as plain items.
                action->setCheckable(row.checked);
                action->setChecked(row.checked);
                action->setShortcut(keyEquivalent(row.keyEquivalent));
                QObject::connect(
                    action, &QAction::triggered, &menu,
                    [perform, command = row.command, tag = row.tag] { (*perform)(command, tag); });
                break;
            }
        }
    }
}

}  // namespace

QMenu* buildStatusMenu(const std::vector<StatusMenuRow>& rows, Perform perform) {
    auto* menu = new QMenu();
    fill(*menu, rows, std::make_shared<Perform>(std::move(perform)));
    return menu;
}

}  // namespace halvex
