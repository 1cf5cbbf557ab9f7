/*
 * Shows the energy use of processes: a summary card, a toolbar, the list and a footer. The
 * constructor builds the widgets and binds refresh() to the model's values; refresh() rereads them
 * all and updates the widgets, whichever value changed. Clicks on a row, a metric or the grouping
 * first adjust order_, which holds the rows' order and the expanded row, and end in refresh()
 * themselves, because order_ is not among the bound values. showRows() matches rows to processes
 * by pid, so a row lives on across updates.
 */
#include "HalvexUI/Energy/EnergyPane.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <map>
#include <string>

#include "Halvex/Energy/EnergyMonitor.h"
#include "Halvex/Energy/EnergyTexts.h"
#include "Halvex/Model/AppModel.h"
#include "HalvexUI/Binding/LimitsSubscription.h"
#include "HalvexUI/Binding/ModelBinding.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Energy/EnergySummaryCard.h"
#include "HalvexUI/Energy/LinkButton.h"
#include "HalvexUI/Energy/ProcessRowHeader.h"
#include "HalvexUI/Popover/TextLine.h"
#include "HalvexUI/Views/Chip.h"
#include "HalvexUI/Views/MetricButton.h"
#include "HalvexUI/Views/PillButton.h"
#include "HalvexUI/Views/Shimmer.h"
#include "HalvexUI/Views/SkeletonRow.h"
#include "HalvexUI/Views/Surface.h"
#include "HalvexUI/Views/ToolTipText.h"

namespace halvex {
namespace {

// The start time tells two processes apart when the system gives an old pid out again. None when
// the table has no entry for the pid.
std::optional<std::uint64_t> startTime(const ProcessTable& table, Pid pid) {
    const auto basics = table.basics(pid);
    if (!basics) return std::nullopt;
    return basics->startedMicros;
}

}  // namespace

// The parameter is moved from first, so the later initialisers read inputs_, which must therefore
// be declared before the members they set. order_ keeps a pointer to the table, which has to
// outlive it.
EnergyPane::EnergyPane(Inputs inputs, QWidget* parent)
    : QWidget(parent),
      inputs_(std::move(inputs)),
      rowContext_{inputs_.model,
                  inputs_.throttler,
                  inputs_.quitter,
                  inputs_.applications,
                  inputs_.model.services().mainQueue,
                  inputs_.openRules},
      order_([table = &inputs_.table](Pid pid) { return startTime(*table, pid); }),
      summary_(new EnergySummaryCard) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(summary_);
    layout->addWidget(makeToolbar());
    layout->addWidget(makeList());
    layout->addWidget(makeFooter());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    const EnergyMonitor& energy = inputs_.energy;
    // Bound after the widgets are made, since refresh() uses them without null checks.
    ModelBinding::bind(
        this,
        {subscribeTo(energy.processes()), subscribeTo(energy.lastUpdate()), subscribeTo(energy.totalWatts()),
         subscribeTo(energy.totalCPU()), subscribeTo(energy.totalMemoryMB()), subscribeTo(energy.swapMB()),
         subscribeTo(energy.sort()), subscribeTo(energy.grouping()), subscribeToLimits(inputs_.throttler),
         subscribeTo(inputs_.model.snapshot), subscribeTo(inputs_.model.settings)},
        [this] { refresh(); });
}

EnergyPane::~EnergyPane() = default;

