/*
 * Shows the state of the privileged helper and offers the actions that fit it: install, repair,
 * reinstall, remove, copy diagnostics, open the log. Clicks first record where on the page they
 * came from and then call the model; the model's observables lead back to `refresh()`, which
 * recomputes each section from the current state. The model has a single status message, so the
 * recorded place decides which of three labels shows it. The log button's own result is kept apart
 * in `logStatus_` and takes precedence in the diagnostics label.
 */
#include "HalvexUI/Settings/HelperPane.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>

#include "Halvex/HelperSetup/HelperLogTail.h"
#include "Halvex/Model/AppModel.h"
#include "HalvexCore/Logger/HXLog.h"
#include "HalvexUI/Binding/ModelBinding.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Popover/PopoverBanners.h"
#include "HalvexUI/Popover/ProgressSpinner.h"
#include "HalvexUI/Settings/ActionStatus.h"
#include "HalvexUI/Settings/Footnote.h"
#include "HalvexUI/Settings/FormRows.h"
#include "HalvexUI/Settings/FormSection.h"
#include "HalvexUI/Settings/HelperRequiredRow.h"
#include "HalvexUI/Settings/MonospacedFont.h"
#include "HalvexUI/Settings/PaneLayout.h"
#include "HalvexUI/Views/PillButton.h"

