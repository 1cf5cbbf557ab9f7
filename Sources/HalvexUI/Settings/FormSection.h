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
    void setFooter(Footnote* footer);
    Footnote* footer() const { return footer_; }

    static constexpr int rowPadding = 10;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addRow(QWidget* row);
    void updateDividers();

    QVBoxLayout* rowsLayout_;
    QVBoxLayout* layout_;
    std::vector<QWidget*> rows_;
    std::vector<QWidget*> dividers_;
    Footnote* footer_ = nullptr;
};

}  // namespace halvex
