#pragma once

#include <QVBoxLayout>
#include <QWidget>

namespace halvex {

/// The column of a pane's form sections.
inline QVBoxLayout* paneColumn(QWidget* pane) {
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    return column;
}

}  // namespace halvex
