#pragma once

#include <QWidget>

class QVariantAnimation;

namespace halvex {

/// An indeterminate circular progress indicator at the small control size: a
/// ring of twelve spokes whose brightest spoke turns once a second while shown.
class ProgressSpinner final : public QWidget {
    Q_OBJECT

public:
    explicit ProgressSpinner(QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(16, 16); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* turn_;
    int step_ = 0;
};

}  // namespace halvex
