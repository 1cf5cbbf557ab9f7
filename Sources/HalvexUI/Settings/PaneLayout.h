#pragma once

#include <QVBoxLayout>
#include <QWidget>

namespace halvex {

/// The column of a pane's form sections.
inline QVBoxLayout* paneColumn(QWidget* pane) {
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    // The form's room to spare goes below the last section, never between sections.
    pane->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    return column;
}

}  // namespace halvex