QWidget* EnergyPane::makeToolbar() {
    auto* bar = new QWidget;
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(4);
    for (const ProcessSort sort : allProcessSorts) {
        auto* button =
            new MetricButton(QString::fromUtf8(rawValue(sort).data(), qsizetype(rawValue(sort).size())));
        connect(button, &QAbstractButton::clicked, this, [this, sort] { chooseSort(sort); });
        metrics_[sort] = button;
        layout->addWidget(button);
    }
    layout->addStretch(1);
    groupApps_ = new IconButton(QStringLiteral("square.stack.3d.up.fill"), QStringLiteral("Grouping"));
    groupProcesses_ = new IconButton(QStringLiteral("list.bullet"), QStringLiteral("Grouping"));
    // Both buttons do the same thing; refresh() shows the one that stands for the current
    // grouping, so together they act as one toggle.
    for (IconButton* button : {groupApps_, groupProcesses_}) {
        connect(button, &QAbstractButton::clicked, this, [this] { switchGrouping(); });
        layout->addWidget(button);
    }
    copy_ =
        new IconButton(QStringLiteral("doc.on.doc"), QStringLiteral("Copy this list as a Markdown table"));
    setToolTipText(*copy_, Qt::convertFromPlainText(QStringLiteral("Copy this list as a Markdown table")));
    connect(copy_, &QAbstractButton::clicked, this, [this] { copyList(); });
    layout->addWidget(copy_);
    return bar;
}

// Stacks the loading skeleton, the empty text and the list in one column. refresh() shows one of
// the three, and hidden widgets take no room in the layout.
QWidget* EnergyPane::makeList() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    skeleton_ = new QWidget;
    auto* skeletonColumn = new QVBoxLayout(skeleton_);
    skeletonColumn->setContentsMargins(6, 0, 6, 0);
    skeletonColumn->setSpacing(2);
    for (const double width : {110.0, 80.0, 130.0, 95.0, 70.0, 105.0}) {
        skeletonColumn->addWidget(new SkeletonRow(width));
    }
    Shimmer::apply(skeleton_);
    column->addWidget(skeleton_);

    empty_ = new QLabel(QStringLiteral("Nothing is using noticeable energy."));
    empty_->setTextFormat(Qt::PlainText);
    empty_->setFont(SystemFont::font(10.5));
    empty_->setForegroundRole(QPalette::PlaceholderText);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setMinimumHeight(60);
    column->addWidget(empty_);

    listBox_ = new QWidget;
    listLayout_ = new QVBoxLayout(listBox_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(0);
    column->addWidget(listBox_);
    return new Surface(6, 14, content);
}

QWidget* EnergyPane::makeFooter() {
    auto* bar = new QWidget;
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(4);
    status_ = new TextLine(SystemFont::font(10.5), TextLine::Tone::secondary);
    rules_ = new LinkButton(QStringLiteral("Rules"), Palette::blue());
    connect(rules_, &QAbstractButton::clicked, this, [this] {
        if (inputs_.openRules) inputs_.openRules();
    });
    layout->addWidget(status_, 1);
    layout->addWidget(rules_);
    return bar;
}

void EnergyPane::refresh() {
    const EnergyMonitor& energy = inputs_.energy;
    const auto& published = energy.processes().get();
    const auto& lastUpdate = energy.lastUpdate().get();
    // Refreshes also come from sort clicks, limits and settings, so order_ is told of a new list
    // only when the update time has moved. The first refresh just records the time, even if that
    // is none; a first update after it then counts as a change.
    if (seenUpdate_ && *seenUpdate_ != lastUpdate) order_.published(published);
    seenUpdate_ = lastUpdate;

    const ProcessSort sort = energy.sort().get();
    const ProcessGrouping grouping = energy.grouping().get();
    const BatterySnapshot& snapshot = inputs_.model.snapshot.get();
    const bool loaded = lastUpdate.has_value();
    EnergySummary::Inputs summary{sort,
                                  loaded,
                                  energy.totalWatts().get(),
                                  energy.totalCPU().get(),
                                  energy.totalMemoryMB().get(),
                                  energy.swapMB().get(),
                                  snapshot.systemPowerWatts,
                                  snapshot.isPluggedIn,
                                  inputs_.model.batteryPercentPerHour(energy.totalWatts().get()),
                                  inputs_.installedMB,
                                  double(ThrottleSpec::maxCap())};
    summary_->setSummary(EnergySummary::make(summary), loaded);

    for (const auto& [metric, button] : metrics_) button->setChosen(metric == sort);
    groupApps_->setVisible(grouping == ProcessGrouping::apps);
    groupProcesses_->setVisible(grouping == ProcessGrouping::processes);
    setToolTipText(groupingButton(),
                   Qt::convertFromPlainText(QString::fromStdString(EnergyTexts::groupingHelp(grouping))));
    copy_->setEnabled(!published.empty());

    // An empty list before the first update still means loading; the empty text needs an update
    // that brought no processes.
    face_ = !loaded ? Face::loading : published.empty() ? Face::empty : Face::listing;
    skeleton_->setVisible(face_ == Face::loading);
    empty_->setVisible(face_ == Face::empty);
    listBox_->setVisible(face_ == Face::listing);
    const auto list = face_ == Face::listing ? order_.rows(published) : std::vector<ProcessUsage>{};
    showRows(list, EnergyListOrder::peak(list, sort));

    status_->setPlain(
        QString::fromStdString(EnergyTexts::footerStatus(inputs_.throttler.limits(), grouping)));
    rules_->setLabel(
        QString::fromStdString(EnergyTexts::rulesTitle(inputs_.model.settings.get().processRules.size())));
}