namespace halvex {
namespace {

// The values index `symbols_`, so their order must match the order in which `stateSection()` fills
// that array.
enum Symbol { sealCheck, warning, plainSeal };

// Starting and installing get the neutral seal because their outcome is still open. The default
// sends the remaining kinds, such as not installed, outdated or not responding, to the warning,
// and so would it a kind added later.
Symbol symbolFor(HelperState::Kind kind) {
    switch (kind) {
        case HelperState::Kind::connected:
            return sealCheck;
        case HelperState::Kind::starting:
        case HelperState::Kind::installing:
            return plainSeal;
        default:
            return warning;
    }
}

QHBoxLayout* buttonRow(QWidget* row) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

}  // namespace

HelperPane::HelperPane(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), openLog_([](const QString& path) {
          // The desktop's default handler gets the path as an argument; no command line is built from it.
          return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
      }) {
    auto* column = paneColumn(this);
    column->addWidget(stateSection());

    statusSection_ = new FormSection(QStringLiteral("Status"));
    adapterCut_ = statusSection_->add(new ValueRow(QStringLiteral("Adapter cut")));
    sleepDisabled_ = statusSection_->add(new ValueRow(QStringLiteral("Sleep disabled")));
    nativeLimit_ = statusSection_->add(new ValueRow(QStringLiteral("Native limit")));
    column->addWidget(statusSection_);
    column->addWidget(smcSection());

    // The binding comes last because `refresh()` touches widgets of all three sections. A source
    // that `refresh()` reads but that is missing from this list would leave its widgets stale
    // until one of the others changed.
    ModelBinding::bind(this,
                       {subscribeTo(model.helperAvailable), subscribeTo(model.helperProbe),
                        subscribeTo(model.installingHelper), subscribeTo(model.helperNeedsApproval),
                        subscribeTo(model.helperFilesInstalled), subscribeTo(model.helperStatus),
                        subscribeTo(model.statusMessage), subscribeTo(model.lastInstallFailure),
                        subscribeTo(model.keyReports), subscribeTo(model.installOffer)},
                       [this] { refresh(); });
}

FormSection* HelperPane::stateSection() {
    auto* section = new FormSection;
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // All three views stay in the layout and `refresh()` shows one of them. The order here is that
    // of `Symbol`.
    symbols_ = {new SymbolView(QStringLiteral("checkmark.seal.fill"), 26, Palette::green()),
                new SymbolView(QStringLiteral("exclamationmark.triangle"), 26, Palette::orange()),
                new SymbolView(QStringLiteral("seal"), 26, QColor(128, 128, 128))};
    for (SymbolView* symbol : symbols_) layout->addWidget(symbol, 0, Qt::AlignVCenter);
    // The object names are what `stateSymbol()` returns, so they repeat the symbol names given
    // above.
    symbols_[sealCheck]->setObjectName(QStringLiteral("checkmark.seal.fill"));
    symbols_[warning]->setObjectName(QStringLiteral("exclamationmark.triangle"));
    symbols_[plainSeal]->setObjectName(QStringLiteral("seal"));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = plainLabel(QString(), SystemFont::font(13, FontWeight::semibold));
    subtitle_ = plainLabel(QString(), SystemFont::font(11), QPalette::PlaceholderText);
    subtitle_->setWordWrap(true);
    moveNote_ = plainLabel(QString(), SystemFont::font(11));
    moveNote_->setWordWrap(true);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    texts->addWidget(moveNote_);
    // Under the state, beside the buttons whose outcome it tells.
    stateStatus_ = new ActionStatus;
    texts->addWidget(stateStatus_);
    layout->addLayout(texts, 1);
    spinner_ = new ProgressSpinner;
    layout->addWidget(spinner_, 0, Qt::AlignVCenter);
    action_ = new PillButton(QString(), PillButton::Role::prominent);
    layout->addWidget(action_, 0, Qt::AlignVCenter);
    remove_ = destructiveButton(QStringLiteral("Remove…"));
    layout->addWidget(remove_, 0, Qt::AlignVCenter);
    AppModel* m = &model_;
    // The state is read at the click, not when the label was set, so the call fits the helper as
    // it is now. A connected helper has nothing to fix, so there the button reinstalls.
    // `actionFrom` runs first so that a message set during the call already appears in this row.
    connect(action_, &QPushButton::clicked, this, [this, m] {
        actionFrom(Place::state);
        if (m->helperState().kind() == HelperState::Kind::connected)
            m->installHelper();
        else
            m->performHelperAction();
    });
    connect(remove_, &QPushButton::clicked, this, [this, m] {
        actionFrom(Place::state);
        m->uninstallHelper();
    });
    section->add(row);

    // The help for a failed install is a second row of this section. `refresh()` hides it when
    // there is no failure to help with, and the section then removes the line above it.
    support_ = new QWidget;
    auto* support = new QVBoxLayout(support_);
    support->setContentsMargins(0, 0, 0, 0);
    support->setSpacing(6);
    support->addWidget(
        plainLabel(QStringLiteral("Still stuck?"), SystemFont::font(12, FontWeight::semibold)));
    support->addWidget(
        new Footnote(QStringLiteral("Copy the diagnostics and email them to support, or install the helper "
                                    "from Terminal: copy the command, "
                                    "paste it into Terminal and enter your password.")));
    auto* buttons = new QWidget;
    auto* buttonLayout = buttonRow(buttons);
    copyDiagnostics_ = borderedButton(QStringLiteral("Copy Diagnostics"));
    copyCommand_ = borderedButton(QStringLiteral("Copy Terminal Command"));
    supportStatus_ = new ActionStatus;
    buttonLayout->addWidget(copyDiagnostics_, 0, Qt::AlignVCenter);
    buttonLayout->addWidget(copyCommand_, 0, Qt::AlignVCenter);
    buttonLayout->addSpacing(4);
    buttonLayout->addWidget(supportStatus_, 1);
    support->addWidget(buttons);
    // This button and the one in the diagnostics section make the same model call; they differ
    // only in the place recorded for the answer.
    connect(copyDiagnostics_, &QPushButton::clicked, this, [this, m] {
        actionFrom(Place::support);
        m->copyDiagnostics();
    });
    connect(copyCommand_, &QPushButton::clicked, this, [this, m] {
        actionFrom(Place::support);
        m->copyManualInstallCommand();
    });
    section->add(support_);
    section->setFooter(new Footnote(QStringLiteral(
        "A small root daemon that accepts a fixed list of commands over a socket only your account can use. "
        "It runs "
        "no shell commands and releases the adapter and sleep state if the app stops responding.")));
    return section;
}

FormSection* HelperPane::smcSection() {
    auto* section = new FormSection(QStringLiteral("SMC diagnostics"));
    // The buttons come first: the key rows that a refresh brings would push them down
    // under the pointer that clicked them.
    auto* buttons = new QWidget;
    auto* layout = buttonRow(buttons);
    refresh_ = borderedButton(QStringLiteral("Refresh"));
    copyReport_ = borderedButton(QStringLiteral("Copy diagnostics"));
    showLog_ = borderedButton(QStringLiteral("Show helper log"));
    diagnosticsStatus_ = new ActionStatus;
    layout->addWidget(refresh_, 0, Qt::AlignVCenter);
    layout->addWidget(copyReport_, 0, Qt::AlignVCenter);
    layout->addSpacing(4);
    layout->addWidget(diagnosticsStatus_, 1);
    layout->addSpacing(4);
    layout->addWidget(showLog_, 0, Qt::AlignVCenter);
    AppModel* m = &model_;
    // Refresh drops the log's message but does not go through `actionFrom`, so a message from the
    // model stays at the place of the last recorded action.
    connect(refresh_, &QPushButton::clicked, this, [this, m] {
        logStatus_.clear();
        showStatuses();
        m->refreshDiagnostics();
    });
    connect(copyReport_, &QPushButton::clicked, this, [this, m] {
        actionFrom(Place::diagnostics);
        m->copyDiagnostics();
    });
    connect(showLog_, &QPushButton::clicked, this, [this] { showHelperLog(); });
    section->add(buttons);
    // The key rows live in one container that counts as a single row of the section. They can be
    // rebuilt without touching the section's row list, and no dividers appear between the keys.
    keyRows_ = new QWidget;
    keyLayout_ = new QVBoxLayout(keyRows_);
    keyLayout_->setContentsMargins(0, 0, 0, 0);
    keyLayout_->setSpacing(6);
    section->add(keyRows_);
    // Hidden after being added, so the section's event filter sees it and leaves no line under the
    // buttons while there are no reports.
    keyRows_->hide();
    section->setFooter(new Footnote(QStringLiteral(
        "Read-only. Missing keys are expected on recent macOS; the native firmware limit replaces them.")));
    return section;
}

// The check's result comes back through `installOffer`, one of the bound sources, so nothing needs
// to be refreshed here.
void HelperPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The folders may have changed since the offer was last checked.
    model_.refreshInstallOffer();
}

