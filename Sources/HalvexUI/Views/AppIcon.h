#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>
#include <string>

#include "Platform/Process/RunningApplications.h"

namespace halvex {

/// A running application's icon, 16 × 16, found by its process id every time
/// it is drawn. Without a running application or an icon it shows the gear
/// symbol inset by 2 in the secondary colour. `name` is carried for the caller
/// and never drawn.
class AppIcon final : public QWidget {
    Q_OBJECT

public:
    AppIcon(QString name, Pid pid, const RunningApplications& applications = RunningApplications::system(),
            QWidget* parent = nullptr);

    void setApplication(const QString& name, Pid pid);
    Pid pid() const { return pid_; }
    QString name() const { return name_; }

    /// The themed icon named `iconName`; null when the name is empty or the theme has none.
    static QIcon themedIcon(const std::string& iconName);
    /// The icon of the running application `pid`; null when there is none.
    static QIcon iconOf(const RunningApplications& applications, Pid pid);
    /// Draws `icon` stretched over `frame`, or the fallback symbol when it is null.
    static void paint(QPainter& painter, const QRectF& frame, const QIcon& icon, const QColor& secondary);

    static constexpr char fallbackSymbol[] = "gearshape.2.fill";

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    Pid pid_;
    const RunningApplications& applications_;
};

}  // namespace halvex
