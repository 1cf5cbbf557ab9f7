/*
 * Hosts the popover: a home column and a sub-pane side by side in one scrolled stack, with a toast
 * floating above them. A route change goes through go(), which fills the sub-pane, slides the
 * columns if home is entered or left, moves the focus, sets energy sampling and asks for a new
 * measurement. Measuring is put off to the event loop, and its result sets the popover's height
 * and is signalled to the owner. The toast follows the model's status message on its own binding.
 * Health figures are read on a background queue at each show and handed to both columns on the
 * main thread.
 */
#include "HalvexUI/Popover/PopoverView.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVariantAnimation>
#include <cmath>

#include "Halvex/Model/AppModel.h"
#include "Halvex/Model/AppNotifications.h"
#include "HalvexCore/Battery/BatteryReader.h"
#include "HalvexUI/Binding/ModelBinding.h"
#include "HalvexUI/Popover/BackButton.h"
#include "HalvexUI/Popover/NavigationList.h"
#include "HalvexUI/Popover/PopoverHome.h"
#include "HalvexUI/Popover/SubPane.h"
#include "HalvexUI/Popover/SubPaneHeader.h"
#include "HalvexUI/Popover/ToastBubble.h"
#include "HalvexUI/Popover/ToastTimer.h"
#include "HalvexUI/Views/Announcement.h"
#include "HalvexUI/Views/TabChain.h"
#include "Platform/Dispatch/ConcurrentQueue.h"

namespace halvex {
namespace {

constexpr double healthMaxAge = 600;
constexpr int switchMilliseconds = 320;
// The inset is left free on both sides. measure() gives this width to both columns, and
// placeColumns() sets the column at rest at the same inset.
constexpr int columnWidth = PopoverView::popoverWidth - 2 * PopoverView::inset;

}  // namespace

PopoverView::PopoverView(AppModel& model, NotificationCenter& notifications,
                         std::function<void()> openSettings, std::function<void()> quit, Options options,
                         QWidget* parent)
    : QWidget(parent), model_(model), options_(std::move(options)) {
    TabChain::followLayout(*this);
    // Filled in before readHealth() can run, so that method need not check for an empty reader.
    if (!options_.readHealth) options_.readHealth = [] { return BatteryReader::macOSHealth(healthMaxAge); };

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(false);
    scroll_->viewport()->setAutoFillBackground(false);
    // Tab passes the frame by: it draws no focus, and the keys that scroll it still reach it
    // from the control inside that has the focus.
    scroll_->setFocusPolicy(Qt::NoFocus);
    // The stack has no layout: placeColumns() positions the columns and measure() sizes them,
    // which lets them slide past each other.
    stack_ = new QWidget;
    stack_->setFixedWidth(popoverWidth);

    // Home is built first and gets a copy of openSettings, because the sub-pane below moves the
    // original away. Both columns read macOSHealth_ through a callback at the time of use, so a
    // later reading reaches them without being passed on.
    home_ = new PopoverHome(model_,
                            {.go = [this](PopoverRoute route) { go(route); },
                             .openSettings = openSettings,
                             .quit = std::move(quit),
                             .macOSHealth = [this] { return macOSHealth_; }},
                            stack_);
    subPane_ = new SubPane(SubPaneContext{model_, notifications,
                                          [this](Qt::FocusReason reason) { go(PopoverRoute::home, reason); },
                                          std::move(openSettings), [this] { return macOSHealth_; }},
                           stack_);
    subPane_->hide();
    // The filter sees the layout requests that a column gets when its content changes size, and
    // eventFilter() turns them into a new measurement.
    home_->installEventFilter(this);
    subPane_->installEventFilter(this);
    scroll_->setWidget(stack_);

    toast_ = new ToastBubble(this);
    toast_->hide();
    toastMove_ = new QVariantAnimation(this);
    toastMove_->setDuration(220);
    toastMove_->setStartValue(0.0);
    toastMove_->setEndValue(1.0);
    toastMove_->setEasingCurve(QEasingCurve::InOutQuad);
    toastTimer_ = std::make_unique<ToastTimer>(model_.statusMessage, model_.services().mainQueue);
    ModelBinding::bind(this, {subscribeTo(model_.statusMessage)}, [this] { refreshToast(); });

    slide_ = new QVariantAnimation(this);
    slide_->setDuration(switchMilliseconds);
    slide_->setStartValue(0.0);
    slide_->setEndValue(1.0);
    // Close to a critically damped spring: quick start, long gentle end.
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { placeColumns(value.toDouble()); });
    // Repeats the end position when the slide finishes, so the clean-up at full progress is sure
    // to run; doing it twice changes nothing.
    connect(slide_, &QVariantAnimation::finished, this, [this] { placeColumns(1.0); });

