#pragma once

#include <QAbstractButton>

namespace halvex {

/// One choice of the limit editor's row: its title on a rounded rectangle,
/// white on blue while selected, else on a faint wash. Chips share their row's width.
class ModeChip final : public QAbstractButton {
    Q_OBJECT

public:
    ModeChip(const QString& title, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool selected() const { return selected_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_ = false;
};

}  // namespace halvex
