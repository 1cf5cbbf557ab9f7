#include "HalvexUI/Settings/AboutPane.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "Halvex/Model/AppModel.h"
#include "Halvex/Model/AppNotifications.h"
#include "Halvex/Model/AutomaticUpdates.h"
#include "Halvex/Updater/HalvexAppVersion.h"
#include "HalvexUI/Binding/ModelBinding.h"
#include "HalvexUI/Drawing/AdaptiveColor.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Popover/PopoverBanners.h"
#include "HalvexUI/Popover/ProgressSpinner.h"
#include "HalvexUI/Popover/TextLine.h"
#include "HalvexUI/Settings/Footnote.h"
#include "HalvexUI/Settings/FormRows.h"
#include "HalvexUI/Settings/FormSection.h"
#include "HalvexUI/Settings/MonospacedFont.h"
#include "HalvexUI/Settings/PaneLayout.h"
#include "HalvexUI/Settings/UpdateSummary.h"
#include "HalvexUI/Views/Announcement.h"
#include "HalvexUI/Views/BrandMark.h"
#include "HalvexUI/Views/OutsideText.h"
#include "HalvexUI/Views/PillButton.h"
#include "HalvexUI/Views/TintedLabel.h"
#include "Platform/Notifications/NotificationCenter.h"

namespace halvex {
namespace {

constexpr int kIcon = 64;
/// The update headline's rows before it is cut (a version of any length stays in the pane).
constexpr int headlineLines = 2;

/// The application's icon at 64 points; the brand mark when it has none.
QWidget* applicationIcon() {
    const QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) return new BrandMark(kIcon);
    auto* label = new QLabel;
    label->setPixmap(icon.pixmap(kIcon, kIcon));
    label->setFixedSize(kIcon, kIcon);
    label->setScaledContents(true);
    return label;
}

}  // namespace

AboutPane::AboutPane(AppModel& model, AutomaticUpdates& updater, NotificationCenter& notifications,
                     std::function<bool()> hasSigningKey, QWidget* parent)
    : QWidget(parent), model_(model), updater_(updater), hasSigningKey_(std::move(hasSigningKey)) {
    auto* column = paneColumn(this);
    column->addWidget(identitySection(notifications));
    column->addWidget(updatesSection());

    auto* automation = new FormSection(QStringLiteral("Automation"));
    for (const char* url : automationURLs) {
        QLabel* label = plainLabel(QString::fromLatin1(url), monospacedFont(11.5));
        // Selectable so it can be copied into a script.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        automation->add(label);
    }
    automation->setFooter(new Footnote(QStringLiteral(
        "Use these URLs from Shortcuts or scripts. halvex://settings/heat (or any pane name) opens "
        "a specific settings pane.")));
    column->addWidget(automation);

    auto* safety = new FormSection(QStringLiteral("Safety"));
    safety->add(new Footnote(QStringLiteral(
        "Discharge releases the adapter on stop, before sleep, when the app stops sending "
        "heartbeats and when the helper exits. Failures are reported instead of being shown as "
        "success.")));
    safety->add(
        new Footnote(QStringLiteral("Halvex contains no code or assets from other battery apps. It was "
                                    "written from observed behavior and public interfaces.")));
    column->addWidget(safety);

    minute_ = new QTimer(this);
    minute_->setSingleShot(true);
    connect(minute_, &QTimer::timeout, this, [this] { refresh(); });
    ModelBinding::bind(
        this,
        {subscribeTo(model.settings), subscribeTo(updater.available), subscribeTo(updater.phase),
         subscribeTo(updater.isChecking), subscribeTo(updater.lastCheck), subscribeTo(updater.lastFailure),
         subscribeTo(updater.nextCheck)},
        [this] { refresh(); });
}