// Looks at each view's own hidden flag rather than its visibility on screen, so the answer holds
// while the pane itself is not showing. Empty when all three are hidden.
QString HelperPane::stateSymbol() const {
    for (SymbolView* symbol : symbols_) {
        if (!symbol->isHidden()) return symbol->objectName();
    }
    return QString();
}

void HelperPane::refresh() {
    // The state is taken once, so the symbol, texts and buttons below agree with each other.
    const HelperState state = model_.helperState();
    const HelperState::Kind kind = state.kind();
    const auto& status = model_.helperStatus.get();

    const Symbol shown = symbolFor(kind);
    for (int i = 0; i < 3; ++i) symbols_[i]->setVisible(i == shown);
    title_->setText(title(kind));
    // The version and process come from the status, which may be absent even when connected; the
    // state's own detail text then stands in. Version "1.4" with pid 812 reads "Version 1.4 ·
    // process 812".
    subtitle_->setText(kind == HelperState::Kind::connected && status
                           ? QStringLiteral("Version %1 · process %2")
                                 .arg(QString::fromStdString(status->version))
                                 .arg(status->pid)
                           : QString::fromStdString(state.detail()));
    spinner_->setVisible(kind == HelperState::Kind::starting || kind == HelperState::Kind::installing);
    const QString action =
        kind == HelperState::Kind::connected ? QStringLiteral("Reinstall…") : helperFixTitle(kind);
    // The new text can change the button's width, so the layout is told, but only on a real
    // change, since refreshes come from many sources.
    if (action_->text() != action) {
        action_->setText(action);
        action_->updateGeometry();
    }
    // Where the model refuses to run the bundle's scripts, the pane says so in place of them;
    // until its first folder check has ended, they are shown but not offered.
    const auto& offer = model_.installOffer.get();
    // Three cases follow: no offer yet, an offer with a refusal, and an offer without one. The
    // first gives no refusal here, and is told apart below by `offer.has_value()`.
    const auto refusal = offer ? offer->refusal : std::nullopt;
    // A connected helper counts as installing because its button reinstalls.
    const bool installs = kind == HelperState::Kind::connected || state.actionInstalls();
    // With a refusal, an installing action disappears and the note takes its place. Without an
    // offer yet, it is visible but disabled. An action that does not install stays usable in both
    // cases. An empty title means there is nothing to do, so the button goes.
    action_->setVisible(!action.isEmpty() && !(refusal && installs));
    action_->setEnabled(!installs || offer.has_value());
    // The fixes stand out; reinstalling a helper that works does not.
    action_->setRole(kind == HelperState::Kind::connected ? PillButton::Role::bordered
                                                          : PillButton::Role::prominent);
    // Removal needs installed files, no install under way, and a finished check that offers the
    // scripts; a missing offer disables it just as a refusal would.
    remove_->setEnabled(model_.helperFilesInstalled.get() && kind != HelperState::Kind::installing && offer &&
                        offer->offered());
    if (refusal && moveNote_->text() != QString::fromStdString(*refusal))
        moveNote_->setText(QString::fromStdString(*refusal));
    moveNote_->setVisible(refusal.has_value());

    support_->setVisible(model_.lastInstallFailure.get().has_value() ||
                         kind == HelperState::Kind::notResponding);
    // Must follow the line that shows or hides `support_`, because `showStatuses()` reads that
    // flag to decide where the message goes.
    showStatuses();
    copyCommand_->setEnabled(offer && offer->manualCommand);

    // Without a status the whole section goes, so its rows never show values from an earlier one.
    statusSection_->setVisible(status.has_value());
    if (status) {
        adapterCut_->setValue(status->adapterCut ? QStringLiteral("Active") : QStringLiteral("Released"));
        sleepDisabled_->setValue(status->sleepDisabledByHelper ? QStringLiteral("Yes")
                                                               : QStringLiteral("No"));
        // A limit of 80 reads "80%"; an absent one reads "None", which keeps it distinct from a
        // limit of 0.
        nativeLimit_->setValue(status->nativeLimit ? QString::number(*status->nativeLimit) + QLatin1Char('%')
                                                   : QStringLiteral("None"));
    }
    rebuildKeyRows();
    showLog_->setEnabled(std::filesystem::exists(HXLog::filePath()));
}

