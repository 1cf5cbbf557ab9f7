/*
 * Shows the limit of one process and turns clicks and slider moves into requests. setInput works
 * out from the input whether the limit is the process's own (own_), then sets chips, slider, note,
 * switch, status and rule row to match; it also builds the chips, so it has to run before they are
 * used. The actions build a ThrottleSpec and pass it through apply to the throttler, while rules
 * go to the model. No action changes own_ itself: the controls are brought in line by the next
 * setInput, and a ThrottleError becomes the refusal line.
 */
#include "HalvexUI/Energy/LimitEditor.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "Halvex/Energy/LimitChoices.h"
#include "Halvex/Model/AppModel.h"
#include "Halvex/Processes/ThrottleError.h"
#include "HalvexUI/Drawing/AdaptiveColor.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Energy/Dot.h"
#include "HalvexUI/Energy/ModeChip.h"
#include "HalvexUI/Energy/StepSlider.h"
#include "HalvexUI/Popover/TextLine.h"
#include "HalvexUI/Views/AccessibleTexts.h"
#include "HalvexUI/Views/Announcement.h"
#include "HalvexUI/Views/OutsideText.h"
#include "HalvexUI/Views/PillButton.h"
#include "HalvexUI/Views/ToggleSwitch.h"
#include "HalvexUI/Views/ToolTipText.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

// Builds a horizontal strip from the items in order, where a null item stands for a stretch that
// takes the spare width. Items may come without a parent, since adding them to the layout makes
// them children of the box.
QWidget* row(std::initializer_list<QWidget*> items, int spacing, Qt::Alignment alignment, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items) {
        if (item) {
            layout->addWidget(item, 0, alignment);
        } else {
            layout->addStretch(1);
        }
    }
    return box;
}

}  // namespace

