#pragma once

#include <QString>
#include <QTextDocument>
#include <QWidget>

namespace halvex {

/// The text a tooltip shows a person: Qt reads a tooltip that looks like markup
/// as markup, and any other as plain text.
inline QString shownToolTip(const QWidget& widget) {
    const QString tip = widget.toolTip();
    QTextDocument document;
    if (Qt::mightBeRichText(tip)) {
        document.setHtml(tip);
    } else {
        document.setPlainText(tip);
    }
    return document.toPlainText();
}

}  // namespace halvex
