#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "HalvexUI/Views/StatefulButton.h"

class QVariantAnimation;

namespace halvex {

/// One preset of a `PresetBar`: its percentage as a label, white on the bar's
/// highlight when selected. Assistive tools read the selected one as selected.
class PresetButton final : public QAbstractButton, public StatefulButton {
    Q_OBJECT

public:
    PresetButton(int value, QWidget* parent);

    int value() const { return value_; }
    void setSelected(bool selected);
    bool selected() const { return selected_; }

    Trait accessibleTrait() const override { return Trait::choice; }
    bool accessibleOn() const override { return selected_; }
    void accessiblePress() override { click(); }
    /// The text colour: white when selected; else primary when it can be chosen,
    /// else the secondary colour at 60 %.
    QColor textColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int value_;
    bool selected_ = false;
};

/// A row of fixed percentages, one of which may be highlighted. Presets below
/// the minimum need the helper and cannot be chosen; a bar that is not enabled
/// lets none be chosen. Clicking a preset reports it, even the selected one.
class PresetBar final : public QWidget {
    Q_OBJECT

public:
    struct State {
        std::vector<int> values;
        std::optional<int> selected;
        int minimum = 0;
        bool enabled = true;
        bool operator==(const State&) const = default;
    };

    explicit PresetBar(std::function<void(int)> action, QWidget* parent = nullptr);

    /// Updates in place; buttons are made again only when the values change,
    /// and a new selection slides the highlight over.
    void setState(const State& state);
    const State& state() const { return state_; }
    const std::vector<PresetButton*>& buttons() const { return buttons_; }
    /// The highlight's rectangle as drawn now; none when nothing is selected.
    std::optional<QRectF> highlight() const;

    static QString tooltipFor(int value, int minimum);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void apply(bool animate);
    std::optional<QRectF> targetHighlight() const;

    std::function<void(int)> action_;
    State state_;
    std::vector<PresetButton*> buttons_;
    std::optional<QRectF> highlight_;
    QVariantAnimation* slide_;
};

}  // namespace halvex
