#include "HalvexUI/Views/TintedLabel.h"

#include <QEvent>
#include <QLabel>
#include <QPalette>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/ReadableTint.h"

namespace halvex {
namespace {

/// Keeps its label's text colour the readable form of the tint in the label's appearance.
class TintKeeper final : public QObject {
public:
    static constexpr const char* name = "halvex-text-tint";

    TintKeeper(QLabel& label, const QColor& tint, QPalette::ColorRole role)
        : QObject(&label), label_(label), tint_(tint), role_(role) {
        setObjectName(QLatin1String(name));
        label.installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) apply();
        return false;
    }

private:
    void apply() {
        const QColor ink = readableTint(tint_, 0, appearanceOf(label_));
        QPalette palette = label_.palette();
        palette.setColor(QPalette::Active, role_, ink);
        palette.setColor(QPalette::Inactive, role_, ink);
        // Setting the palette raises a palette change of its own; only set it when it differs.
        if (palette != label_.palette()) label_.setPalette(palette);
    }

    QLabel& label_;
    QColor tint_;
    QPalette::ColorRole role_;
};

}  // namespace

void setTextTint(QLabel& label, const QColor& tint, QPalette::ColorRole role) {
    // A tint set again replaces the one before.
    delete label.findChild<QObject*>(QLatin1String(TintKeeper::name), Qt::FindDirectChildrenOnly);
    new TintKeeper(label, tint, role);
}

}  // namespace halvex
