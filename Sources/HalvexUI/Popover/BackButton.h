#pragma once

#include <QAbstractButton>

namespace halvex {

/// The sub-pane's back control: a left chevron and "Back" in blue, the whole
/// label rectangle clickable.
class BackButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit BackButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace halvex
