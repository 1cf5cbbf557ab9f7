/*
 * Fills a one-line card from a single Input value and passes its clicks to one callback. The
 * constructor builds the cells, dividers, note and pill once; later updates only refill, show or
 * hide them. Data arrives through setInput, called directly or by the callback that bindTo
 * registers, and a changed value is stored in input_ before apply() brings the child widgets into
 * line with it. The cells and the pill measure and paint themselves from the same fonts and
 * distances, so a change to one's sizeHint has to be matched in its paintEvent.
 */
#include "HalvexUI/Views/TopAppsWidget.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTextDocument>
#include <cmath>

#include "Halvex/Energy/EnergyMonitor.h"
#include "HalvexUI/Binding/ModelBinding.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Views/AccessibleTexts.h"
#include "HalvexUI/Views/AppIcon.h"
#include "HalvexUI/Views/ControlPaint.h"
#include "HalvexUI/Views/OutsideText.h"
#include "HalvexUI/Views/Surface.h"
#include "HalvexUI/Views/ToolTipText.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

constexpr double rowHeight = 22;

// Used both to measure a cell and to paint it, so that the reserved width fits the drawn text.
QFont wattsFont() {
    return SystemFont::font(11.5, FontWeight::semibold);
}

QFont appPillFont() {
    return SystemFont::font(11, FontWeight::medium);
}

/// The thin upright line between two app cells.
class CellDivider final : public QWidget {
public:
    explicit CellDivider(QWidget* parent) : QWidget(parent) {
        setFixedSize(1, static_cast<int>(rowHeight));
        // A click on the line goes to the row behind it, not to a neighbouring cell.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // From y = 2, 18 points high, the line leaves 2 points free at both ends of the 22-point
        // row.
        painter.fillRect(QRectF(0, 2, 0.5, 18), scaledAlpha(primaryColor(appearanceOf(*this)), 0.08));
    }
};

/// The empty faces' note, plain text.
class EmptyNote final : public QWidget {
public:
    explicit EmptyNote(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(static_cast<int>(rowHeight));
    }
    void setText(const QString& text) {
        text_ = text;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        drawText(painter, QRectF(4, 0, width() - 4, height()), SystemFont::font(11),
                 secondaryColor(appearanceOf(*this)), text_, Qt::AlignLeft | Qt::AlignVCenter);
    }

private:
    QString text_;
};

}  // namespace

// The unrounded value picks the format: 12.4 gives "12 W" and 3.27 gives "3.3 W", while 9.96 is
// still below 10 and gives "10.0 W".
QString TopAppsWidget::wattsText(double watts) {
    return watts >= 10 ? QString::asprintf("%.0f W", watts) : QString::asprintf("%.1f W", watts);
}

TopAppsWidget::TopAppsWidget(std::function<void()> openEnergy, QWidget* parent)
    : QWidget(parent), openEnergy_(std::move(openEnergy)) {
    auto* row = new QWidget;
    row->setFixedHeight(static_cast<int>(rowHeight));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto open = [this] {
        if (openEnergy_) openEnergy_();
    };
    // A divider is added before each cell but the first, so dividers_[i - 1] stands to the left of
    // cells_[i]; apply() relies on this pairing.
    for (std::size_t i = 0; i < maximumApps; ++i) {
        if (i > 0) {
            dividers_[i - 1] = new CellDivider(row);
            layout->addWidget(dividers_[i - 1]);
        }
        cells_[i] = new TopAppCell(row);
        connect(cells_[i], &QAbstractButton::clicked, this, open);
        layout->addWidget(cells_[i], 1);
    }
    note_ = new EmptyNote(row);
    // The note has the same stretch as a cell and takes the cells' place: apply() shows it exactly
    // when no cell is shown.
    layout->addWidget(note_, 1);
    layout->addSpacerItem(new QSpacerItem(6, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pill_ = new OverflowPill(row);
    setToolTipText(*pill_, QStringLiteral("See every app in Energy use"));
    connect(pill_, &QAbstractButton::clicked, this, open);
    layout->addWidget(pill_, 0, Qt::AlignVCenter);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new Surface(8, 14, row));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Needed even without data: setInput ignores a value equal to the default input_, so the first
    // face, "Measuring apps…", has to be set here.
    apply();
}

void TopAppsWidget::setInput(const Input& input) {
    if (input == input_) return;
    input_ = input;
    apply();
}

// Shows as many cells as there are apps, up to maximumApps. With two apps, cells 0 and 1 and
// divider 0 are shown, while cell 2 and divider 1 are hidden. A hidden cell keeps its last app
// until it is filled again.
void TopAppsWidget::apply() {
    const std::size_t shown = std::min(input_.apps.size(), maximumApps);
    for (std::size_t i = 0; i < maximumApps; ++i) {
        if (i < shown) cells_[i]->setApp(input_.apps[i]);
        cells_[i]->setVisible(i < shown);
        if (i > 0) dividers_[i - 1]->setVisible(i < shown);
    }
    // The cast holds because the constructor puts an EmptyNote in note_; the header can't name
    // that type, which is local to this source.
    static_cast<EmptyNote*>(note_)->setText(emptyNote());
    note_->setVisible(shown == 0);
    pill_->setText(pillText());
    pill_->updateGeometry();
}

// The callback keeps a reference to `monitor`, which must therefore outlive the binding. The time
// of the last update is reduced to whether there is one, so a new sample with the same apps and
// count makes an equal Input, and setInput drops it.
void TopAppsWidget::bindTo(const EnergyMonitor& monitor) {
    ModelBinding::bind(this,
                       {subscribeTo(monitor.topApps()), subscribeTo(monitor.otherAppCount()),
                        subscribeTo(monitor.lastUpdate())},
                       [this, &monitor] {
                           setInput(Input{monitor.topApps().get(), monitor.otherAppCount().get(),
                                          monitor.lastUpdate().get().has_value()});
                       });
}

// Apps take precedence over `sampled`: a list with entries gives Face::apps even before a sample
// is reported. The flag only tells the two empty faces apart.
TopAppsWidget::Face TopAppsWidget::face() const {
    if (!input_.apps.empty()) return Face::apps;
    return input_.sampled ? Face::noApps : Face::measuring;
}

QString TopAppsWidget::emptyNote() const {
    switch (face()) {
        case Face::measuring:
            return QStringLiteral("Measuring apps…");
        case Face::noApps:
            return QStringLiteral("No apps open");
        case Face::apps:
            break;
    }
    return {};
}

// A count of 4 gives "+4"; zero or less gives "All", so the pill keeps a label when no apps are
// left over.
QString TopAppsWidget::pillText() const {
    return input_.otherAppCount >= 1 ? QStringLiteral("+%1").arg(input_.otherAppCount)
                                     : QStringLiteral("All");
}

std::vector<const TopAppCell*> TopAppsWidget::visibleCells() const {
    std::vector<const TopAppCell*> result;
    for (const auto* cell : cells_) {
        // isHidden() reads the cell's own flag set by apply(); isVisible() would be false for all
        // cells until the window is shown.
        if (!cell->isHidden()) result.push_back(cell);
    }
    return result;
}

TopAppCell::TopAppCell(QWidget* parent) : QAbstractButton(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(rowHeight));
    setCursor(Qt::PointingHandCursor);
}

