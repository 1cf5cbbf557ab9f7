#pragma once

#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace halvex {

/// A battery: a rounded body with the level filled in the level's colour, the
/// charge limit marked with the allowed range shaded, a nub, and a bolt
/// (charging) or a thermometer (warm) cut free from what lies beneath by a
/// transparent halo. A change of level eases over half a second.
class BatteryGlyph final : public QWidget {
    Q_OBJECT

public:
    struct State {
        int percentage = 0;
        std::optional<int> limit;
        bool charging = false;
        bool warm = false;
        bool operator==(const State&) const = default;
    };

    BatteryGlyph(double width, double height, QWidget* parent = nullptr);

    /// Updates in place; only the level is animated, and only while shown.
    void setState(const State& state);
    const State& state() const { return state_; }

    /// Paints a glyph of body `width` × `height` at `origin`, the level at `shownPercentage`.
    static void paint(QPainter& painter, QPointF origin, const State& state, double shownPercentage,
                      double width, double height, const QColor& primary);
    static QString accessibleText(int percentage);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double width_;
    double height_;
    State state_;
    double shown_ = 0;
    QVariantAnimation* animation_;
};

}  // namespace halvex
