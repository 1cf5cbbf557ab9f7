#include "HalvexUI/Windows/SettingsWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Halvex/Model/AppNotifications.h"

namespace halvex {
namespace {

constexpr SettingsPane kPanes[] = {SettingsPane::general,   SettingsPane::charging,    SettingsPane::heat,
                                   SettingsPane::discharge, SettingsPane::calibration, SettingsPane::schedule,
                                   SettingsPane::power,     SettingsPane::energy,      SettingsPane::helper,
                                   SettingsPane::about};

QString paneTitle(SettingsPane pane) {
    QString text = QString::fromUtf8(rawValue(pane).data(), static_cast<qsizetype>(rawValue(pane).size()));
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

}  // namespace

SettingsWindow::SettingsWindow(AppModel& model, NotificationCenter& notifications, SettingsPane initial,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), model_(model), selected_(initial) {
    setWindowTitle(QStringLiteral("Halvex Settings"));
    setMinimumSize(minimumWidth, minimumHeight);
    resize(width, height);

    sidebar_ = new QListWidget(this);
    sidebar_->setFixedWidth(200);
    pages_ = new QStackedWidget(this);
    for (const auto pane : kPanes) {
        sidebar_->addItem(paneTitle(pane));
        // Each pane's page; the panes' controls are added to these pages.
        auto* page = new QWidget(pages_);
        auto* column = new QVBoxLayout(page);
        auto* title = new QLabel(paneTitle(pane), page);
        title->setTextFormat(Qt::PlainText);
        QFont font = title->font();
        font.setPointSizeF(font.pointSizeF() * 1.5);
        font.setBold(true);
        title->setFont(font);
        column->addWidget(title);
        column->addStretch();
        pages_->addWidget(page);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(sidebar_);
    row->addWidget(pages_, 1);
    connect(sidebar_, &QListWidget::currentRowChanged, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(std::size(kPanes))) select(kPanes[index]);
    });
    select(initial);
    selectObservation_ =
        notifications.observe(kSelectSettingsPaneNotification, [this](const std::any& object) {
            if (const auto* pane = notificationObject<SettingsPane>(object)) select(*pane);
        });
    // Centred on the screen it opens on.
    if (const QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

void SettingsWindow::select(SettingsPane pane) {
    selected_ = pane;
    const int index = static_cast<int>(pane);
    if (sidebar_->currentRow() != index) sidebar_->setCurrentRow(index);
    pages_->setCurrentIndex(index);
}

QWidget* SettingsWindow::page(SettingsPane pane) const {
    return pages_->widget(static_cast<int>(pane));
}

}  // namespace halvex