void TopAppCell::setApp(const EnergyTopApp& app) {
    if (app == app_) return;
    // Stored first, because wattsText() below reads app_.
    app_ = app;
    // A tooltip that looks like markup is read as such: the app's name goes in as plain text.
    setToolTipText(*this,
                   plainToolTip(QString::fromStdString(app_.name) + QStringLiteral(": ") + wattsText()));
    // The cell paints its watts itself and sets no button text, so assistive tools need the name
    // given here.
    updateAccessibleName(*this, QString::fromStdString(app_.name));
    // The preferred width depends on the watts text, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QString TopAppCell::wattsText() const {
    return TopAppsWidget::wattsText(app_.watts);
}

QSize TopAppCell::sizeHint() const {
    // 18 for the icon, 5 for the gap, then the text, rounded up so that no fraction is cut: a text
    // 30.2 wide gives 54.
    return QSize(static_cast<int>(std::ceil(18 + 5 + textWidth(wattsFont(), wattsText()))),
                 static_cast<int>(rowHeight));
}

void TopAppCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Appearance appearance = appearanceOf(*this);
    const double content = 18 + 5 + textWidth(wattsFont(), wattsText());
    // Centres icon and text as one block: in a cell 100 wide with a text 31 wide, content is 54,
    // the icon starts at 23 and the text at 46. In a cell narrower than its content, left is
    // negative and both ends are cut alike.
    const double left = (width() - content) / 2;
    AppIcon::paint(painter, QRectF(left, (height() - 18) / 2.0, 18, 18), AppIcon::themedIcon(app_.iconName),
                   secondaryColor(appearance));
    // The 23 is icon plus gap; the extra point keeps rounding from clipping the last character.
    drawText(painter, QRectF(left + 23, 0, content - 23 + 1, height()), wattsFont(), primaryColor(appearance),
             wattsText(), Qt::AlignLeft | Qt::AlignVCenter);
    ControlPaint::focusRing(painter, *this, QRectF(rect()), ControlPaint::radius);
}

OverflowPill::OverflowPill(QWidget* parent) : QAbstractButton(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QSize OverflowPill::sizeHint() const {
    const QSizeF chevron = symbolSize("chevron.right", 8.5, FontWeight::bold);
    // The 16 is 8 points of padding at either end and the 3 is the gap before the chevron, the
    // same distances paintEvent uses. The size policy is fixed, so the layout gives the pill just
    // this size.
    return QSize(static_cast<int>(std::ceil(textWidth(appPillFont(), text()) + 3 + chevron.width() + 16)),
                 static_cast<int>(std::ceil(lineHeight(appPillFont()) + 8)));
}

void OverflowPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Appearance appearance = appearanceOf(*this);
    const QColor secondary = secondaryColor(appearance);
    fillCapsule(painter, QRectF(rect()), scaledAlpha(primaryColor(appearance), 0.06));
    const double textW = textWidth(appPillFont(), text());
    drawText(painter, QRectF(8, 0, textW + 1, height()), appPillFont(), secondary, text(),
             Qt::AlignLeft | Qt::AlignVCenter);
    const QSizeF chevron = symbolSize("chevron.right", 8.5, FontWeight::bold);
    drawSymbol(painter, "chevron.right", 8.5, FontWeight::bold,
               QRectF(8 + textW + 3, 0, chevron.width(), height()), secondary);
    ControlPaint::focusRing(painter, *this, QRectF(rect()), height() / 2.0);
}

}  // namespace halvex
