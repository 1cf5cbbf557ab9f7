/*
 * Lays out the strip at the top of the home screen and builds the menu behind its round button.
 * The chip widget is created once, hidden, and then follows the optional state given to setChip,
 * so a change of status never rebuilds the layout. A click on the button calls back into
 * buildMenu, which makes a new QMenu from the stored actions, so its update item reflects the
 * moment of the click.
 */
#include "HalvexUI/Popover/HomeTitleBar.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

#include "HalvexUI/Drawing/AdaptiveColor.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Popover/TextLine.h"
#include "HalvexUI/Views/BrandMark.h"
#include "HalvexUI/Views/Chip.h"
#include "HalvexUI/Views/ControlPaint.h"
#include "HalvexUI/Views/MenuPopup.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {

MenuButton::MenuButton(std::function<QMenu*(QWidget*)> buildMenu, QWidget* parent)
    : QAbstractButton(parent), buildMenu_(std::move(buildMenu)) {
    setFixedSize(22, 22);
    setAccessibleName(QStringLiteral("Menu"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!buildMenu_) return;
        // The menu gets this button as its parent, which alone would keep it until the button
        // goes. WA_DeleteOnClose frees it on closing, so repeated clicks do not pile up hidden
        // menus.
        QMenu* menu = buildMenu_(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        popUpMenu(*menu, *this, mapToGlobal(QPoint(0, height())));
    });
}

void MenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawSymbol(painter, "ellipsis.circle", 13, FontWeight::medium, QRectF(rect()),
               secondaryColor(appearanceOf(*this)));
    ControlPaint::focusRing(painter, *this, QRectF(rect()), width() / 2.0);
}

HomeTitleBar::HomeTitleBar(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(7);
    layout->addWidget(new BrandMark(20), 0, Qt::AlignVCenter);
    auto* title = new TextLine(SystemFont::font(13, FontWeight::semibold));
    title->setPlain(QStringLiteral("Halvex"));
    layout->addWidget(title, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    chip_ = new Chip(QString(), std::nullopt, Palette::red());
    chip_->hide();
    layout->addWidget(chip_, 0, Qt::AlignVCenter);
    layout->addWidget(new MenuButton([this](QWidget* parent) { return buildMenu(parent); }), 0,
                      Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HomeTitleBar::setChip(const std::optional<HomeStatus::Chip>& chip) {
    // The visibility is compared too, so an equal state is still applied if the widget was shown
    // or hidden by other means. isVisibleTo also works before the bar itself is on screen, when
    // isVisible would still be false.
    if (chip == chipState_ && chip_->isVisibleTo(this) == chip.has_value()) return;
    chipState_ = chip;
    applyChip();
}

void HomeTitleBar::applyChip() {
    if (!chipState_) {
        chip_->hide();
        return;
    }
    chip_->set(chipState_->text, chipState_->symbol,
               chipState_->attention ? AdaptiveColor(Palette::red()) : AdaptiveColor::secondary());
    chip_->show();
}

const Chip* HomeTitleBar::chip() const {
    return chip_;
}

bool HomeTitleBar::chipShown() const {
    return chipState_.has_value();
}

QMenu* HomeTitleBar::buildMenu(QWidget* parent) const {
    auto* menu = new QMenu(parent);
    QAction* settings = menu->addAction(QStringLiteral("Settings…"));
    // The callback is copied and the menu is the connection's context, so an open menu needs
    // nothing from the title bar.
    connect(settings, &QAction::triggered, menu, [open = actions_.openSettings] {
        if (open) open();
    });
    const bool checking = actions_.isChecking && actions_.isChecking();
    QAction* update = menu->addAction(checking ? QStringLiteral("Checking for Updates…")
                                               : QStringLiteral("Check for Updates…"));
    // Without a canCheck callback the item stays disabled; while a check runs, canCheck is not
    // even called.
    update->setEnabled(!checking && actions_.canCheck && actions_.canCheck());
    connect(update, &QAction::triggered, menu, [check = actions_.checkForUpdates] {
        if (check) check();
    });
    menu->addSeparator();
    QAction* quit = menu->addAction(QStringLiteral("Quit Halvex"));
    connect(quit, &QAction::triggered, menu, [quit = actions_.quit] {
        if (quit) quit();
    });
    return menu;
}

}  // namespace halvex
