#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace halvex {

class IconTile;
class ToggleSwitch;

/// A settings row: an icon tile, a title over an optional one-line detail, and
/// a small switch at the trailing edge. The switch shows the state it is given;
/// a click reports the opposite state through `onToggle`.
class CompactToggle final : public QWidget {
    Q_OBJECT

public:
    CompactToggle(const QString& icon, const QColor& tint, std::function<void(bool)> onToggle,
                  QWidget* parent = nullptr);

    void setTexts(const QString& title, const std::optional<QString>& detail);
    void setOn(bool on);
    QString title() const { return title_; }
    std::optional<QString> detail() const { return detail_; }
    /// The detail as drawn in the row's current width (cut with an ellipsis when too long).
    QString shownDetail() const;
    /// Whether the title or the detail is cut at the current width; the whole
    /// texts are then the tooltip.
    bool cut() const;
    ToggleSwitch& toggle() const { return *switch_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF textBox() const;
    void refreshToolTip();

    IconTile* tile_;
    ToggleSwitch* switch_;
    QString title_;
    std::optional<QString> detail_;
};

}  // namespace halvex
