#pragma once

#include <QWidget>

#include "Halvex/Energy/UsageScale.h"

namespace halvex {

/// The tag beside a row's name: which limit covers it, with a pause symbol
/// while the limit is holding it back; grey while its app is in front.
class LimitBadge final : public QWidget {
    Q_OBJECT

public:
    explicit LimitBadge(QWidget* parent = nullptr);

    void setLimit(const ActiveLimit& limit);
    const LimitBadgeLook& look() const { return look_; }
    /// The badge's colour: secondary while lifted, else blue. Its text is drawn in it, made
    /// readable on the badge (readableTint).
    QColor color() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LimitBadgeLook look_;
};

}  // namespace halvex
