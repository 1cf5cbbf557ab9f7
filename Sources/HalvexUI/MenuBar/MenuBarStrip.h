#pragma once

#include <QColor>
#include <QWidget>

#include "Halvex/MenuBar/MenuBarConfig.h"
#include "Halvex/MenuBar/MenuBarReading.h"
#include "HalvexUI/Drawing/Appearance.h"

namespace halvex {

/// One live preview of a status-item style: the real image, at its own size,
/// centred on a rounded strip in the light or dark of the widget's palette.
class MenuBarStrip final : public QWidget {
    Q_OBJECT

public:
    static constexpr int height = 28;

    explicit MenuBarStrip(QWidget* parent = nullptr);
    void setContent(const MenuBarConfig& config, const MenuBarReading& reading);
    const MenuBarConfig& config() const { return config_; }
    const MenuBarReading& reading() const { return reading_; }

    /// The image's label colour on a strip of `appearance`.
    static QColor foreground(Appearance appearance);
    /// The strip's own colour.
    static QColor background(Appearance appearance);
    /// Draws a strip filling `frame`, its image rendered at `devicePixelRatio`.
    static void paint(QPainter& painter, const QRectF& frame, const MenuBarConfig& config,
                      const MenuBarReading& reading, Appearance appearance, double devicePixelRatio);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MenuBarConfig config_;
    MenuBarReading reading_;
};

}  // namespace halvex