// Records where the next model message belongs and clears the log's message, which would otherwise
// keep covering the diagnostics label. The labels are updated at once, so a message still held by
// the model moves to the new place even before the action sets another.
void HelperPane::actionFrom(Place place) {
    messagePlace_ = place;
    logStatus_.clear();
    showStatuses();
}

void HelperPane::showHelperLog() {
    const QString path = QString::fromStdString(HXLog::filePath());
    // The owner and file type are checked before the path reaches the opener, so a file that fails
    // the check is not opened.
    if (!HelperLogTail::isRootsRegularFile(path.toStdString())) {
        // Put there by another user before the daemon first wrote: not the daemon's log.
        logStatus_ = QStringLiteral("The helper log at %1 is not root's.").arg(path);
    } else {
        // Where the desktop has nothing to open the file with, nothing else would show.
        logStatus_ = openLog_ && openLog_(path) ? QString() : QStringLiteral("Could not open %1.").arg(path);
    }
    showStatuses();
}

// The model's text goes to at most one label and the others are emptied, so a message does not
// linger where an earlier action put it. In the diagnostics label a log message wins over the
// model's text.
void HelperPane::showStatuses() {
    const auto& message = model_.statusMessage.get();
    const QString text = message ? QString::fromStdString(*message) : QString();
    // A message whose place is hidden (the support block went with the failure) shows in the state row.
    Place place = messagePlace_;
    // Only the local copy changes. `messagePlace_` still says support, so the message returns
    // there if the block is shown again.
    if (place == Place::support && support_->isHidden()) place = Place::state;
    stateStatus_->setStatus(place == Place::state ? text : QString());
    supportStatus_->setStatus(place == Place::support ? text : QString());
    diagnosticsStatus_->setStatus(!logStatus_.isEmpty()         ? logStatus_
                                  : place == Place::diagnostics ? text
                                                                : QString());
}

void HelperPane::rebuildKeyRows() {
    const auto& reports = model_.keyReports.get();
    // Refreshes also come for changes unrelated to the keys. Returning early on equal reports
    // keeps the existing rows, and with them the user's text selection in a value.
    if (reports == shownReports_) return;
    shownReports_ = reports;
    // `takeAt` hands over the layout item but does not delete the row it holds, so both are
    // deleted, the widget first because it is reached through the item. Deleting a row also
    // deletes its labels.
    while (QLayoutItem* item = keyLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const SMCKeyReport& report : reports) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        auto* key =
            plainLabel(QString::fromStdString(report.key), monospacedFont(11.5, FontWeight::semibold));
        // A fixed width lines up the second column across separate row layouts.
        key->setFixedWidth(46);
        layout->addWidget(key);
        if (report.exists) {
            // Type "flt" with size 4 reads "flt · 4B". The stretch after it pushes the value to
            // the right edge.
            layout->addWidget(plainLabel(
                QStringLiteral("%1 · %2B").arg(QString::fromStdString(report.type)).arg(report.size),
                monospacedFont(11), QPalette::PlaceholderText));
            layout->addStretch(1);
            auto* value = plainLabel(QString::fromStdString(report.value), monospacedFont(11));
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            layout->addWidget(value);
        } else {
            auto* missing =
                plainLabel(QStringLiteral("Not present"), SystemFont::font(11), QPalette::PlaceholderText);
            layout->addWidget(missing);
            layout->addStretch(1);
        }
        keyLayout_->addWidget(row);
    }
    keyRows_->setVisible(!reports.empty());
}

// The switch has no default, so compilers that warn about unhandled enumerators can point here
// when a kind is added; the return below gives such a kind an empty title.
QString HelperPane::title(HelperState::Kind kind) {
    switch (kind) {
        case HelperState::Kind::notResponding:
            return QStringLiteral("Helper isn't responding");
        case HelperState::Kind::starting:
            return QStringLiteral("Connecting to the helper…");
        case HelperState::Kind::installing:
            return QStringLiteral("Installing the helper…");
        case HelperState::Kind::notInstalled:
            return QStringLiteral("Helper not installed");
        case HelperState::Kind::needsApproval:
            return QStringLiteral("Helper turned off in System Settings");
        case HelperState::Kind::outdated:
            return QStringLiteral("Helper update available");
        case HelperState::Kind::connected:
            return QStringLiteral("Helper connected");
    }
    return QString();
}

}  // namespace halvex
