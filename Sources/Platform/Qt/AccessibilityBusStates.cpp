#include "Platform/Qt/AccessibilityBusStates.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>
#include <string>
#include <utility>

#include "Platform/SystemLog.h"

namespace halvex {
namespace {

// The name under which Qt's bridge keeps its connection to the accessibility bus, and the
// paths it publishes its objects at: this prefix and the element's unique id.
const QString connectionName = QStringLiteral("a11y");
const QString objectPathPrefix = QStringLiteral("/org/a11y/atspi/accessible/");
const QString applicationPath = QStringLiteral("/org/a11y/atspi/accessible/root");

/// Logs, the first time only, why a state could not be sent: a Qt that names its connection
/// or its objects otherwise fails each time alike.
void reportOnce(const QString& state, const std::string& why) {
    static bool reported = false;
    if (std::exchange(reported, true)) return;
    SystemLogger("com.halvex.app", "accessibility")
        .log("Screen readers are not told of \"" + state.toStdString() +
             "\" and the other states Qt leaves out: " + why);
}

}  // namespace

void announceBusState(QObject& object, const QString& state, bool on) {
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&object);
    if (!accessible || !accessible->isValid()) return;
    const QDBusConnection bus(connectionName);
    if (!bus.isConnected()) {
        reportOnce(state,
                   "Qt has no accessibility connection named \"" + connectionName.toStdString() + "\"");
        return;
    }
    const QString path = objectPathPrefix + QString::number(QAccessible::uniqueId(accessible));
    if (!bus.objectRegisteredAt(path)) {
        reportOnce(state, "Qt publishes no object at " + path.toStdString());
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"),
                                                     QStringLiteral("StateChanged"));
    // As Qt sends the events it passes on: the state, entered or left, an unused number and
    // value, and the application the object belongs to, by its bus name and its root's path.
    QDBusArgument application;
    application.beginStructure();
    application << bus.baseService() << QDBusObjectPath(applicationPath);
    application.endStructure();
    signal << state << (on ? 1 : 0) << 0 << QVariant::fromValue(QDBusVariant(0))
           << QVariant::fromValue(application);
    if (!bus.send(signal))
        reportOnce(state,
                   "the accessibility bus refused the event: " + bus.lastError().message().toStdString());
}

}  // namespace halvex
