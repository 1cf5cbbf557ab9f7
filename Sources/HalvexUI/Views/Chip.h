#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "HalvexUI/Drawing/AdaptiveColor.h"

namespace halvex {

/// A status chip: an optional symbol and a short text, in `color` (resolved in the
/// appearance the chip is drawn in, and made readable on the chip by readableTint), on a
/// capsule of the same colour at 14 %.
class Chip final : public QWidget {
    Q_OBJECT

public:
    Chip(QString text, std::optional<QString> systemImage, AdaptiveColor color, QWidget* parent = nullptr);

    void set(const QString& text, const std::optional<QString>& systemImage, const AdaptiveColor& color);
    QSize sizeHint() const override;
    /// The chip's size for its fields, in points.
    QSizeF contentSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    std::optional<QString> systemImage_;
    AdaptiveColor color_;
};

/// The thin divider: a line 0.5 high in the primary colour at 7 %, as wide as offered.
class DividerLine final : public QWidget {
    Q_OBJECT

public:
    explicit DividerLine(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace halvex
