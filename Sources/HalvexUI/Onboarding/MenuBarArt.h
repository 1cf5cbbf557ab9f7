#pragma once

#include <QWidget>
#include <optional>

#include "HalvexUI/Onboarding/ArtBattery.h"
#include "HalvexUI/Views/AccessibleElement.h"

namespace halvex {

/// The first page's illustration, a still picture: a mock menu bar across the top of
/// the card with the application's status item, and its dashboard hanging open below
/// it (caret, header, level, battery and four menu rows). One accessibility element.
class MenuBarArt final : public QWidget, public AccessibleElement {
    Q_OBJECT

public:
    using Input = ArtBattery;

    explicit MenuBarArt(Input input, QWidget* parent = nullptr);
    QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }
    void setInput(const Input& input);
    const Input& input() const { return input_; }

    /// Draws the picture over `rect`.
    static void paint(QPainter& painter, const QRectF& rect, const Input& input, const QPalette& palette);

    static constexpr char accessibleText[] = "Halvex's battery icon in the menu bar, with its dashboard open";
    static constexpr double stripHeight = 28;
    static constexpr double cardWidth = 216;
    /// The corner radius of the card it fills, one point inside the card's edge.
    static constexpr double cornerRadius = 17;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Input input_;
};

}  // namespace halvex
