/*
 * Turns off Qt's MIT-SHM use through the environment; a variable already set, even empty, stays.
 */
#include "Platform/Qt/DisplayConnection.h"

#include <QByteArray>
#include <QtGlobal>

namespace halvex::DisplayConnection {

void prepare() {
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
}

}  // namespace halvex::DisplayConnection
