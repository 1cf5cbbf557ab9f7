#include "HalvexUI/Settings/SettingsView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

#include "Halvex/Model/AppModel.h"
#include "Halvex/Model/AppNotifications.h"
#include "Halvex/Model/UpdateSigningKey.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Settings/AboutPane.h"
#include "HalvexUI/Settings/CalibrationPane.h"
#include "HalvexUI/Settings/ChargingPane.h"
#include "HalvexUI/Settings/DischargePane.h"
#include "HalvexUI/Settings/EnergyRulesPane.h"
#include "HalvexUI/Settings/FormSection.h"
#include "HalvexUI/Settings/GeneralPane.h"
#include "HalvexUI/Settings/HeatPane.h"
#include "HalvexUI/Settings/HelperPane.h"
#include "HalvexUI/Settings/PaneHeader.h"
#include "HalvexUI/Settings/PowerPane.h"
#include "HalvexUI/Settings/SchedulePane.h"
#include "HalvexUI/Settings/SettingsPaneInfo.h"
#include "HalvexUI/Settings/SidebarDelegate.h"
#include "HalvexUI/Views/AccessibleEventGate.h"
#include "HalvexUI/Views/AccessibleHeadedList.h"
#include "HalvexUI/Views/BrandMark.h"
#include "HalvexUI/Views/IconTile.h"
#include "HalvexUI/Views/TabChain.h"
#include "Platform/Bundle/MainBundle.h"
#include "Platform/ParseNumber.h"