LimitEditor::LimitEditor(Context context, QWidget* parent) : QWidget(parent), context_(std::move(context)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);

    auto* chips = new QWidget(this);
    chipRow_ = new QHBoxLayout(chips);
    chipRow_->setContentsMargins(0, 0, 0, 0);
    chipRow_->setSpacing(4);
    layout->addWidget(chips);

    refusalLine_ = new TextLine(SystemFont::font(10), TextLine::Tone::primary, 0, this);
    refusalLine_->setColor(Palette::red());
    refusalLine_->hide();
    layout->addWidget(refusalLine_);

    slider_ = new StepSlider;
    value_ = new TextLine(SystemFont::font(11.5, FontWeight::semibold));
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The fixed width keeps the slider's length the same when the amount changes from a short text
    // to a longer one.
    value_->setFixedWidth(50);
    sliderRow_ = row({slider_, value_}, 8, Qt::AlignVCenter, this);
    // The cast holds because row() gives its box a QHBoxLayout. Item 0 is the slider, which gets
    // the spare width.
    static_cast<QHBoxLayout*>(sliderRow_->layout())->setStretch(0, 1);
    layout->addWidget(sliderRow_);
    connect(slider_, &QSlider::valueChanged, this, [this](int position) { chooseStep(position); });

    note_ = new TextLine(SystemFont::font(9.5), TextLine::Tone::secondary, 0, this);
    layout->addWidget(note_);

    lift_ = new ToggleSwitch(ToggleSwitch::Size::mini, [this](bool on) { setLiftInFront(on); });
    auto* liftLabel = new TextLine(SystemFont::font(10.5));
    liftLabel->setPlain(QStringLiteral("Full speed while it's the app in front"));
    // The switch and its label are separate widgets, so the switch has to be given the label's
    // words as its own name.
    lift_->setAccessibleName(liftLabel->text());
    liftRow_ = row({lift_, liftLabel, nullptr}, 6, Qt::AlignVCenter, this);
    layout->addWidget(liftRow_);

    statusDot_ = new Dot;
    status_ = new TextLine(SystemFont::font(10), TextLine::Tone::secondary, 0);
    statusRow_ = row({statusDot_, status_}, 5, Qt::AlignVCenter, this);
    static_cast<QHBoxLayout*>(statusRow_->layout())->setStretch(1, 1);
    layout->addWidget(statusRow_);

    // The caption wraps rather than being cut when the buttons leave it little room.
    ruleCaption_ = new TextLine(SystemFont::font(10), TextLine::Tone::secondary, 0);
    editRules_ = new PillButton(QStringLiteral("Edit rules"), Palette::blue(), false);
    onBattery_ = new PillButton(QStringLiteral("On battery"), Palette::blue(), false);
    always_ = new PillButton(QStringLiteral("Always"), Palette::blue(), false);
    // Each answers the caption before them, which a reader would otherwise not hear with them.
    for (PillButton* answer : {onBattery_, always_})
        answer->setAccessibleDescription(QStringLiteral("Do this every time"));
    ruleRow_ = row({ruleCaption_, nullptr, editRules_, onBattery_, always_}, 6, Qt::AlignVCenter, this);
    layout->addWidget(ruleRow_);
    connect(editRules_, &QAbstractButton::clicked, this, [this] {
        if (context_.openRules) context_.openRules();
    });
    connect(onBattery_, &QAbstractButton::clicked, this, [this] { addRule(true); });
    connect(always_, &QAbstractButton::clicked, this, [this] { addRule(false); });

    setAttribute(Qt::WA_StyledBackground, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LimitEditor::setInput(Input input) {
    // Taken before own_ and input_ are overwritten, because the refusal below is kept or dropped
    // by comparing old with new.
    const std::optional<ActiveLimit> before = own_;
    const Pid pidBefore = input_.process.pid;
    input_ = std::move(input);
    own_.reset();
    // A limit counts as the process's own only if its pid is among the limit's roots. For a helper
    // covered through its app, own_ stays empty: "Off" is selected and the slider, status and rule
    // rows are hidden, though the note is still given the covering limit.
    if (input_.limit && std::find(input_.limit->roots.begin(), input_.limit->roots.end(),
                                  input_.process.pid) != input_.limit->roots.end()) {
        own_ = input_.limit;
    }
    // A refusal stands until the limit changes (or the editor shows another process).
    const auto identity = [](const std::optional<ActiveLimit>& limit) {
        // Only the id and the spec are compared. The held percentage and the lifted state can
        // change from one input to the next without wiping a refusal the user may still be
        // reading.
        return limit ? std::optional(std::pair(limit->id, limit->spec)) : std::nullopt;
    };
    if (identity(before) != identity(own_) || pidBefore != input_.process.pid) refusal_.clear();
    refusalLine_->setPlain(refusal_);
    refusalLine_->setVisible(!refusal_.isEmpty());
    const auto kinds = LimitChoices::kinds(input_.sort, own_);
    // Keeping the chips while the kinds are the same preserves their focus. The check for no chips
    // makes the first input build at least "Off", which the lines below rely on.
    if (kinds != kinds_ || chips_.empty()) {
        kinds_ = kinds;
        rebuildChips();
    }
    chips_.front()->setSelected(!own_);
    // A limit set by a rule cannot be switched off here; chooseOff refuses the same case for
    // callers that do not come through the chip.
    chips_.front()->setEnabled(!(own_ && own_->fromRule));
    for (std::size_t index = 0; index < kinds_.size(); ++index) {
        // Chip 0 is "Off", so the chips of the kinds sit one place further on: kinds_[1] belongs
        // to chips_[2].
        chips_[index + 1]->setSelected(own_ && own_->spec.kind == kinds_[index]);
        // Where the band cannot be left again, the efficiency cores are not on offer.
        const bool unavailable = kinds_[index] == ThrottleKind::efficiency &&
                                 !context_.throttler.bandAvailable() &&
                                 !(own_ && own_->spec.kind == ThrottleKind::efficiency);
        // The efficiency chip stays enabled while it is the kind in force, even if the band is
        // unavailable.
        chips_[index + 1]->setEnabled(!unavailable);
        setToolTipText(*chips_[index + 1],
                       unavailable ? plainToolTip(QString::fromStdString(
                                         ThrottleError(0, input_.process.name, false, false, true).text()))
                                   : QString());
    }

    const auto list = steps();
    // steps() is non-empty only for an own limit of kind cap or power, which is why own_ can be
    // read in the block below without a further check.
    sliderRow_->setVisible(!list.empty());
    if (!list.empty()) {
        // Moving the slider from here must not count as the user's choice. Unblocked, valueChanged
        // would reach chooseStep, and a cap lying between two steps would be replaced by the
        // nearest one merely by being shown.
        const QSignalBlocker blocker(slider_);
        const bool cap = own_->spec.kind == ThrottleKind::cap;
        const QString text = cap ? QString::number(own_->spec.cap) + QStringLiteral("%")
                                 : QString::fromStdString(ThrottleSpec::wattsText(own_->spec.milliwatts));
        // Read in the unit shown beside it: percent of a core, or watts.
        std::vector<double> shown;
        // Power steps are in milliwatts, so 2500 is shown as 2.5; cap steps are percentages
        // already and pass unchanged.
        for (const std::int64_t step : list) shown.push_back(cap ? double(step) : double(step) / 1000);
        slider_->setSteps(std::move(shown), text);
        // The slider's value is an index into the steps, not the amount itself.
        slider_->setValue(int(LimitChoices::nearestStep(list, cap ? own_->spec.cap : own_->spec.milliwatts)));
        // It has no label of its own: the chosen kind's chip above names what it sets, and
        // the slider is read apart from that chip.
        updateAccessibleName(*slider_, QString::fromStdString(LimitChoices::chipTitle(own_->spec.kind)) +
                                           QStringLiteral(" amount"));
        value_->setPlain(text);
    }
    note_->setPlain(QString::fromStdString(
        LimitChoices::note(own_, input_.limit, input_.sort, input_.process.processCount)));

    liftRow_->setVisible(showsLiftToggle());
    // If the switch reports this change back, setLiftInFront finds the spec unchanged and sends
    // nothing.
    if (own_) lift_->setOn(own_->spec.liftInFront);

    statusRow_->setVisible(own_.has_value());
    ruleRow_->setVisible(own_.has_value());
    if (own_) {
        status_->setPlain(QString::fromStdString(own_->statusText()));
        // Lifted is tested first, so a lifted limit shows the secondary colour whatever its held
        // percentage. Otherwise 12 percent held gives blue and 0 gives green.
        statusDot_->setColor(own_->lifted             ? AdaptiveColor::secondary()
                             : own_->heldPercent >= 1 ? AdaptiveColor(Palette::blue())
                                                      : AdaptiveColor(Palette::green()));
        ruleCaption_->setPlain(own_->fromRule ? QStringLiteral("Set by a rule")
                                              : QStringLiteral("Do this every time"));
        // A limit that came from a rule leads to the rules; one set by hand offers to become a
        // rule instead.
        editRules_->setVisible(own_->fromRule);
        onBattery_->setVisible(!own_->fromRule);
        always_->setVisible(!own_->fromRule);
    }
    // The rows shown or hidden above change the height the editor needs, so the surrounding layout
    // has to ask again.
    updateGeometry();
}

void LimitEditor::rebuildChips() {
    // The chip that has the focus hands it on to its successor, or the keyboard would be
    // left nowhere by the very key that chose it.
    QString focused;
    for (ModeChip* chip : chips_) {
        if (chip->hasFocus()) focused = chip->text();
        // Deferred deletion keeps the old chip alive until control is back in the event loop,
        // which matters when this runs inside that chip's own click.
        chip->deleteLater();
    }
    chips_.clear();
    auto* off = new ModeChip(QStringLiteral("Off"));
    connect(off, &QAbstractButton::clicked, this, [this] { chooseOff(); });
    chips_.push_back(off);
    for (const ThrottleKind kind : kinds_) {
        auto* chip = new ModeChip(QString::fromStdString(LimitChoices::chipTitle(kind)));
        connect(chip, &QAbstractButton::clicked, this, [this, kind] { select(kind); });
        chips_.push_back(chip);
    }
    // The equal stretch shares the row's width evenly, and adding the chips gives them their
    // parent.
    for (ModeChip* chip : chips_) chipRow_->addWidget(chip, 1);
    // A null string means that no old chip had the focus, so the focus is left wherever it is in
    // the window.
    if (focused.isNull()) return;
    // Shown now rather than once the event loop gets to it: only a shown control takes the focus.
    for (ModeChip* chip : chips_) chip->show();
    // A chip gone with its kind leaves the focus in the row, on "Off".
    ModeChip* successor = chips_.front();
    // Old and new chips are matched by title, as the old objects are on their way out.
    for (ModeChip* chip : chips_) {
        if (chip->text() == focused) successor = chip;
    }
    successor->setFocus(Qt::OtherFocusReason);
}

std::vector<std::int64_t> LimitEditor::steps() const {
    if (!own_) return {};
    if (own_->spec.kind == ThrottleKind::cap) return ThrottleSpec::capSteps();
    if (own_->spec.kind == ThrottleKind::power) return ThrottleSpec::powerSteps();
    return {};
}

void LimitEditor::chooseOff() {
    if (own_ && own_->fromRule) return;
    showRefusal(QString());
    context_.throttler.release(input_.process.pid);
}

void LimitEditor::select(ThrottleKind kind) {
    // The current own limit is passed along with the kind and the process, and may be empty when
    // no limit is set yet.
    apply(LimitChoices::specFor(kind, input_.process, own_));
}

void LimitEditor::chooseStep(double position) {
    const auto list = steps();
    if (list.empty()) return;
    // Working on a copy carries the other settings over, such as full speed in front, when only
    // the amount moves.
    ThrottleSpec spec = own_->spec;
    const std::int64_t step = LimitChoices::stepAt(list, position);
    if (spec.kind == ThrottleKind::cap) {
        spec.cap = step;
    } else {
        spec.milliwatts = step;
    }
    // Slider positions that come to the step already in force send no request.
    if (spec != own_->spec) apply(spec);
}

void LimitEditor::setLiftInFront(bool on) {
    if (!own_) return;
    ThrottleSpec spec = own_->spec;
    spec.liftInFront = on;
    if (spec != own_->spec) apply(spec);
}

void LimitEditor::apply(const ThrottleSpec& spec) {
    // The old refusal goes before the attempt, so a success leaves none behind and a failure shows
    // only its own text.
    showRefusal(QString());
    try {
        // Only the process the row was sampled from: its pid may name a later one by now.
        context_.throttler.apply(input_.process.pid, input_.process.name, spec, input_.process.started);
    } catch (const ThrottleError& error) {
        // The throttler's error ends here as text. own_ is untouched, so it still describes the
        // limit from the last input.
        showRefusal(QString::fromStdString(error.text()));
        Announcement::announce(*this, refusal_);
    }
}

void LimitEditor::showRefusal(const QString& text) {
    refusal_ = text;
    refusalLine_->setPlain(refusal_);
    refusalLine_->setVisible(!refusal_.isEmpty());
    updateGeometry();
}

void LimitEditor::addRule(bool onlyOnBattery) {
    // "On battery" arrives here as true and "Always" as false; without an own limit there is no
    // spec to make a rule of.
    if (own_) context_.model.addRule(input_.process, own_->spec, onlyOnBattery);
}

void LimitEditor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRounded(painter, QRectF(rect()), 10, scaledAlpha(primaryColor(appearanceOf(*this)), 0.05));
}

QString LimitEditor::valueText() const {
    // isHidden reflects what setInput chose for the row, even while the editor itself is not on
    // screen. The label keeps its last text when the row is hidden, hence the check.
    return sliderRow_->isHidden() ? QString() : value_->text();
}

QString LimitEditor::noteText() const {
    return note_->text();
}

QString LimitEditor::refusalText() const {
    return refusal_;
}

bool LimitEditor::showsLiftToggle() const {
    // A paused process has no speed to restore in front, and only an app can be in front, so a cap
    // on an app shows the switch while a pause does not.
    return own_ && input_.process.isApp && own_->spec.kind != ThrottleKind::pause;
}

QString LimitEditor::statusText() const {
    return own_ ? status_->text() : QString();
}

QColor LimitEditor::statusColor() const {
    // Without an own limit the dot still has its last colour, so an invalid QColor is returned
    // instead.
    return own_ ? statusDot_->color() : QColor();
}

QStringList LimitEditor::ruleRow() const {
    if (!own_) return {};
    if (own_->fromRule) return {ruleCaption_->text(), editRules_->text()};
    return {ruleCaption_->text(), onBattery_->text(), always_->text()};
}

}  // namespace halvex