QWidget* AboutPane::identitySection(NotificationCenter& notifications) {
    auto* section = new FormSection;
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(14);
    line->addWidget(applicationIcon(), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(plainLabel(QStringLiteral("Halvex"), SystemFont::font(18, FontWeight::bold)));
    // One line, cut with an ellipsis however long the version: the tour button stays in the window.
    auto* version = new TextLine(SystemFont::font(13), TextLine::Tone::secondary);
    version->setPlain(QStringLiteral("Version %1 (%2)")
                          .arg(QString::fromStdString(HalvexAppVersion::shortVersion()))
                          .arg(HalvexAppVersion::build()));
    version->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    version_ = version;
    texts->addWidget(version_);
    texts->addWidget(plainLabel(QStringLiteral("An independent battery charge manager for macOS."),
                                SystemFont::font(11), QPalette::PlaceholderText));
    line->addLayout(texts, 1);
    line->addSpacing(8);
    line->addStretch(1);
    tour_ = new PillButton(QStringLiteral("Show Welcome Tour"), PillButton::Role::bordered);
    connect(tour_, &QPushButton::clicked, this,
            [&notifications] { notifications.post(kShowTourNotification); });
    line->addWidget(tour_, 0, Qt::AlignVCenter);
    section->add(row);
    return section;
}

QWidget* AboutPane::updatesSection() {
    auto* section = new FormSection(QStringLiteral("Updates"));
    automatic_ = section->add(
        new ToggleRow(QStringLiteral("Check for updates automatically"),
                      binding<bool>(
                          model_, [](const AppModel& m) { return m.settings.get().autoCheckUpdates; },
                          [this](AppModel& m, bool on) {
                              storeSettings(m, [on](AppSettings& s) { s.autoCheckUpdates = on; });
                              updater_.setAutomatic(on);
                          })));
    section->add(summaryRow());
    section->setFooter(new Footnote(
        QStringLiteral("Updates are verified against Halvex's signing key before they're installed.")));
    return section;
}

QWidget* AboutPane::summaryRow() {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* summary = new QVBoxLayout;
    summary->setSpacing(2);
    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    spinner_ = new ProgressSpinner;
    first->addWidget(spinner_, 0, Qt::AlignVCenter);
    headline_ = new TextLine(SystemFont::font(13), TextLine::Tone::primary, headlineLines);
    first->addWidget(headline_, 1, Qt::AlignVCenter);
    summary->addLayout(first);
    warning_ = new QWidget;
    auto* warningLine = new QHBoxLayout(warning_);
    warningLine->setContentsMargins(0, 0, 0, 0);
    warningLine->setSpacing(4);
    warningLine->addWidget(
        new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 11, Palette::orange()), 0,
        Qt::AlignVCenter);
    warningText_ = plainLabel(QString(), SystemFont::font(11));
    warningText_->setWordWrap(true);
    setTextTint(*warningText_, Palette::orange());
    warningLine->addWidget(warningText_, 1, Qt::AlignVCenter);
    summary->addWidget(warning_);
    // At most four whole rows, however long the lines wrap; the last one cut with an ellipsis.
    notes_ = new TextLine(SystemFont::font(11), TextLine::Tone::secondary, UpdateSummary::noteLines);
    summary->addWidget(notes_);
    footnote_ = new Footnote(QString());
    summary->addWidget(footnote_);
    line->addLayout(summary, 1);
    line->addSpacing(8);
    button_ = new PillButton(QString(), PillButton::Role::bordered);
    connect(button_, &QPushButton::clicked, this, [this] {
        if (updater_.available.get()) {
            updater_.install();
        } else {
            // The outcome shows through the updater's published state; the result is not needed
            // here. What the summary says once the check is over is heard (refresh).
            checkAsked_ = true;
            updater_.check(true, [](const UpdateCheckResult&) {});
        }
    });
    line->addWidget(button_, 0, Qt::AlignVCenter);
    return row;
}

void AboutPane::refresh() {
    automatic_->refresh();
    const UpdateSummary s = UpdateSummary::of(UpdateSummary::State::of(
        updater_, hasSigningKey_ && hasSigningKey_(), model_.services().clock->now()));
    // Keys that waited on the line saying it checks come back with the button, before that
    // line changes or goes (which would hand them on) and before the result is told.
    if (headline_->hasFocus() && s.buttonEnabled) {
        button_->setEnabled(true);
        button_->setFocus(Qt::OtherFocusReason);
    }
    spinner_->setVisible(s.spinner);
    headline_->setVisible(!s.headline.isEmpty());
    headline_->setPlain(s.headline);
    QFont font = SystemFont::font(
        13, s.kind == UpdateSummary::Case::offered ? FontWeight::medium : FontWeight::regular);
    headline_->setFont(font);
    headline_->setColor(s.headlineSecondary ? std::optional(AdaptiveColor::secondary()) : std::nullopt);
    warning_->setVisible(!s.warning.isEmpty());
    warningText_->setText(displayedText(s.warning));
    notes_->setVisible(!s.notes.isEmpty());
    notes_->setPlain(s.notes);
    footnote_->setVisible(!s.footnote.isEmpty());
    footnote_->setText(s.footnote);
    button_->setText(s.button);
    // Greyed out while it checks, the button would hand the keys on to the next control there
    // is (the sidebar): they wait on the line that says it checks.
    if (button_->hasFocus() && !s.buttonEnabled && !headline_->isHidden())
        headline_->setFocus(Qt::OtherFocusReason);
    button_->setEnabled(s.buttonEnabled);
    if (checkAsked_ && s.kind != UpdateSummary::Case::checking) {
        checkAsked_ = false;
        announceSummary(s);
    }
    // An offered update is the one thing to do here; checking again is not.
    static_cast<PillButton*>(button_)->setRole(
        s.kind == UpdateSummary::Case::offered ? PillButton::Role::prominent : PillButton::Role::bordered);
    planMinute();
}

void AboutPane::announceSummary(const UpdateSummary& s) {
    QStringList said;
    for (const QString& line : {s.headline, s.warning})
        if (!line.isEmpty()) said << line;
    Announcement::announce(*this, said.join(QLatin1Char('\n')));
}

void AboutPane::planMinute() {
    // Aligned to the minute of the model's clock, so "Last checked 2 minutes ago" turns over on time.
    const double seconds = model_.services().clock->now().unixTime();
    const double toNext = 60.0 - std::fmod(seconds, 60.0);
    minute_->start(static_cast<int>(std::ceil(toNext * 1000)));
}

}  // namespace halvex
