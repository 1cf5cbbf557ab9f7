#include "HalvexUI/Views/AccessiblePopup.h"

#include <QAccessible>
#include <QAccessibleApplication>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "HalvexUI/Views/AccessibleFactory.h"

namespace halvex {
namespace {

/// The popup windows read as windows of their own, in the order they were named.
std::vector<QPointer<QWidget>>& popups() {
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

std::vector<QObject*> shownPopups() {
    std::vector<QObject*> shown;
    for (const QPointer<QWidget>& window : popups())
        if (window && window->isVisible()) shown.push_back(window.data());
    // Open menus too: a menu's element names the application as its parent, and a reader
    // that cannot find the menu among the application's children takes it for one that has
    // gone, and says nothing of it as the keys move in it.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<QMenu*>(window) && window->isVisible()) shown.push_back(window);
    return shown;
}

/// The application's element: Qt's top-level windows, then the shown popups named above and
/// the open menus. Each popup's own element already names the application as its parent.
class ApplicationInterface final : public QAccessibleApplication {
public:
    int childCount() const override {
        return QAccessibleApplication::childCount() + static_cast<int>(shownPopups().size());
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const int own = QAccessibleApplication::indexOfChild(child);
        if (own >= 0 || !child) return own;
        const auto shown = shownPopups();
        const auto found = std::find(shown.begin(), shown.end(), child->object());
        if (found == shown.end()) return -1;
        return QAccessibleApplication::childCount() + static_cast<int>(found - shown.begin());
    }
    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleApplication::childCount();
        if (index < own) return QAccessibleApplication::child(index);
        const auto shown = shownPopups();
        const auto at = static_cast<std::size_t>(index - own);
        return at < shown.size() ? QAccessible::queryAccessibleInterface(shown[at]) : nullptr;
    }
};

bool isNamedPopup(const QObject* object) {
    const auto& windows = popups();
    return std::any_of(windows.begin(), windows.end(),
                       [&](const QPointer<QWidget>& window) { return window && window == object; });
}

QAccessibleInterface* popupFactory(const QString&, QObject* object) {
    if (!object) return nullptr;
    if (object == QCoreApplication::instance()) return new ApplicationInterface;
    // Read as the window it is, which a reader knows to be active while it shows.
    if (isNamedPopup(object))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

}  // namespace

void registerApplicationAccessibility() {
    installAccessibleFactoryOnce(popupFactory);
}

void readPopupAsWindow(QWidget& window) {
    registerApplicationAccessibility();
    auto& windows = popups();
    std::erase_if(windows, [](const QPointer<QWidget>& kept) { return kept.isNull(); });
    if (std::find(windows.begin(), windows.end(), &window) != windows.end()) return;
    windows.emplace_back(&window);
    // An element Qt made of it before it was named here is made again, as a window.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&window);
    if (made && made->role() != QAccessible::Window)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void announcePopupActivation(QWidget& window) {
    // Qt's bridge tells a window's activation, or its end, by the state it has now.
    QAccessible::State changed;
    changed.active = true;
    QAccessibleStateChangeEvent event(&window, changed);
    QAccessible::updateAccessibility(&event);
}

}  // namespace halvex
