#pragma once

class QString;
class QWidget;

namespace halvex {

// Qt announces every setting of an accessible name or description to assistive tools,
// changed or not; views that refresh on each sample set them through these, so that a
// screen reader hears of a text only when it changes.

/// Gives `widget` the accessible name `name`, unless it has it already.
void updateAccessibleName(QWidget& widget, const QString& name);
/// Gives `widget` the accessible description `description`, unless it has it already.
void updateAccessibleDescription(QWidget& widget, const QString& description);
/// Tells assistive tools that the description of `widget` changed, for one that its
/// element puts together when asked rather than one set on the widget.
void announceDescriptionChange(QWidget& widget);

}  // namespace halvex
