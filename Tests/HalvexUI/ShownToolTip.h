#pragma once

#include <QString>
#include <QTextDocument>
#include <QWidget>

#include "HalvexUI/Views/ToolTipText.h"

namespace halvex {

/// The text a tooltip shows a person: Qt reads a tooltip that looks like markup
/// as markup, and any other as plain text.
inline QString shownToolTip(const QWidget& widget) {
    const QString tip = toolTipText(widget);
    QTextDocument document;
    if (Qt::mightBeRichText(tip)) {
        document.setHtml(tip);
    } else {
        document.setPlainText(tip);
    }
    return document.toPlainText();
}

}  // namespace halvex
