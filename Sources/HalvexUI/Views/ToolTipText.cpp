#include "HalvexUI/Views/ToolTipText.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QPointer>
#include <QTextDocument>
#include <QToolTip>
#include <QVariant>
#include <QWidget>

#include "HalvexUI/Views/AccessibleTexts.h"

namespace halvex {
namespace {

constexpr char tipProperty[] = "halvexToolTip";

/// Shows a widget's tooltip kept in its property, as QWidget shows its own.
class ToolTipShower final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        const QString tip = toolTipText(*widget);
        // Without one the widget passes the event on to its parent, as it always did.
        if (tip.isEmpty()) return false;
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, widget, QRect(),
                           widget->toolTipDuration());
        return true;
    }
};

ToolTipShower& shower() {
    // The application's for as long as it runs.
    static QPointer<ToolTipShower> instance;
    if (!instance) instance = new ToolTipShower(QCoreApplication::instance());
    return *instance;
}

/// The text of `tip` as a person reads it; a non-breaking space reads as a space.
QString plainTextOf(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

/// The name a reader gives `widget` without its description: its accessible name, or the
/// text of a button or a label.
QString nameOf(const QWidget& widget) {
    if (!widget.accessibleName().isEmpty()) return widget.accessibleName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) return plainTextOf(label->text());
    return QString();
}

}  // namespace

void setToolTipText(QWidget& widget, const QString& tip) {
    if (!widget.property(tipProperty).isValid()) widget.installEventFilter(&shower());
    widget.setProperty(tipProperty, tip);
    const QString description = plainTextOf(tip).simplified();
    updateAccessibleDescription(widget, description == nameOf(widget).simplified() ? QString() : description);
}

QString toolTipText(const QWidget& widget) {
    return widget.property(tipProperty).toString();
}

}  // namespace halvex
