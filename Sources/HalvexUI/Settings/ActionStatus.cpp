#include "HalvexUI/Settings/ActionStatus.h"

#include <QFontMetrics>
#include <QTextLayout>

#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Views/AccessibleTexts.h"
#include "HalvexUI/Views/Announcement.h"
#include "HalvexUI/Views/ToolTipText.h"

namespace halvex {

ActionStatus::ActionStatus(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFont(SystemFont::font(11));
    setForegroundRole(QPalette::PlaceholderText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The lines are broken here, to the width the row leaves; the text never widens the row.
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMinimumWidth(40);
    setFixedHeight(lines * QFontMetrics(font()).lineSpacing() + 2);
}

void ActionStatus::setStatus(const QString& text) {
    if (text == status_) return;
    status_ = text;
    setToolTipText(*this, text);
    updateAccessibleName(*this, text);
    layOut();
    // Shown beside the control, not where the keys are: a reader hears it as it comes.
    if (isVisible()) Announcement::announce(*this, text);
}

void ActionStatus::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    layOut();
}

void ActionStatus::layOut() {
    const QString shown = fitted(status_, font(), contentsRect().width());
    if (shown != text()) setText(shown);
}

QString ActionStatus::fitted(const QString& text, const QFont& font, int width, int maxLines) {
    if (text.isEmpty() || width <= 0 || maxLines <= 0) return text;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList shown;
    while (shown.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (shown.size() == maxLines - 1) {
            // The last line takes whatever is left, cut to the width.
            shown.push_back(QFontMetrics(font).elidedText(text.mid(line.textStart()).simplified(),
                                                          Qt::ElideRight, width));
            break;
        }
        shown.push_back(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return shown.join(QLatin1Char('\n'));
}

}  // namespace halvex
