/*
 * Reaches the desktop's notification service with D-Bus method calls that do not wait for the
 * reply. Any valid answer to a harmless query counts as authorization, and showing a notification
 * does not depend on having asked first.
 */
#include "Platform/Qt/DBusNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace halvex {

namespace {

constexpr char service[] = "org.freedesktop.Notifications";
constexpr char path[] = "/org/freedesktop/Notifications";
constexpr char interfaceName[] = "org.freedesktop.Notifications";

QDBusMessage call(const char* method) {
    return QDBusMessage::createMethodCall(service, path, interfaceName, method);
}

}  // namespace

DBusNotificationCenter::DBusNotificationCenter(std::string applicationName)
    : applicationName_(std::move(applicationName)) {}

void DBusNotificationCenter::requestAuthorization(std::function<void(bool granted)> completion) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (completion) completion(false);
        return;
    }
    // From here the completion runs later, from the event loop; without a bus it has already run
    // before this method returns.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call("GetServerInformation")));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [completion = std::move(completion)](QDBusPendingCallWatcher* finished) {
                         const bool answered = !finished->isError();
                         // The watcher is still emitting its signal, so it cannot be deleted on
                         // the spot.
                         finished->deleteLater();
                         if (completion) completion(answered);
                     });
}

void DBusNotificationCenter::add(const UserNotification& notification) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Notify takes its arguments by position and exact type, hence the explicit integer types. Id
    // 0 replaces no earlier notification, and -1 leaves the display time to the service.
    QDBusMessage message = call("Notify");
    QVariantMap hints;
    hints.insert("sound-name", QString("message-new-instant"));
    // Outside text goes as plain text: the body is not markup.
    message << QString::fromStdString(applicationName_) << quint32(0) << QString()
            << QString::fromStdString(notification.title)
            << QString::fromStdString(notification.body).toHtmlEscaped() << QStringList() << hints
            << qint32(-1);
    // No reply is awaited, so a failed call goes unnoticed here.
    bus.call(message, QDBus::NoBlock);
}

}  // namespace halvex
