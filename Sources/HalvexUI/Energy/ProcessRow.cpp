#include "HalvexUI/Energy/ProcessRow.h"

#include <QMoveEvent>
#include <QTextDocument>
#include <QVBoxLayout>

#include "Halvex/Energy/EnergyTexts.h"
#include "Halvex/Model/AppModel.h"
#include "Halvex/Processes/ProcessQuitter.h"
#include "HalvexUI/Energy/ActionPill.h"
#include "HalvexUI/Energy/LimitEditor.h"
#include "HalvexUI/Energy/QuickQuitButton.h"
#include "HalvexUI/Energy/RowExpansion.h"
#include "HalvexUI/Views/Announcement.h"
#include "HalvexUI/Views/OutsideText.h"
#include "HalvexUI/Views/TabChain.h"
#include "HalvexUI/Views/ToolTipText.h"

namespace halvex {

ProcessRow::ProcessRow(const Context& context, std::function<void()> toggle, QWidget* parent)
    : QWidget(parent),
      context_(context),
      // A confirmation that runs out is told, as its arming was, to whoever is on its button.
      confirmQuit_(context.queue,
                   [this] {
                       refresh();
                       Announcement::announceName(*header_->quickQuit());
                   }),
      confirmForce_(context.queue,
                    [this] {
                        refresh();
                        Announcement::announceName(*details_->forceButton());
                    }),
      header_(new ProcessRowHeader(context.applications, std::move(toggle))),
      details_(new ProcessDetails),
      editor_(new LimitEditor({context.model, context.throttler, context.openRules})) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    layout->addWidget(details_);
    details_->setEditor(editor_);
    // Under the actions, the editor is what Limit opens: the keys come to it from Limit,
    // before Quit and Force.
    TabChain::followOpener(*editor_, *details_->limitButton());
    editor_->hide();
    expansion_ = std::make_unique<RowExpansion>(*details_, context.queue);

    connect(header_->quickQuit(), &QAbstractButton::clicked, this, [this] { pressQuickQuit(); });
    connect(details_->copyButton(), &QAbstractButton::clicked, this, [this] { pressCopy(); });
    connect(details_->limitButton(), &QAbstractButton::clicked, this, [this] { pressLimit(); });
    connect(details_->quitButton(), &QAbstractButton::clicked, this, [this] { pressQuit(); });
    connect(details_->forceButton(), &QAbstractButton::clicked, this, [this] { pressForce(); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

ProcessRow::~ProcessRow() = default;

void ProcessRow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    header_->followPointer();
}

void ProcessRow::setInput(Input input) {
    const bool wasExpanded = input_.expanded;
    input_ = std::move(input);
    // Opening a limited row opens its editor; the first showing is not an opening.
    // A refusal told in the row is over once it opens or closes.
    if (hasInput_ && input_.expanded != wasExpanded) {
        editing_ = input_.expanded && input_.limit.has_value() && input_.sort != ProcessSort::memory;
        refusal_.clear();
    }
    hasInput_ = true;
    expansion_->setOpen(input_.expanded);
    refresh();
}

void ProcessRow::refresh() {
    // Armed first: the header leaves the capsule its room beside the value.
    const QString quitHelp = QString::fromStdString(EnergyTexts::quitHelp(input_.process));
    header_->quickQuit()->setArmed(confirmQuit_.armed(),
                                   QString::fromStdString(EnergyTexts::quitLabel(input_.process)), quitHelp);
    header_->setInput(input_);
    // Open, the row tells a refusal under its actions; closed, under its name.
    header_->setRefusal(input_.expanded ? QString() : QString::fromStdString(refusal_));
    setToolTipText(*header_->quickQuit(), plainToolTip(quitHelp));
    if (!input_.expanded && !expansion_->running()) return;
    const auto rate = context_.model.batteryPercentPerHour(input_.process.watts);
    details_->setInput(
        {input_.process, input_.sort, input_.limit, rate, editing_, confirmForce_.armed(), refusal_});
    editor_->setVisible(editing_);
    if (editing_) editor_->setInput({input_.process, input_.sort, input_.limit});
}

void ProcessRow::pressQuickQuit() {
    refusal_.clear();
    if (!confirmQuit_.armed()) {
        confirmQuit_.arm();
        refresh();
        Announcement::announceName(*header_->quickQuit());
        return;
    }
    confirmQuit_.disarm();
    refresh();
    quit(false);
}

void ProcessRow::pressQuit() {
    quit(false);
}

void ProcessRow::pressForce() {
    refusal_.clear();
    if (!confirmForce_.armed()) {
        confirmForce_.arm();
        refresh();
        Announcement::announceName(*details_->forceButton());
        return;
    }
    quit(true);
    confirmForce_.disarm();
    refresh();
}

void ProcessRow::pressLimit() {
    refusal_.clear();
    editing_ = !editing_;
    refresh();
}

void ProcessRow::pressCopy() {
    context_.model.copyProcess(input_.process);
}

void ProcessRow::quit(bool force) {
    // A stopped process could not act on the signal; its limit goes first.
    context_.throttler.release(input_.process.pid);
    // The processes as sampled: a pid reused since the row was drawn is not the one meant.
    const ProcessUsage& process = input_.process;
    std::vector<ProcessQuitter::Pinned> members;
    for (std::size_t index = 0; index < process.memberPIDs.size(); ++index) {
        const std::uint64_t started = index < process.memberStarts.size() ? process.memberStarts[index] : 0;
        members.push_back(context_.quitter.pinned(process.memberPIDs[index], started));
    }
    // A refusal is told in the row it happened in, where the user is looking.
    refusal_ = context_.quitter
                   .quit(context_.quitter.pinned(process.pid, process.started), process.name, members, force)
                   .value_or(std::string());
    refresh();
    // Gone from the list a moment later, the process is otherwise heard of only by the keys
    // moving on: the outcome is told either way.
    Announcement::announce(
        *this,
        QString::fromStdString(refusal_.empty() ? EnergyTexts::quitOutcome(process, force) : refusal_));
}

}  // namespace halvex
