#include "HalvexUI/Views/AccessibleEventGate.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/Qt/AccessibilityBusStates.h"

namespace halvex {
namespace {

/// What a hidden widget changed and has not yet told.
struct Owed {
    bool name = false;
    bool description = false;
    bool value = false;
    QAccessible::State states;
};

QAccessible::State unite(const QAccessible::State& first, const QAccessible::State& second) {
    // A set of bits without operators of its own.
    static_assert(sizeof(QAccessible::State) == sizeof(std::uint64_t));
    std::uint64_t one = 0;
    std::uint64_t other = 0;
    std::memcpy(&one, &first, sizeof one);
    std::memcpy(&other, &second, sizeof other);
    one |= other;
    QAccessible::State united;
    std::memcpy(static_cast<void*>(&united), &one, sizeof one);
    return united;
}

QHash<QObject*, Owed>& owedChanges() {
    static QHash<QObject*, Owed> owed;
    return owed;
}

/// The name and description a widget had as it was last hidden: what a reader that met it
/// shown may still hold of it.
struct Told {
    QString name;
    QString description;
};

QHash<QObject*, Told>& toldAtHiding() {
    static QHash<QObject*, Told> told;
    return told;
}

/// Whether each window was last told active or not.
QHash<QObject*, bool>& toldActive() {
    static QHash<QObject*, bool> told;
    return told;
}

/// The widgets whose end the gate watches, to forget what they owed: each once, however
/// often it hides, changes and shows.
QSet<QObject*>& watched() {
    static QSet<QObject*> widgets;
    return widgets;
}

/// The context of the connections that forget what a destroyed widget owed.
QObject& forgetting() {
    static QObject context;
    return context;
}

/// The views that readers hear nothing of until control returns to the event loop.
std::vector<QPointer<QWidget>>& passedOver() {
    static std::vector<QPointer<QWidget>> views;
    return views;
}

bool isPassedOver(const QWidget& widget) {
    return std::any_of(passedOver().begin(), passedOver().end(), [&](const QPointer<QWidget>& view) {
        return view && (view == &widget || view->isAncestorOf(&widget));
    });
}

QAccessible::UpdateHandler& bridge() {
    static QAccessible::UpdateHandler handler = nullptr;
    return handler;
}

void gate(QAccessibleEvent* event);

/// Hands `event` on to what received the events before the gate: Qt's platform bridge
/// when nothing did, reached through Qt's own dispatch with the gate lifted meanwhile.
void pass(QAccessibleEvent* event) {
    if (bridge()) {
        bridge()(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(gate);
}

bool changesWhatIsRead(QAccessible::Event type) {
    switch (type) {
        case QAccessible::NameChanged:
        case QAccessible::DescriptionChanged:
        case QAccessible::ValueChanged:
        case QAccessible::StateChanged:
        case QAccessible::TextInserted:
        case QAccessible::TextRemoved:
        case QAccessible::TextUpdated:
        case QAccessible::TextCaretMoved:
        case QAccessible::TextSelectionChanged:
        case QAccessible::Selection:
        case QAccessible::SelectionAdd:
        case QAccessible::SelectionRemove:
        case QAccessible::SelectionWithin:
        case QAccessible::ActiveDescendantChanged:
            return true;
        default:
            return false;
    }
}

bool isActivation(const QAccessibleEvent& event) {
    return event.type() == QAccessible::StateChanged &&
           static_cast<const QAccessibleStateChangeEvent&>(event).changedStates().active;
}

/// Passes on a change of `widget`'s states, and sends by hand the one of them that Qt's
/// bridge drops on its way to the bus.
void passStates(QWidget& widget, QAccessibleStateChangeEvent& event) {
    pass(&event);
    if (!event.changedStates().expanded) return;
    if (const QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&widget))
        announceBusState(widget, QStringLiteral("expanded"), element->state().expanded);
}

/// Forgets what `widget` owed and was told once it is destroyed.
void watch(QWidget& widget) {
    if (watched().contains(&widget)) return;
    watched().insert(&widget);
    QObject::connect(&widget, &QObject::destroyed, &forgetting(), [object = static_cast<QObject*>(&widget)] {
        owedChanges().remove(object);
        toldAtHiding().remove(object);
        toldActive().remove(object);
        watched().remove(object);
    });
}

/// Keeps what a reader may hold of `widget` as it hides.
void rememberAtHiding(QWidget& widget) {
    const QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&widget);
    if (!element) return;
    watch(widget);
    toldAtHiding().insert(&widget,
                          {element->text(QAccessible::Name), element->text(QAccessible::Description)});
}

/// Whether the activation or deactivation of `window` that Qt tells now says what the last
/// one told of it said. The bridge tells the state the window is in, and a popup is told as
/// it shows and again once the window system makes it active: a reader would announce the
/// window twice, and may lose what the keys meet in between.
bool repeatsActivation(QWidget& window) {
    const QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&window);
    if (!element) return false;
    const bool active = element->state().active;
    watch(window);
    const auto told = toldActive().constFind(&window);
    if (told != toldActive().constEnd() && *told == active) return true;
    toldActive().insert(&window, active);
    return false;
}

void hold(QWidget& widget, const QAccessibleEvent& event) {
    watch(widget);
    Owed& changes = owedChanges()[&widget];
    switch (event.type()) {
        case QAccessible::NameChanged:
            changes.name = true;
            break;
        case QAccessible::DescriptionChanged:
            changes.description = true;
            break;
        case QAccessible::ValueChanged:
            changes.value = true;
            break;
        case QAccessible::StateChanged: {
            // The bridge reads each changed state afresh: their union is owed.
            const QAccessible::State changed =
                static_cast<const QAccessibleStateChangeEvent&>(event).changedStates();
            changes.states = unite(changes.states, changed);
            break;
        }
        default:
            // Text and selections are read afresh when the widget is read again.
            break;
    }
}

/// Tells what `widget` changed while it was hidden, now that it shows. A name or description
/// is told only where it differs from the one the widget had as it last hid: a widget never
/// shown before, or one set back to what it showed, tells none, which a reader would have
/// to hear out before what matters (a page built afresh sets every text of its controls).
void settle(QWidget& widget) {
    const auto found = owedChanges().constFind(&widget);
    const auto told = toldAtHiding().constFind(&widget);
    const std::optional<Told> before =
        told == toldAtHiding().constEnd() ? std::nullopt : std::optional<Told>(*told);
    if (told != toldAtHiding().constEnd()) toldAtHiding().erase(told);
    if (found == owedChanges().constEnd()) return;
    const Owed owed = *found;
    owedChanges().erase(found);
    const QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&widget);
    const auto differs = [&](QAccessible::Text text, QString Told::*field) {
        return before && element && element->text(text) != (*before).*field;
    };
    if (owed.name && differs(QAccessible::Name, &Told::name)) {
        QAccessibleEvent event(&widget, QAccessible::NameChanged);
        pass(&event);
    }
    if (owed.description && differs(QAccessible::Description, &Told::description)) {
        QAccessibleEvent event(&widget, QAccessible::DescriptionChanged);
        pass(&event);
    }
    if (owed.value) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&widget);
        if (QAccessibleValueInterface* value = element ? element->valueInterface() : nullptr) {
            QAccessibleValueChangeEvent event(&widget, value->currentValue());
            pass(&event);
        }
    }
    if (!(owed.states == QAccessible::State())) {
        QAccessibleStateChangeEvent event(&widget, owed.states);
        passStates(widget, event);
    }
}

