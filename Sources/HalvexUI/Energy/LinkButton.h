#pragma once

#include <QAbstractButton>
#include <QColor>

namespace halvex {

/// A plain button of text followed by a small chevron, both in a tint.
class LinkButton final : public QAbstractButton {
    Q_OBJECT

public:
    LinkButton(const QString& text, QColor tint, QWidget* parent = nullptr);

    /// Sets the text and resizes when it changed.
    void setLabel(const QString& text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor tint_;
};

}  // namespace halvex
