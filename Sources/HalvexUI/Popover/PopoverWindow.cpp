#include "HalvexUI/Popover/PopoverWindow.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <utility>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Views/AccessiblePopup.h"
#include "HalvexUI/Views/TabChain.h"

namespace halvex {

namespace {

/// Gap between the status item and the window.
constexpr int anchorGap = 4;
/// The hairline around the window: without a shadow from the window system, it is
/// what sets the window apart from a light window behind it.
constexpr int edge = 1;
constexpr double edgeOpacity = 0.22;

QSize withEdge(QSize content) {
    return content + QSize(2 * edge, 2 * edge);
}

}  // namespace

PopoverWindow::PopoverWindow(AppModel& model, NotificationCenter& notifications,
                             std::function<void()> openSettings, std::function<void()> quit, QWidget* parent)
    : PopoverWindow(model, notifications, std::move(openSettings), std::move(quit), PopoverView::Options{},
                    parent) {}

PopoverWindow::PopoverWindow(AppModel& model, NotificationCenter& notifications,
                             std::function<void()> openSettings, std::function<void()> quit,
                             PopoverView::Options options, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    // Most of the dashboard takes no focus: a reader reads it from the tree.
    readPopupAsWindow(*this);
    // What a reader calls the window: the name its title bar shows.
    setWindowTitle(QStringLiteral("Halvex"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(edge, edge, edge, edge);
    // Settings and Quit first close the popover, as a menu item of a popover does.
    view_ = new PopoverView(
        model, notifications,
        [this, open = std::move(openSettings)] {
            dismiss();
            if (open) open();
        },
        [this, quit = std::move(quit)] {
            dismiss();
            if (quit) quit();
        },
        std::move(options));
    layout->addWidget(view_);
    setFixedSize(withEdge(view_->preferredSize()));
    connect(view_, &PopoverView::preferredSizeChanged, this, [this](QSize size) {
        setFixedSize(withEdge(size));
        if (isVisible()) place();
    });
}

QPoint PopoverWindow::placement(const QSize& size, std::optional<QRect> anchor, const QRect& screen) {
    int x = screen.right() + 1 - size.width();
    int y = screen.top();
    if (anchor) {
        x = anchor->left() + anchor->width() / 2 - size.width() / 2;
        y = anchor->bottom() + 1 + anchorGap;
    }
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return QPoint(x, y);
}

void PopoverWindow::place() {
    const QScreen* screen = anchor_ ? QGuiApplication::screenAt(anchor_->center()) : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
    move(placement(size(), anchor_, area));
}

void PopoverWindow::showAnchored(std::optional<QRect> anchor, Qt::FocusReason reason) {
    anchor_ = anchor;
    setFixedSize(withEdge(view_->preferredSize()));
    place();
    // The keys are handed on once a reader has heard of the window: shown with them, the
    // popup would tell of the control before the window it is in.
    QWidget* kept = focusWidget();
    if (kept) kept->clearFocus();
    show();
    raise();
    activateWindow();
    announcePopupActivation(*this);
    if (!kept || !kept->isVisible() || !kept->isEnabled()) {
        const auto stops = TabChain::stops(*view_);
        kept = stops.empty() ? nullptr : stops.front();
    }
    if (kept) kept->setFocus(reason);
}

void PopoverWindow::dismiss() {
    if (isVisible()) hide();
}

void PopoverWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (view_->route() != PopoverRoute::home) {
        view_->go(PopoverRoute::home, Qt::ShortcutFocusReason);
    } else {
        dismiss();
    }
}

void PopoverWindow::mousePressEvent(QMouseEvent* event) {
    const bool outside = !rect().contains(event->position().toPoint());
    const QPoint global = event->globalPosition().toPoint();
    const Qt::MouseButton button = event->button();
    // A popup closes on a press outside it, and the window system hands that press to
    // nothing else.
    QWidget::mousePressEvent(event);
    if (outside) Q_EMIT pressedOutside(global, button);
}

void PopoverWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(scaledAlpha(primaryColor(appearanceOf(*this)), edgeOpacity));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void PopoverWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    announcePopupActivation(*this);
    // A click elsewhere hides a popup window by itself; every way of closing ends here.
    view_->popoverDidClose();
    Q_EMIT closed();
}

}  // namespace halvex
