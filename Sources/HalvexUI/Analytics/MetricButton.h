#pragma once

#include <QAbstractButton>

namespace halvex {

/// A chart metric's button: its caption in 10.5 pt on a capsule, semibold and
/// primary on a faint fill while selected, regular and secondary otherwise.
class MetricButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit MetricButton(const QString& text, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool selected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont captionFont() const;

    bool selected_ = false;
};

}  // namespace halvex