// Reuses the rows already shown, so each pid may occur only once in list. Reused rows move from
// rows_ to kept, which leaves in rows_ those whose process is gone.
void EnergyPane::showRows(const std::vector<ProcessUsage>& list, double peak) {
    const ProcessSort sort = inputs_.energy.sort().get();
    // Taken while the layout still holds the old rows in their shown order; keepKeysInList() needs
    // the neighbours, and rows_ is ordered by pid instead.
    const std::vector<ProcessRow*> before = rows();
    std::map<std::string, int> named;
    for (const auto& process : list) ++named[process.name];
    std::map<Pid, ProcessRow*> kept;
    for (const auto& process : list) {
        ProcessRow* shown = nullptr;
        if (const auto found = rows_.find(process.pid); found != rows_.end()) {
            shown = found->second;
            rows_.erase(found);
        } else {
            const Pid pid = process.pid;
            // Made inside the list: a widget without a parent that is shown becomes a window
            // of its own, and any new window closes the popover the list lives in.
            shown = new ProcessRow(
                rowContext_, [this, pid] { toggle(pid); }, listBox_);
        }
        kept[process.pid] = shown;
        // Two processes with one name count 2, so both rows get true for the last value; a name
        // used once gets false.
        shown->setInput({process, peak, sort, inputs_.throttler.limitFor(process.pid),
                         order_.expanded() == process.pid, named[process.name] > 1});
    }
    // Must come before the hiding below, because Qt moves the focus on as soon as the focused
    // widget is hidden.
    keepKeysInList(before, kept);
    // Rows whose process left the list go with their state.
    for (const auto& [pid, gone] : rows_) {
        listLayout_->removeWidget(gone);
        gone->hide();
        // Deferred, since a click in a row can lead here through toggle() and refresh(), and the
        // row must survive until its handler returns.
        gone->deleteLater();
    }
    rows_ = std::move(kept);

    // Lay the rows out again in order, a divider between two rows.
    while (listLayout_->count() > 0) delete listLayout_->takeAt(0);
    // With 4 rows and 1 divider, two are added. The + 1 stands on the left because list.size() - 1
    // would wrap round to a huge number for an empty list. Deleting the layout items above left
    // the dividers themselves alive for reuse.
    while (separators_.size() + 1 < list.size()) {
        auto* inset = new QWidget(listBox_);
        auto* line = new QHBoxLayout(inset);
        line->setContentsMargins(32, 0, 0, 0);
        line->addWidget(new DividerLine);
        separators_.push_back(inset);
    }
    for (std::size_t index = 0; index < list.size(); ++index) {
        listLayout_->addWidget(rows_.at(list[index].pid));
        if (index + 1 < list.size()) listLayout_->addWidget(separators_[index]);
    }
    // Spare dividers are kept but hidden: with 2 rows and 3 dividers, index 0 alone passes. They
    // remain children of listBox_ and would otherwise still be drawn.
    for (std::size_t index = 0; index < separators_.size(); ++index) {
        separators_[index]->setVisible(index + 1 < list.size());
    }
}

