#pragma once

#include <QWidget>

class QLabel;

namespace halvex {

class TextLine;

/// A label and value row: the title (secondary), and the value (medium, one
/// line, selectable so that it can be copied) at the trailing edge.
class CardRow final : public QWidget {
    Q_OBJECT

public:
    explicit CardRow(QWidget* parent = nullptr);

    void set(const QString& title, const QString& value);
    QString title() const;
    QString value() const;
    QLabel& valueLabel() const { return *value_; }

private:
    TextLine* title_;
    QLabel* value_;
};

}  // namespace halvex