    // The observer holds only a weak reference to this token. Once the destructor has reset it, a
    // late notification returns before it touches the view.
    std::weak_ptr<int> alive = alive_;
    routeObservation_ =
        notifications.observe(kPopoverRouteNotification, [this, alive](const std::any& object) {
            if (alive.expired()) return;
            if (const auto* route = notificationObject<PopoverRoute>(object)) go(*route);
        });

    // A first size and position, so the view is usable before the event loop runs the measurement
    // scheduled here.
    resize(preferredSize());
    placeColumns(1.0);
    scheduleMeasure();
}

PopoverView::~PopoverView() {
    routeObservation_.cancel();
    alive_.reset();
}

// Going to the present route does nothing. Home to limit slides, while limit to analytics only
// swaps the sub-pane's content. The new route is stored first because placeFocus() and
// currentColumn() read it, and the sub-pane is filled before it slides in.
void PopoverView::go(PopoverRoute route, Qt::FocusReason reason) {
    if (route == route_) return;
    const PopoverRoute left = route_;
    route_ = route;
    if (route != PopoverRoute::home) subPane_->showRoute(route);
    if ((left == PopoverRoute::home) != (route == PopoverRoute::home))
        switchColumns(route == PopoverRoute::home);
    placeFocus(left, reason);
    applyEnergyRule(route);
    scheduleMeasure();
}

// Entering a sub-pane focuses its back button; coming home focuses the row of the route just left,
// so keyboard users land where they started. When home is entered, the route left is a sub-pane,
// since go() ignores a change to the same route.
void PopoverView::placeFocus(PopoverRoute left, Qt::FocusReason reason) {
    // Left on the screen that goes, the focus would be handed by Qt to whatever control
    // was made next, showing the ring wherever that is.
    QWidget* target = &subPane_->header().backButton();
    if (route_ == PopoverRoute::home) target = &home_->navigation().rowFor(left);
    target->setFocus(reason);
}

// Returns to home so that the next opening starts there, and tells the toast timer that the
// popover is out of sight.
void PopoverView::popoverDidClose() {
    go(PopoverRoute::home);
    toastTimer_->setVisible(false);
}

// Sampling runs on the energy pane. At home it runs only if fast power sampling is on and the
// top-apps card is enabled, and the remaining panes stop it. There is no default case, so a new
// route needs its own decision here.
void PopoverView::applyEnergyRule(PopoverRoute route) {
    auto& energy = model_.energy();
    switch (route) {
        case PopoverRoute::energy:
            energy.start();
            return;
        case PopoverRoute::home:
            if (model_.fastPowerSampling() && model_.settings.get().showTopApps) {
                energy.start();
            } else {
                energy.stop();
            }
            return;
        case PopoverRoute::limit:
        case PopoverRoute::actions:
        case PopoverRoute::analytics:
            energy.stop();
            return;
    }
}

void PopoverView::switchColumns(bool toHome) {
    towardHome_ = toHome;
    // Stopping midway does not emit finished, so the old slide cannot hide a column that the new
    // one is about to use. Both columns are then shown, as both are in view during a slide.
    slide_->stop();
    home_->show();
    subPane_->show();
    if (!options_.animated || !isVisible()) {
        placeColumns(1.0);
        return;
    }
    for (QWidget* column : {static_cast<QWidget*>(home_), static_cast<QWidget*>(subPane_)}) {
        // The widget owns its effect and deletes the former one, so a slide that cuts another
        // short starts with fresh effects.
        column->setGraphicsEffect(new QGraphicsOpacityEffect(column));
    }
    // Puts the columns at their starting places before the first animation step, so they are not
    // seen at rest first.
    placeColumns(0.0);
    slide_->start();
}

