#pragma once

#include <QAbstractButton>
#include <QColor>
#include <functional>
#include <optional>

namespace halvex {

/// A row of the home screen's navigation list: icon tile, title, an optional
/// blue dot, an optional value and a chevron. The whole row is the hit area,
/// and it is tinted at once while the pointer is over it. Space and Return press it.
class NavRow final : public QAbstractButton {
    Q_OBJECT

public:
    struct Content {
        QString icon;
        QColor tint;
        QString title;
        std::optional<QString> value;
        bool badge = false;
        bool operator==(const Content&) const = default;
    };

    NavRow(Content content, std::function<void()> action, QWidget* parent = nullptr);

    void setContent(const Content& content);
    const Content& content() const { return content_; }
    bool hovering() const { return hovering_; }
    /// Where the badge dot sits, when shown (for checks of the layout).
    std::optional<QRectF> badgeRect() const;
    /// Whether the title is cut at the current width; the whole title is then the tooltip.
    bool cut() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    /// Where the title starts, and the room it has before the value and chevron.
    double titleLeft() const;
    double titleEnd() const;

    Content content_;
    bool hovering_ = false;
};

}  // namespace halvex