void gate(QAccessibleEvent* event) {
    const QAccessible::Event type = event->type();
    // Qt applied a table's change to its element before the gate, and the bridge tells
    // nothing of it: passing it on would apply it twice.
    if (type == QAccessible::TableModelChanged) return;
    QWidget* widget = qobject_cast<QWidget*>(event->object());
    // Only widgets are held back or passed over; and wherever the keys go, a reader follows:
    // into a control, and into or out of a window.
    if (widget && isActivation(*event)) {
        if (!repeatsActivation(*widget)) pass(event);
        return;
    }
    if (!widget || type == QAccessible::Focus) {
        pass(event);
        return;
    }
    if (isPassedOver(*widget)) return;
    if (type == QAccessible::ObjectShow) {
        pass(event);
        // A reader that met the widget hidden keeps it as not visible, and Qt tells it only
        // that the widget shows. (One that met it shown reads no more of it once Qt tells
        // that it no longer shows: a hiding needs no word of its own.)
        announceBusState(*widget, QStringLiteral("visible"), true);
        settle(*widget);
        return;
    }
    if (type == QAccessible::ObjectHide) {
        pass(event);
        rememberAtHiding(*widget);
        return;
    }
    if (!widget->isVisible() && changesWhatIsRead(type)) {
        hold(*widget, *event);
        return;
    }
    if (type == QAccessible::StateChanged) {
        passStates(*widget, static_cast<QAccessibleStateChangeEvent&>(*event));
        return;
    }
    pass(event);
}

}  // namespace

void installAccessibleEventGate() {
    static bool installed = false;
    if (std::exchange(installed, true)) return;
    bridge() = QAccessible::installUpdateHandler(gate);
}

void passOverUntilIdle(QWidget& widget) {
    auto& views = passedOver();
    std::erase_if(views, [](const QPointer<QWidget>& view) { return view.isNull(); });
    if (views.empty()) {
        // Queued behind what runs now: the views are read afresh from then on.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { passedOver().clear(); }, Qt::QueuedConnection);
    }
    views.emplace_back(&widget);
}

}  // namespace halvex
