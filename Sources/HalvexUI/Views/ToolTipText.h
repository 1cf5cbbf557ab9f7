#pragma once

#include <QString>

class QWidget;

namespace halvex {

/// Gives `widget` the tooltip `tip`, shown exactly as QWidget::setToolTip shows it (markup
/// when it looks like markup), and gives assistive tools its plain text as the widget's
/// description, or none where that says no more than the widget's name. Qt would
/// otherwise read the tooltip itself as the description, markup and all: the tooltip is
/// kept off the widget's own toolTip property and shown from here. Empty: no tooltip.
void setToolTipText(QWidget& widget, const QString& tip);

/// The tooltip `widget` shows, as given to setToolTipText; empty when it shows none.
QString toolTipText(const QWidget& widget);

}  // namespace halvex
