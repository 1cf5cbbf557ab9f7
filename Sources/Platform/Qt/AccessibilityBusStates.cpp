#include "Platform/Qt/AccessibilityBusStates.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace halvex {
namespace {

/// The name under which Qt's bridge keeps its connection to the accessibility bus. The
/// signal must leave from that connection: a reader knows an object by the bus name of
/// the connection that published it.
constexpr char bridgeConnection[] = "a11y";
/// Where Qt's bridge publishes an element: this prefix and the element's unique id.
constexpr char objectPathPrefix[] = "/org/a11y/atspi/accessible/";

}  // namespace

void announceVisible(QObject& object, bool visible) {
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&object);
    if (!element) return;
    const QDBusConnection bus(QString::fromLatin1(bridgeConnection));
    if (!bus.isConnected()) return;
    const QString path =
        QString::fromLatin1(objectPathPrefix) + QString::number(QAccessible::uniqueId(element));
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"),
                                                     QStringLiteral("StateChanged"));
    // The state's name, entered or left, an unused number and value, and no properties.
    signal << QStringLiteral("visible") << (visible ? 1 : 0) << 0 << QVariant::fromValue(QDBusVariant(0))
           << QVariantMap();
    bus.send(signal);
}

}  // namespace halvex
