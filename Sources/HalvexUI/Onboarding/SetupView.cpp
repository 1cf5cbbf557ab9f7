/*
 * Builds the setup screen once, as a header, a scrolling list of steps and a footer, and from then
 * on only updates those widgets in refresh. The model binding calls refresh after a change, which
 * derives a new SetupChecklist and pushes its values into the steps, lines and buttons. Buttons
 * act on the model and don't edit the widgets themselves; the result comes back through the
 * binding. The skip choice lives here, outside the model, so its button calls refresh directly.
 */
#include "HalvexUI/Onboarding/SetupView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "Halvex/Model/AppModel.h"
#include "HalvexUI/Binding/ModelBinding.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Onboarding/ErrorBox.h"
#include "HalvexUI/Onboarding/SetupStep.h"
#include "HalvexUI/Onboarding/TourButton.h"
#include "HalvexUI/Onboarding/TourRow.h"
#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Popover/ProgressSpinner.h"
#include "HalvexUI/Views/Announcement.h"
#include "HalvexUI/Views/BrandMark.h"
#include "HalvexUI/Views/Chip.h"

namespace halvex {
namespace {

QLabel* line(const QString& text = {}) {
    return wrappingLabel(text, SystemFont::font(12), true, Qt::AlignLeft | Qt::AlignTop);
}

// fromStdString reads UTF-8, which the checklist's texts need for characters such as the ellipsis
// in "Repair…".
QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

/// Sets `label`'s text when there is one and shows it only then.
void showOptional(QLabel* label, const std::optional<std::string>& text) {
    // Setting the text only when it differs spares a layout pass on each redraw. With no text the
    // label keeps its old words, unseen because it is hidden.
    if (text && label->text() != qt(*text)) label->setText(qt(*text));
    label->setVisible(text.has_value());
}

}  // namespace

SetupView::SetupView(AppModel& model, std::function<void()> onShowTour, std::function<void()> onFinish,
                     QWidget* parent)
    : QWidget(parent), model_(model), onShowTour_(std::move(onShowTour)), onFinish_(std::move(onFinish)) {
    setMinimumSize(600, 520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header());
    column->addWidget(steps(), 1);
    column->addWidget(new DividerLine(this));
    column->addWidget(footer());
    const AppModel* m = &model_;
    // Bound last, because refresh uses widgets that steps and footer create. A model value that
    // factsOf or refresh comes to depend on needs a subscription here too, or a change to it stays
    // unseen until some other change redraws the view.
    ModelBinding::bind(
        this,
        {subscribeTo(m->helperAvailable), subscribeTo(m->helperStatus), subscribeTo(m->installingHelper),
         subscribeTo(m->helperNeedsApproval), subscribeTo(m->helperProbe),
         subscribeTo(m->helperFilesInstalled), subscribeTo(m->backend), subscribeTo(m->snapshot),
         subscribeTo(m->errorMessage), subscribeTo(m->statusMessage), subscribeTo(m->settings),
         subscribeTo(m->installOffer)},
        [this] { refresh(); });
}

QWidget* SetupView::header() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(20, 20, 20, 12);
    row->setSpacing(12);
    row->addWidget(new BrandMark(44, box), 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(plainLabel(QStringLiteral("Set Up Halvex"), SystemFont::font(18, FontWeight::bold)));
    words->addWidget(
        wrappingLabel(QStringLiteral("A few steps and your battery is protected. You can close this "
                                     "window and come back from the menu bar."),
                      SystemFont::font(12), true, Qt::AlignLeft | Qt::AlignTop));
    row->addLayout(words, 1);
    return box;
}

QWidget* SetupView::steps() {
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No Tab stop of its own, which would show no ring: Tab scrolls each control into sight.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    // These create the step widgets that are added just below, so they have to run first. The
    // widgets start without a parent and get one when they enter the layout.
    buildHelperStep();
    buildApprovalStep();
    buildVerifyStep();
    column->addWidget(helperStep_);
    column->addWidget(approvalStep_);
    column->addWidget(verifyStep_);
    column->addStretch(1);
    scroll->setWidget(list);
    // The list takes the window's colour, not the scroll area's base colour.
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    return scroll;
}

// Every part that may be needed is created here, in the order it appears from top to bottom.
// refresh then only shows, hides and relabels them, so no widget is made or deleted while the view
// runs.
void SetupView::buildHelperStep() {
    helperStep_ = new SetupStep(QStringLiteral("Install the helper"));
    QVBoxLayout& content = helperStep_->content();
    helperLine_ = line();
    content.addWidget(helperLine_);
    refusalLine_ = line();
    content.addWidget(refusalLine_);
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Spinner and label share one row widget, so a single setVisible covers both.
    progressRow_ = new QWidget;
    auto* progress = new QHBoxLayout(progressRow_);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(8);
    spinner_ = new ProgressSpinner;
    progressLabel_ = plainLabel(QString(), SystemFont::font(12), QPalette::PlaceholderText);
    progress->addWidget(spinner_);
    progress->addWidget(progressLabel_);
    row->addWidget(progressRow_);
    action_ = new TourButton(QString(), TourButton::Style::accent);
    row->addWidget(action_);
    skip_ = new TourButton(QString::fromUtf8(SetupChecklist::skipTitle), TourButton::Style::plain);
    row->addWidget(skip_);
    row->addStretch(1);
    content.addWidget(buttons);
    skippedLine_ = line();
    content.addWidget(skippedLine_);
    errorBox_ = new ErrorBox(model_);
    content.addWidget(errorBox_);
    // No kind is passed: the same call serves the install, update and repair titles, and the model
    // picks what to do.
    connect(action_, &QAbstractButton::clicked, this, [this] { model_.performHelperAction(); });
    connect(skip_, &QAbstractButton::clicked, this, [this] {
        // Nothing here sets this back to false. A later connection overrides it instead, since the
        // checklist tests connected before skipped.
        helperSkipped_ = true;
        refresh();
    });
}

// The texts and the button of this step are fixed; refresh changes only whether it is shown.
void SetupView::buildApprovalStep() {
    approvalStep_ = new SetupStep(QStringLiteral("Allow in the background"));
    for (const char* text : SetupChecklist::approvalLines) approvalStep_->content().addWidget(line(qt(text)));
    approve_ = new TourButton(QStringLiteral("Open System Settings"), TourButton::Style::accent);
    approvalStep_->content().addWidget(approve_, 0, Qt::AlignLeft);
    connect(approve_, &QAbstractButton::clicked, this, [this] { model_.openApprovalSettings(); });
}

void SetupView::buildVerifyStep() {
    verifyStep_ = new SetupStep(QStringLiteral("Check everything works"));
    // Looping by reference to the pointer fills checks_ itself. The slots have no meaning of their
    // own: each takes the check with the same index from the checklist.
    for (CheckLine*& check : checks_) {
        check = new CheckLine;
        verifyStep_->content().addWidget(check);
    }
    problemLine_ = line();
    readyLine_ = line();
    verifyStep_->content().addWidget(problemLine_);
    verifyStep_->content().addWidget(readyLine_);
}

QWidget* SetupView::footer() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(8);
    // Without a callback the button is never made and backToTour_ stays null, which is why
    // backToTourButton returns a pointer where the other accessors return references.
    if (onShowTour_) {
        backToTour_ = new TourButton(QStringLiteral("Back to Tour"), TourButton::Style::standard);
        row->addWidget(backToTour_);
        connect(backToTour_, &QAbstractButton::clicked, this, [this] { onShowTour_(); });
    }
    auto* copy = new TourButton(QStringLiteral("Copy Diagnostics"), TourButton::Style::standard);
    row->addWidget(copy);
    connect(copy, &QAbstractButton::clicked, this, [this] { model_.copyDiagnostics(); });
    status_ = wrappingLabel(QString(), SystemFont::font(11), true, Qt::AlignLeft | Qt::AlignVCenter);
    // Two lines at most: the closing button keeps its place beside it.
    status_->setMaximumHeight(static_cast<int>(std::ceil(2 * QFontMetricsF(status_->font()).lineSpacing())));
    // Ignored takes the message's own width out of the layout, so a long status can't force the
    // window wider.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The message shares spare width 3 to 1 with the blank stretch after it. When the message is
    // hidden, the stretch alone still holds the closing button at the right edge.
    row->addWidget(status_, 3);
    row->addStretch(1);
    close_ = new TourButton(QStringLiteral("Finish Later"), TourButton::Style::standard);
    row->addWidget(close_);
    connect(close_, &QAbstractButton::clicked, this, &SetupView::pressClosingButton);
    // Return is "Done"'s key for the whole window where no push button has the focus (the
    // focused button takes it), and only while "Done" is shown; Escape, "Finish Later"'s,
    // is the window's own close key.
    doneKey_ = new QShortcut(this);
    // Qt has separate codes for the main Return key and the keypad's Enter, so both are listed.
    doneKey_->setKeys({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    doneKey_->setContext(Qt::WindowShortcut);
    // Off until a refresh finds every check passed.
    doneKey_->setEnabled(false);
    connect(doneKey_, &QShortcut::activated, this, [this] {
        // Checked here as well, because pressClosingButton would take the other path and close the
        // window if a check had failed since the shortcut was enabled.
        if (SetupChecklist::make(SetupChecklist::factsOf(model_, helperSkipped_)).allOk) pressClosingButton();
    });
    return box;
}

// The accessors that return QAbstractButton are defined here because the header only
// forward-declares TourButton, and the conversion to its base needs the full class.
QAbstractButton& SetupView::actionButton() const {
    return *action_;
}

QAbstractButton& SetupView::skipButton() const {
    return *skip_;
}

QAbstractButton& SetupView::approvalButton() const {
    return *approve_;
}

QAbstractButton& SetupView::closeButton() const {
    return *close_;
}

QAbstractButton* SetupView::backToTourButton() const {
    return backToTour_;
}

// Safe to repeat at any time, as it derives everything anew and carries nothing over from the last
// run. The result is stored first so that checklist() matches what the widgets show.
void SetupView::refresh() {
    checklist_ = SetupChecklist::make(SetupChecklist::factsOf(model_, helperSkipped_));
    const SetupChecklist& c = checklist_;

    helperStep_->set(1, c.helperStatus);
    helperLine_->setText(qt(c.helperLine));
    showOptional(refusalLine_, c.refusalLine);
    progressRow_->setVisible(c.progressText.has_value());
    if (c.progressText) progressLabel_->setText(qt(*c.progressText));
    action_->setVisible(c.actionTitle.has_value());
    // Visible and enabled are separate: until the folder check has answered, the button can be
    // seen but not pressed.
    action_->setEnabled(c.actionEnabled);
    if (c.actionTitle && action_->text() != qt(*c.actionTitle)) {
        action_->setText(qt(*c.actionTitle));
        // A new title has a new width, for example from "Repair…" to "Install Helper…", so the
        // layout is told to measure the button again.
        action_->updateGeometry();
    }
    skip_->setVisible(c.showSkip);
    showOptional(skippedLine_, c.skippedLine);
    errorBox_->setVisible(c.error.has_value());
    if (c.error) errorBox_->setMessage(qt(*c.error));
    errorBox_->refresh();

    approvalStep_->setVisible(c.showApproval);
    // Always number 2 and current, as it is visible only while approval is what setup waits for.
    // The verify step is numbered 3 in that case.
    approvalStep_->set(2, SetupChecklist::StepStatus::current);

    verifyStep_->set(c.verifyNumber, c.verifyStatus);
    // Indexing relies on make having filled three checks; a default-constructed SetupChecklist has
    // none.
    for (std::size_t i = 0; i < std::size(checks_); ++i) checks_[i]->set(c.checks[i]);
    showOptional(problemLine_, c.problemLine);
    showOptional(readyLine_, c.readyLine);

    const auto& status = model_.statusMessage.get();
    status_->setVisible(status.has_value());
    // refresh runs after unrelated changes too, so comparing with the text already shown keeps the
    // same message from being announced at each of them.
    if (status && status_->text() != qt(*status)) {
        status_->setText(qt(*status));
        // Told under the steps, away from the keys: a reader hears it as it comes.
        Announcement::announce(*status_, status_->text());
    }
    const QString closing = qt(c.closingTitle());
    // The label is compared first so that the footer is laid out again only when the closing
    // button switches between "Done" and "Finish Later".
    if (close_->text() != closing) {
        close_->setText(closing);
        close_->updateGeometry();
    }
    // "Done" is the window's default action and looks it; "Finish Later" is a way out.
    close_->setStyle(c.allOk ? TourButton::Style::accent : TourButton::Style::standard);
    // Kept in step with the button's label, so Return does nothing through this shortcut while the
    // button says "Finish Later".
    doneKey_->setEnabled(c.allOk);
}

// Runs each time the view is shown, not just the first. A changed offer reaches the widgets
// through the installOffer subscription.
void SetupView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The folders may have changed since the offer was last checked.
    model_.refreshInstallOffer();
}

void SetupView::pressClosingButton() {
    // Judged again at the click: the state may have changed since the last redraw.
    if (SetupChecklist::make(SetupChecklist::factsOf(model_, helperSkipped_)).allOk) {
        // onFinish_ may be empty, and then the press does nothing. The window isn't closed on this
        // path; what follows is left to the callback.
        if (onFinish_) onFinish_();
        return;
    }
    // Only this view's own window closes, never whichever window has the focus.
    window()->close();
}

// While all checks pass this does nothing, so Escape can never stand in for "Done" and call
// onFinish_.
void SetupView::cancel() {
    if (!SetupChecklist::make(SetupChecklist::factsOf(model_, helperSkipped_)).allOk) pressClosingButton();
}

}  // namespace halvex