void EnergyPane::keepKeysInList(const std::vector<ProcessRow*>& before,
                                const std::map<Pid, ProcessRow*>& kept) {
    // A row that goes with the keys in it (its process quit) would hand them to whatever Qt
    // finds next, the screen's Back where it was the last: they stay in the list, on the row
    // that followed it, or on the one before where it was the last.
    QWidget* focus = QApplication::focusWidget();
    const auto holder = std::find_if(before.begin(), before.end(), [&](ProcessRow* row) {
        return focus && (row == focus || row->isAncestorOf(focus));
    });
    if (holder == before.end()) return;
    const auto stays = [&](ProcessRow* row) {
        return std::any_of(kept.begin(), kept.end(), [&](const auto& entry) { return entry.second == row; });
    };
    if (stays(*holder)) return;
    ProcessRow* next = nullptr;
    for (auto at = holder + 1; at != before.end() && !next; ++at)
        if (stays(*at)) next = *at;
    // The reverse iterator made from holder starts at the row before it. For A, B, C with C gone,
    // the first loop finds nothing and this one tries B, then A.
    for (auto at = std::make_reverse_iterator(holder); at != before.rend() && !next; ++at)
        if (stays(*at)) next = *at;
    // next stays null when none of the earlier rows is kept, and the focus is then left to Qt.
    if (next) next->header().setFocus(Qt::OtherFocusReason);
}

// Reads the layout rather than rows_, so the result is in shown order; the cast skips the
// dividers.
std::vector<ProcessRow*> EnergyPane::rows() const {
    std::vector<ProcessRow*> list;
    for (int index = 0; index < listLayout_->count(); ++index) {
        if (auto* shown = qobject_cast<ProcessRow*>(listLayout_->itemAt(index)->widget()))
            list.push_back(shown);
    }
    return list;
}

ProcessRow* EnergyPane::row(Pid pid) const {
    const auto found = rows_.find(pid);
    return found == rows_.end() ? nullptr : found->second;
}

// Looks the process up afresh, since the row's callback holds just its pid. A process that has
// left the list toggles nothing.
void EnergyPane::toggle(Pid pid) {
    const auto& published = inputs_.energy.processes().get();
    for (const auto& process : order_.rows(published)) {
        if (process.pid == pid) {
            order_.toggle(process, published);
            break;
        }
    }
    refresh();
}

// order_ is unfrozen first so that a refresh set off by setSort() already sees it. The direct
// refresh() also covers a click on the metric already chosen.
void EnergyPane::chooseSort(ProcessSort sort) {
    order_.unfreeze();
    inputs_.energy.setSort(sort);
    refresh();
}

void EnergyPane::switchGrouping() {
    order_.collapse();
    const bool apps = inputs_.energy.grouping().get() == ProcessGrouping::apps;
    inputs_.energy.setGrouping(apps ? ProcessGrouping::processes : ProcessGrouping::apps);
    refresh();
}

// Copies the list as the monitor published it, not as order_ arranges it.
void EnergyPane::copyList() {
    inputs_.model.copyProcesses(inputs_.energy.processes().get());
}

MetricButton& EnergyPane::metricButton(ProcessSort sort) const {
    return *metrics_.at(sort);
}

IconButton& EnergyPane::groupingButton() const {
    return inputs_.energy.grouping().get() == ProcessGrouping::apps ? *groupApps_ : *groupProcesses_;
}

QString EnergyPane::footerStatus() const {
    return status_->text();
}

// isHidden() looks at the label's own state, where isVisible() would also be false while the pane
// itself is not shown.
QString EnergyPane::emptyText() const {
    return empty_->isHidden() ? QString() : empty_->text();
}

}  // namespace halvex
