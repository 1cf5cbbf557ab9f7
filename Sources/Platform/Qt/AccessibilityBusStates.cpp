#include "Platform/Qt/AccessibilityBusStates.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

namespace halvex {
namespace {

// The name under which Qt's bridge keeps its connection to the accessibility bus, and the
// paths it publishes its objects at: this prefix and the element's unique id.
const QString connectionName = QStringLiteral("a11y");
const QString objectPathPrefix = QStringLiteral("/org/a11y/atspi/accessible/");
const QString applicationPath = QStringLiteral("/org/a11y/atspi/accessible/root");

}  // namespace

void announceBusState(QObject& object, const QString& state, bool on) {
    if (!QAccessible::isActive()) return;
    const QDBusConnection bus(connectionName);
    if (!bus.isConnected()) return;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&object);
    if (!accessible || !accessible->isValid()) return;
    const QString path = objectPathPrefix + QString::number(QAccessible::uniqueId(accessible));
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
    bus.send(signal);
}

}  // namespace halvex
