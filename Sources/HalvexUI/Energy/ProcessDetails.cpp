/*
 * Builds the opened part of a process row once in the constructor, then refreshes those same
 * widgets in place from each Input. setInput pushes the figures into the text lines and the chart,
 * sets the buttons' labels and emphasis, and hides the sections that have nothing to tell. The
 * list of member processes is the exception: its lines are torn down and rebuilt when the pids in
 * it change. The path is kept as raw text, because it has to be wrapped again on each resize.
 * Clicks aren't handled here; the owning row connects to the buttons through the accessors.
 */
#include "HalvexUI/Energy/ProcessDetails.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>
#include <QVBoxLayout>

#include "Halvex/Energy/EnergyFormat.h"
#include "Halvex/Energy/EnergyTexts.h"
#include "HalvexUI/Drawing/AdaptiveColor.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Energy/ActionPill.h"
#include "HalvexUI/Energy/UsageChart.h"
#include "HalvexUI/Popover/TextLine.h"
#include "HalvexUI/Views/AccessibleTexts.h"
#include "HalvexUI/Views/OutsideText.h"
#include "HalvexUI/Views/ToolTipText.h"

namespace halvex {
namespace {

// Indexes both factTitles and factValues_, so the order here, the titles and the loops up to 5
// have to change together.
enum Fact { pid, energy, cpu, memory, battery };
constexpr const char* factTitles[] = {"PID", "Energy", "CPU", "Memory", "Battery"};

// The style hint makes Qt fall back on another fixed-width font where the named family isn't
// installed.
QFont pathFont() {
    QFont font = SystemFont::font(9.5);
    font.setFamily(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    return font;
}

/// `text` on at most two lines of `width`, cut in the middle when it needs more.
QString twoLinesCutInTheMiddle(const QString& text, const QFontMetricsF& metrics, double width) {
    // A width of zero or less means there has been no layout yet; the text stays whole until a
    // resize brings a real width.
    if (width <= 0 || metrics.horizontalAdvance(text) <= width) return text;
    // The first line rarely fills its width exactly, so two average characters are held back for
    // what spills onto the second. With 6-wide characters and a width of 100, 188 is left: 31
    // characters, broken into 16 (96 wide) and 15 (90 wide).
    const QString shown =
        metrics.elidedText(text, Qt::ElideMiddle, 2 * width - metrics.averageCharWidth() * 2);
    // Walks back from the end to the longest start that fits one line. Stopping at 1 keeps a
    // character on the first line even when the width is less than one character.
    qsizetype split = shown.size();
    while (split > 1 && metrics.horizontalAdvance(shown.left(split)) > width) --split;
    return shown.left(split) + QLatin1Char('\n') + shown.mid(split);
}

// The layout comes back without a parent; the caller has to hand it to addLayout, which takes
// ownership.
QHBoxLayout* rowLayout(int spacing) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace

ProcessDetails::ProcessDetails(QWidget* parent) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    // The left and right margins of 8 are the 16 that showPath subtracts; change them together.
    layout_->setContentsMargins(8, 2, 8, 10);
    layout_->setSpacing(8);

    path_ = new QLabel;
    // Keeps Qt from reading a path with angle brackets in it as rich text.
    path_->setTextFormat(Qt::PlainText);
    path_->setFont(pathFont());
    path_->setForegroundRole(QPalette::PlaceholderText);
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Ignored horizontally, so a long path can't widen the row: the width comes from the layout
    // and the text is cut to it.
    path_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout_->addWidget(path_);

    auto* facts = rowLayout(10);
    // Each fact is a small widget of its own, title over value, so that it can be hidden as a
    // whole. The battery one is remembered for that, as its figure may be missing.
    for (int index = 0; index < 5; ++index) {
        auto* fact = new QWidget;
        auto* column = new QVBoxLayout(fact);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(1);
        auto* title = new TextLine(SystemFont::font(9), TextLine::Tone::secondary);
        title->setPlain(QString::fromLatin1(factTitles[index]));
        factValues_[index] = new TextLine(SystemFont::font(10.5, FontWeight::semibold));
        column->addWidget(title);
        column->addWidget(factValues_[index]);
        facts->addWidget(fact);
        if (index == battery) batteryFact_ = fact;
    }
    facts->addStretch(1);
    setToolTipText(*batteryFact_,
                   plainToolTip(QStringLiteral("What this much CPU energy costs a full battery per hour. "
                                               "GPU, display and radios aren't counted.")));
    layout_->addLayout(facts);

    chart_ = new UsageChart;
    layout_->addWidget(chart_);

    // A wrapping widget lets setInput hide the heading and the member lines in one call.
    busiest_ = new QWidget;
    busiestLayout_ = new QVBoxLayout(busiest_);
    busiestLayout_->setContentsMargins(0, 0, 0, 0);
    busiestLayout_->setSpacing(2);
    layout_->addWidget(busiest_);

    auto* actions = rowLayout(6);
    // In the secondary colour of whatever appearance it is drawn in.
    copy_ = new ActionPill(QString(), AdaptiveColor::secondary());
    copy_->setSymbol(QStringLiteral("doc.on.doc"));
    // This button has no label, so its name for assistive tools is set by hand. The labels given
    // to the other three are replaced by setInput.
    copy_->setAccessibleName(QStringLiteral("Copy"));
    setToolTipText(*copy_,
                   plainToolTip(QStringLiteral("Copy process details for pasting into a chat or an agent")));
    limit_ = new ActionPill(QStringLiteral("Limit"), Palette::blue());
    limit_->setSymbol(QStringLiteral("gauge.with.dots.needle.33percent"));
    quit_ = new ActionPill(QStringLiteral("Quit"), Palette::orange());
    force_ = new ActionPill(QStringLiteral("Force"), Palette::red());
    actions->addWidget(copy_);
    actions->addWidget(limit_);
    actions->addStretch(1);
    actions->addWidget(quit_);
    actions->addWidget(force_);
    layout_->addLayout(actions);
    refusal_ = new TextLine(SystemFont::font(10), TextLine::Tone::primary, 0, this);
    refusal_->setColor(Palette::red());
    // Hidden explicitly, since refusalText tells whether there is a refusal by isHidden.
    refusal_->hide();
    layout_->addWidget(refusal_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProcessDetails::setInput(const Input& in) {
    const ProcessUsage& process = in.process;
    pathText_ = process.path;
    path_->setVisible(process.path.has_value());
    // Without a path this returns early and the label keeps its old text, unseen because it was
    // hidden just above.
    showPath();

    factValues_[pid]->setPlain(QString::number(process.pid));
    factValues_[energy]->setPlain(QString::fromStdString(EnergyFormat::watts(process.watts)));
    factValues_[cpu]->setPlain(QString::fromStdString(EnergyFormat::percent(process.cpuPercent)));
    factValues_[memory]->setPlain(QString::fromStdString(EnergyFormat::memory(process.memoryMB)));
    const auto rate = EnergyTexts::batteryFact(in.batteryPercentPerHour);
    // Without a rate the old figure stays in the hidden line; facts() skips it by the same hidden
    // state.
    batteryFact_->setVisible(rate.has_value());
    if (rate) factValues_[battery]->setPlain(QString::fromStdString(*rate));

    // The chart needs at least four samples: with three it is hidden and its input is left as it
    // was.
    chart_->setVisible(process.history.size() > 3);
    if (process.history.size() > 3) chart_->setInput(process.history, in.sort, in.limit);

    busiest_->setVisible(!process.parts.empty());
    setBusiest(process);

    // Hidden only when the list is sorted by memory and the process has no limit; a limit already
    // set stays within reach under any sort.
    limit_->setVisible(in.sort != ProcessSort::memory || in.limit.has_value());
    const QString limitLabel = QString::fromStdString(EnergyTexts::limitButton(in.limit));
    limit_->setLabel(limitLabel);
    // With a limit the button shows only the limit ("1.5 W"); a reader hears what it is for.
    updateAccessibleName(*limit_, in.limit ? QStringLiteral("Limit, ") + limitLabel : QString());
    // Stands out while a limit is set, but not while its editor is open.
    limit_->setProminent(in.limit.has_value() && !in.editing);
    limit_->setChevron(true, in.editing);
    const QString quitHelp = plainToolTip(QString::fromStdString(EnergyTexts::quitHelp(process)));
    quit_->setLabel(QString::fromStdString(EnergyTexts::quitLabel(process)));
    setToolTipText(*quit_, quitHelp);
    force_->setLabel(in.confirmForce ? QStringLiteral("Confirm") : QStringLiteral("Force"));
    force_->setProminent(in.confirmForce);
    setToolTipText(*force_, plainToolTip(QString::fromStdString(EnergyTexts::forceHelp(process))));
    refusal_->setPlain(QString::fromStdString(in.refusal));
    refusal_->setVisible(!in.refusal.empty());
    // The height is fixed to the size hint, and the sections shown or hidden above change that
    // hint, so the parent layout is told to ask again.
    updateGeometry();
}

void ProcessDetails::setBusiest(const ProcessUsage& process) {
    // Rebuilt only when the members shown change; their figures are set in place below.
    std::vector<Pid> pids;
    for (const auto& part : process.parts) pids.push_back(part.pid);
    // The comparison includes order: the same members in another order are rebuilt too.
    if (pids != busiestPids_) {
        // takeAt hands over the item but not its widget, so both are disposed of. The widgets go
        // by deleteLater, once control is back in the event loop.
        while (QLayoutItem* item = busiestLayout_->takeAt(0)) {
            if (QWidget* widget = item->widget()) widget->deleteLater();
            if (QLayout* inner = item->layout()) {
                // A member line is a nested layout whose widgets belong to busiest_, so deleting
                // the layout alone would leave them on screen. Its spacing item has no widget,
                // hence the check.
                while (QLayoutItem* child = inner->takeAt(0)) {
                    if (child->widget()) child->widget()->deleteLater();
                    delete child;
                }
            }
            delete item;
        }
        busiestPids_ = pids;
        // The old lines are gone by now, and an empty list gets no heading.
        if (pids.empty()) return;
        auto* heading = new TextLine(SystemFont::font(9), TextLine::Tone::secondary);
        busiestLayout_->addWidget(heading);
        // The order of items built here is what the update below counts on: the heading at 0 and
        // member n at n + 1; within a line, name 0, spacing 1, CPU 2, memory 3. The static casts
        // have no check of their own, so a change here must be matched there.
        for (std::size_t index = 0; index < pids.size(); ++index) {
            auto* line = rowLayout(6);
            auto* name = new TextLine(SystemFont::font(10));
            name->setObjectName(QStringLiteral("name"));
            auto* cpuText = new TextLine(SystemFont::font(10));
            auto* memoryText = new TextLine(SystemFont::font(10), TextLine::Tone::secondary);
            memoryText->setFixedWidth(46);
            memoryText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            line->addWidget(name, 1);
            line->addSpacing(4);
            line->addWidget(cpuText);
            line->addWidget(memoryText);
            busiestLayout_->addLayout(line);
        }
    }
    if (pids.empty()) return;
    static_cast<TextLine*>(busiestLayout_->itemAt(0)->widget())
        ->setPlain(QString::fromStdString(EnergyTexts::busiestHeading(process)));
    for (std::size_t index = 0; index < process.parts.size(); ++index) {
        const auto& part = process.parts[index];
        QLayout* line = busiestLayout_->itemAt(int(index) + 1)->layout();
        auto* name = static_cast<TextLine*>(line->itemAt(0)->widget());
        name->setPlain(QString::fromStdString(part.name));
        setToolTipText(*name, plainToolTip(QString::fromStdString(part.name)));
        static_cast<TextLine*>(line->itemAt(2)->widget())
            ->setPlain(QString::fromStdString(EnergyFormat::percent(part.cpuPercent)));
        static_cast<TextLine*>(line->itemAt(3)->widget())
            ->setPlain(QString::fromStdString(EnergyFormat::memory(part.memoryMB)));
    }
}

// Appends below the refusal line, the last item the constructor adds. Adding the widget to the
// layout also makes it a child of this one.
void ProcessDetails::setEditor(QWidget* editor) {
    layout_->addWidget(editor);
}

QString ProcessDetails::refusalText() const {
    // isHidden asks about this line's own state, so the answer holds even while the details or the
    // window aren't on screen.
    return refusal_->isHidden() ? QString() : refusal_->text();
}

QStringList ProcessDetails::facts() const {
    QStringList list;
    for (int index = 0; index < 5; ++index) {
        if (index == battery && batteryFact_->isHidden()) continue;
        list << QString::fromLatin1(factTitles[index]) + QStringLiteral(": ") + factValues_[index]->text();
    }
    return list;
}

void ProcessDetails::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The break and the cut depend on the width, so they are worked out anew from the full path
    // rather than from the text already cut.
    showPath();
}

void ProcessDetails::showPath() {
    if (!pathText_) return;
    const double width = contentsRect().width() - 16;
    // Converted by displayedText before it is measured, so that the widths are those of the text
    // actually put in the label.
    path_->setText(twoLinesCutInTheMiddle(displayedText(QString::fromStdString(*pathText_)),
                                          QFontMetricsF(path_->font()), width));
}

}  // namespace halvex
