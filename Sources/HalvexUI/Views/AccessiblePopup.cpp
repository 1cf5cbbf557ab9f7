#include "HalvexUI/Views/AccessiblePopup.h"

#include <QAccessible>
#include <QAccessibleApplication>
#include <QCoreApplication>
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
    return shown;
}

/// The application's element: Qt's top-level windows, then the shown popups named above.
/// Each popup's own element already names the application as its parent.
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

QAccessibleInterface* popupFactory(const QString&, QObject* object) {
    if (!object || object != QCoreApplication::instance()) return nullptr;
    return new ApplicationInterface;
}

}  // namespace

void registerApplicationAccessibility() {
    installAccessibleFactoryOnce(popupFactory);
}

void readPopupAsWindow(QWidget& window) {
    registerApplicationAccessibility();
    auto& windows = popups();
    std::erase_if(windows, [](const QPointer<QWidget>& kept) { return kept.isNull(); });
    if (std::find(windows.begin(), windows.end(), &window) == windows.end()) windows.emplace_back(&window);
}

}  // namespace halvex
