#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

namespace halvex::test {

/// Fails the running test on any warning of Qt's painting ("QPainter::begin: A paint
/// device can only be painted by one painter at a time", "…Painter not active"): each
/// is a widget drawn twice at once or into nothing, which the screen shows as garbage.
/// Every other message goes on to Qt's own handler.
class PainterWarnings {
public:
    static void install() { previous() = qInstallMessageHandler(&PainterWarnings::handle); }

    static bool isPainterWarning(const QString& message) {
        return message.contains(QLatin1String("QPainter")) ||
               message.contains(QLatin1String("Painter not active"));
    }

private:
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (isPainterWarning(message) && testing::UnitTest::GetInstance()->current_test_info())
            ADD_FAILURE() << "Qt painting warning: " << message.toStdString();
        if (previous()) previous()(type, context, message);
    }
};

}  // namespace halvex::test