namespace halvex {
namespace {

constexpr int kPaneRole = Qt::UserRole + 1;
constexpr int kTile = 20;

/// The sidebar's icon of a pane: its tile drawn sharp at the screen's ratio.
QIcon tileIcon(const SettingsPaneInfo& info, double ratio) {
    QPixmap pixmap(QSize(kTile, kTile) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    IconTile::paint(painter, QRectF(0, 0, kTile, kTile), info.icon, info.tint);
    return QIcon(pixmap);
}

}  // namespace

SettingsView::SettingsView(AppModel& model, NotificationCenter& notifications,
                           std::optional<SettingsPane> initial, QWidget* parent)
    : QWidget(parent), model_(model), notifications_(notifications), pane_(initial) {
    TabChain::followLayout(*this);
    setMinimumSize(minimumWidth, minimumHeight);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(makeSidebar());
    splitter->addWidget(makeDetail());
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({sidebarIdeal, minimumWidth - sidebarIdeal});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    select(initial);
    selectObservation_ =
        notifications.observe(kSelectSettingsPaneNotification, [this](const std::any& object) {
            // Only a pane selects; a notification without one or with anything else changes nothing.
            if (const auto* pane = notificationObject<SettingsPane>(object)) select(*pane);
        });
}

QWidget* SettingsView::makeSidebar() {
    sidebarColumn_ = new QWidget;
    sidebarColumn_->setMinimumWidth(sidebarMinimum);
    sidebarColumn_->setMaximumWidth(sidebarMaximum);
    auto* column = new QVBoxLayout(sidebarColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    sidebar_ = new QListWidget;
    // Its section titles are read as the headings they are.
    readUnselectableRowsAsHeadings(*sidebar_);
    sidebar_->setFrameShape(QFrame::NoFrame);
    // Its rows fit its width: nothing to scroll to sideways.
    sidebar_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidebar_->setIconSize(QSize(kTile, kTile));
    sidebar_->setFont(SystemFont::font(13));
    sidebar_->setSpacing(1);
    sidebar_->setSelectionMode(QAbstractItemView::SingleSelection);
    sidebar_->setItemDelegate(new SidebarDelegate(sidebar_));
    sidebar_->setMouseTracking(true);
    const double ratio = devicePixelRatioF();
    for (const SidebarSection& section : sidebarSections()) {
        if (!section.header.isEmpty()) {
            auto* header = new QListWidgetItem(section.header, sidebar_);
            header->setFlags(Qt::NoItemFlags);
            header->setFont(SystemFont::font(11, FontWeight::semibold));
            // A little air above each section, as a grouped sidebar has.
            header->setTextAlignment(Qt::AlignLeft | Qt::AlignBottom);
            header->setSizeHint(QSize(0, 30));
        }
        for (const SettingsPane pane : section.panes) {
            const SettingsPaneInfo info = paneInfo(pane);
            auto* item = new QListWidgetItem(tileIcon(info, ratio), info.title, sidebar_);
            item->setData(kPaneRole, static_cast<int>(pane));
        }
    }
    connect(sidebar_, &QListWidget::itemSelectionChanged, this, [this] {
        const auto items = sidebar_->selectedItems();
        // The list can be left with nothing selected; the detail then shows the Charge Limit pane.
        select(items.isEmpty() ? std::nullopt
                               : std::optional<SettingsPane>(
                                     static_cast<SettingsPane>(items.front()->data(kPaneRole).toInt())));
    });
    column->addWidget(sidebar_, 1);

    auto* brand = new QWidget;
    auto* row = new QHBoxLayout(brand);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    row->addWidget(new BrandMark(22), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(plainLabel(QStringLiteral("Halvex"), SystemFont::font(12, FontWeight::semibold)));
    version_ = plainLabel(versionText(), SystemFont::font(10), QPalette::PlaceholderText);
    texts->addWidget(version_);
    row->addLayout(texts);
    row->addStretch(1);
    column->addWidget(brand);
    return sidebarColumn_;
}

QWidget* SettingsView::makeDetail() {
    auto* detail = new QWidget;
    auto* column = new QVBoxLayout(detail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    detailTitle_ = plainLabel(QString(), SystemFont::font(13, FontWeight::semibold));
    detailTitle_->setContentsMargins(20, 10, 20, 10);
    column->addWidget(detailTitle_);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No Tab stop of its own, which would show no ring: Tab scrolls each control into sight.
    scroll_->setFocusPolicy(Qt::NoFocus);
    column->addWidget(scroll_, 1);
    return detail;
}

void SettingsView::select(std::optional<SettingsPane> pane) {
    pane_ = pane;
    syncSidebar();
    if (built_ != shownPane() || !scroll_->widget()) rebuildDetail();
}

void SettingsView::syncSidebar() {
    QListWidgetItem* row = nullptr;
    for (int i = 0; pane_ && !row && i < sidebar_->count(); ++i) {
        QListWidgetItem* item = sidebar_->item(i);
        if ((item->flags() & Qt::ItemIsSelectable) &&
            item->data(kPaneRole).toInt() == static_cast<int>(*pane_))
            row = item;
    }
    // A row the list chose itself (a click, an arrow key; the list makes it current next) is
    // left as it is: chosen again, it would tell assistive tools it was left and chosen anew.
    const auto selected = sidebar_->selectedItems();
    if (row ? selected == QList<QListWidgetItem*>{row} : selected.isEmpty()) return;
    const QSignalBlocker blocker(sidebar_);
    sidebar_->clearSelection();
    if (row) {
        sidebar_->setCurrentItem(row);
        row->setSelected(true);
    }
    sidebar_->viewport()->update();
}

void SettingsView::rebuildDetail() {
    const SettingsPane shown = shownPane();
    built_ = shown;
    detailTitle_->setText(paneInfo(shown).title);
    // A new form: whatever the last pane held (a half-typed name, an open row) is gone.
    auto* form = new QWidget;
    // Made and shown at once, it is new to any reader, which reads it afresh as it comes to
    // it: the word of each part showing, and of each name, would only hold up what the
    // reader says of the row the keys are on.
    passOverUntilIdle(*form);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(20, 12, 20, 20);
    column->setSpacing(18);
    auto* header = new FormSection;
    header->add(new PaneHeader(shown));
    column->addWidget(header);
    paneView_ = makePaneView(shown, model_, notifications_);
    if (paneView_) column->addWidget(paneView_);
    column->addStretch(1);
    if (QWidget* old = scroll_->widget()) {
        // The old pane may be what led here (a click in it), so it goes once control returns;
        // kept a child of the window meanwhile, so that it goes with the window at the latest
        // and never outlives the model it shows. Nothing of it is read again.
        passOverUntilIdle(*old);
        scroll_->takeWidget();
        old->setParent(this);
        old->hide();
        old->deleteLater();
    }
    scroll_->setWidget(form);
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The helper pane shows the key reports and status that this refreshes.
    model_.refreshDiagnostics();
}

QString SettingsView::versionText() {
    const QString version =
        QString::fromStdString(MainBundle::infoValue(MainBundle::versionKey).value_or(std::string("0")));
    long long build = 0;
    if (const auto text = MainBundle::infoValue(MainBundle::buildKey)) {
        std::string_view digits = *text;
        if (!digits.empty() && digits.front() == '+' && digits.size() > 1 && digits[1] != '-')
            digits.remove_prefix(1);
        build = parseNumber<long long>(digits).value_or(0);
    }
    return QStringLiteral("Version %1 (%2)").arg(version).arg(build);
}

QWidget* makePaneView(SettingsPane pane, AppModel& model, NotificationCenter& notifications) {
    switch (pane) {
        case SettingsPane::general:
            return new GeneralPane(model);
        case SettingsPane::charging:
            return new ChargingPane(model);
        case SettingsPane::heat:
            return new HeatPane(model);
        case SettingsPane::discharge:
            return new DischargePane(model);
        case SettingsPane::calibration:
            return new CalibrationPane(model);
        case SettingsPane::power:
            return new PowerPane(model);
        case SettingsPane::helper:
            return new HelperPane(model);
        case SettingsPane::schedule:
            return new SchedulePane(model);
        case SettingsPane::energy:
            return new EnergyRulesPane(model);
        case SettingsPane::about:
            return new AboutPane(model, model.updater(), notifications, bundleHasUsableUpdateKey);
    }
    return nullptr;
}

}  // namespace halvex