void PopoverView::placeColumns(double progress) {
    QWidget* incoming = towardHome_ ? static_cast<QWidget*>(home_) : subPane_;
    QWidget* outgoing = towardHome_ ? static_cast<QWidget*>(subPane_) : home_;
    // Home lives at the leading edge, the sub-pane at the trailing one.
    const double direction = towardHome_ ? -1.0 : 1.0;
    const int travel = popoverWidth;
    // Towards the sub-pane, progress 0.25 puts the incoming column three quarters of the popover's
    // width to the right of the inset and the outgoing one a quarter to the left. Towards home the
    // signs are reversed. The two stay one popover width apart, but for rounding, so they do not
    // overlap.
    incoming->move(inset + static_cast<int>(std::lround(direction * (1.0 - progress) * travel)), inset);
    outgoing->move(inset - static_cast<int>(std::lround(direction * progress * travel)), inset);
    const auto fade = [](QWidget* column, double opacity) {
        // Without an effect this does nothing, so an unanimated switch can use the same code.
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(column->graphicsEffect()))
            effect->setOpacity(opacity);
    };
    fade(incoming, progress);
    fade(outgoing, 1.0 - progress);
    if (progress >= 1.0) {
        outgoing->hide();
        incoming->show();
        // The effects are needed only during the slide; dropping them lets the columns paint
        // directly again.
        incoming->setGraphicsEffect(nullptr);
        outgoing->setGraphicsEffect(nullptr);
    }
}

bool PopoverView::isSwitching() const {
    return slide_->state() == QAbstractAnimation::Running;
}

QWidget* PopoverView::currentColumn() const {
    return route_ == PopoverRoute::home ? static_cast<QWidget*>(home_) : subPane_;
}

// The request is only noticed, not consumed: the base call lets it pass on to the column, whose
// layout still has to handle it.
bool PopoverView::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == home_ || watched == subPane_) && event->type() == QEvent::LayoutRequest)
        scheduleMeasure();
    return QWidget::eventFilter(watched, event);
}

void PopoverView::scheduleMeasure() {
    // Several requests before the event loop runs lead to one measurement.
    if (measurePending_) return;
    measurePending_ = true;
    // After the columns' own layouts have run.
    QTimer::singleShot(0, this, [this] {
        // Cleared before measuring, so a layout request raised by the resizing can schedule
        // another pass.
        measurePending_ = false;
        measure();
    });
}

void PopoverView::measure() {
    // Both columns are sized, so the one sliding in already has its final height, but only the
    // current one decides the popover's. The floor of 0 guards against a negative height hint.
    for (QWidget* column : {static_cast<QWidget*>(home_), static_cast<QWidget*>(subPane_)}) {
        const int height =
            column->hasHeightForWidth() ? column->heightForWidth(columnWidth) : column->sizeHint().height();
        column->resize(columnWidth, std::max(height, 0));
    }
    const double measured = currentColumn()->height() + 2 * inset;
    stack_->setFixedHeight(static_cast<int>(measured));
    // Resizing and signalling only on a real change lets repeated measurements settle instead of
    // setting each other off.
    if (measured != contentHeight_) {
        contentHeight_ = measured;
        resize(preferredSize());
        Q_EMIT preferredSizeChanged(preferredSize());
    }
}

int PopoverView::popoverHeight(double contentHeight, std::optional<double> visibleHeight) {
    // Leaves 60 of the visible height free. With 900 visible the limit is 840: content of 700.2
    // gives 701, and content of 1000 gives 840 and scrolls. Without a screen the fixed limit
    // applies.
    const double limit = visibleHeight ? *visibleHeight - 60 : heightWithoutScreen;
    return static_cast<int>(std::ceil(std::min(contentHeight, limit)));
}

QSize PopoverView::preferredSize() const {
    std::optional<double> visible;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        visible = screen->availableGeometry().height();
    return QSize(popoverWidth, popoverHeight(contentHeight_, visible));
}

void PopoverView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The scroll area and the toast are not in a layout, so both are placed by hand. The toast
    // sits relative to the bottom edge and must move when the height changes.
    scroll_->setGeometry(rect());
    refreshToast();
}

void PopoverView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    toastTimer_->setVisible(true);
    refreshToast();
    readHealth();
    scheduleMeasure();
}

void PopoverView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    toastTimer_->setVisible(false);
}

