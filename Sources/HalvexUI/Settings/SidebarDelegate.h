#pragma once

#include <QStyledItemDelegate>

namespace halvex {

/// Draws the settings sidebar's rows: section headers in the secondary colour, and
/// pane rows whose selection is a rounded, faint fill inset from the edges, with the
/// icon tile kept in its own colours (the widget style would tint it with the highlight).
/// The list's keyboard focus is the kit's ring round its current row.
class SidebarDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int rowHeight = 28;
    /// The fill behind a selected row, as a share of the primary colour.
    static constexpr double selectedOpacity = 0.10;
    /// The fill behind a row under the pointer.
    static constexpr double hoverOpacity = 0.05;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace halvex
