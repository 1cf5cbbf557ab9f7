#pragma once

#include <QString>
#include <QWidget>
#include <vector>

class QVBoxLayout;

namespace halvex {

class Footnote;

/// One section of a grouped form: an optional header, its rows on a rounded card
/// with a hairline between neighbouring rows that are shown, and an optional footer.
class FormSection final : public QWidget {
    Q_OBJECT

public:
    explicit FormSection(const QString& header = QString(), QWidget* parent = nullptr);

    /// Adds `row` below the others; returns it.
    template <class Row>
    Row* add(Row* row) {
        addRow(row);
        return row;
    }
    /// Adds `row` just above `below`, one of its rows (below the others when it is not);
    /// returns it. The rows around it stay where they are, and so does the focus in them.
    template <class Row>
    Row* insertAbove(Row* row, QWidget* below) {
        insertRow(row, below);
        return row;
    }
    void setFooter(Footnote* footer);
    Footnote* footer() const { return footer_; }

    static constexpr int rowPadding = 10;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addRow(QWidget* row);
    void insertRow(QWidget* row, QWidget* below);
    /// A hairline inset by the rows' padding, for between two rows.
    QWidget* makeDivider();
    /// Gives `row` the rows' padding and watches it being shown and hidden.
    void adopt(QWidget* row);
    void updateDividers();

    QVBoxLayout* rowsLayout_;
    QVBoxLayout* layout_;
    std::vector<QWidget*> rows_;
    std::vector<QWidget*> dividers_;
    Footnote* footer_ = nullptr;
};

}  // namespace halvex