// The worker gets its own copy of the reader and does not touch the view. The guarded pointer is
// checked only after the result has been queued to the application's thread, so a view destroyed
// in the meantime is skipped there.
void PopoverView::readHealth() {
    const auto reader = options_.readHealth;
    QPointer<PopoverView> self(this);
    ConcurrentQueue::global()->async([reader, self] {
        const std::optional<MacOSHealthInfo> info = reader();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, info] {
                if (!self) return;
                self->macOSHealth_ = info;
                self->home_->refresh();
                self->subPane_->healthChanged();
            },
            Qt::QueuedConnection);
    });
}

std::optional<QString> PopoverView::toast() const {
    // A toast on its way out is still visible although the model's message is gone, so both are
    // checked and a leaving toast counts as none.
    if (!model_.statusMessage.get() || !toast_->isVisibleTo(this)) return std::nullopt;
    return toast_->text();
}

void PopoverView::refreshToast() {
    const auto& text = model_.statusMessage.get();
    // Taken before the flag changes below. A toast that is fading out has the flag cleared and so
    // counts as not shown, which makes a message that comes then enter anew.
    const bool wasShown = toast_->isVisibleTo(this) && toastShowing_;
    if (!text) {
        toastShowing_ = false;
        if (!wasShown || !options_.animated || !isVisible()) {
            toast_->hide();
            return;
        }
        // Leaves towards the bottom edge, fading.
        animateToast(QPoint(toast_->x(), height()), 0.0, [this] {
            // The bubble is hidden only if no new message has taken it over since.
            if (!toastShowing_) toast_->hide();
        });
        return;
    }
    // Inset from both edges as from the bottom one; a longer text wraps.
    toast_->setAvailableWidth(std::max(width(), preferredSize().width()) - 2 * 12);
    const QString told = QString::fromStdString(*text);
    // A new message while the dashboard shows is heard as it comes; one left from while it
    // was closed only shows.
    if (isVisible() && (!wasShown || told != toast_->text())) Announcement::announce(*this, told);
    // Set after the comparison above, which needs the old text, and before the size hint, which
    // depends on the new one.
    toast_->setText(told);
    const QSize size = toast_->sizeHint();
    // Centred, with 12 free below. In a view of 360 by 500, a bubble of 200 by 30 lands at 80,
    // 458.
    const QPoint target((width() - size.width()) / 2, height() - 12 - size.height());
    toast_->resize(size);
    toast_->raise();
    toastShowing_ = true;
    // A toast already on show, as after a resize or a changed text, goes straight to its place.
    // Stopping the animation does not emit finished, so the effect is removed here.
    if (wasShown || !options_.animated || !isVisible()) {
        toastMove_->stop();
        toast_->move(target);
        toast_->setGraphicsEffect(nullptr);
        toast_->show();
        return;
    }
    // Enters from the bottom edge, fading in.
    toast_->move(target.x(), height());
    toast_->show();
    animateToast(target, 1.0, [this] { toast_->setGraphicsEffect(nullptr); });
}

// Moves and fades from wherever the bubble is now, so a toast dismissed while entering turns back
// from there without a jump. The one animation object serves both directions.
void PopoverView::animateToast(QPoint to, double opacity, std::function<void()> done) {
    toastMove_->stop();
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(toast_->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(toast_);
        // A fresh effect starts at the opposite end: 0 when fading in to 1, and 1 when fading out
        // to 0.
        effect->setOpacity(1.0 - opacity);
        toast_->setGraphicsEffect(effect);
    }
    const QPoint from = toast_->pos();
    const double fromOpacity = effect->opacity();
    // Drops the handlers of the previous run. Otherwise they would pile up, and an old completion
    // step would run at the end of this animation.
    QObject::disconnect(toastMove_, nullptr, this, nullptr);
    connect(toastMove_, &QVariantAnimation::valueChanged, this,
            [this, from, to, fromOpacity, opacity](const QVariant& v) {
                // The eased share of the way from 0 to 1. From y 500 to 458, a value of 0.5 puts
                // the bubble at 479.
                const double t = v.toDouble();
                toast_->move(from + (to - from) * t);
                if (auto* e = qobject_cast<QGraphicsOpacityEffect*>(toast_->graphicsEffect())) {
                    e->setOpacity(fromOpacity + (opacity - fromOpacity) * t);
                }
            });
    connect(toastMove_, &QVariantAnimation::finished, this, std::move(done));
    toastMove_->start();
}

}  // namespace halvex
