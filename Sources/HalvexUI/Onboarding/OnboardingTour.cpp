#include "HalvexUI/Onboarding/OnboardingTour.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

#include "HalvexUI/Onboarding/LimitArt.h"
#include "HalvexUI/Onboarding/MenuBarArt.h"
#include "HalvexUI/Onboarding/PageDots.h"
#include "HalvexUI/Onboarding/ScreenTransition.h"
#include "HalvexUI/Onboarding/TourButton.h"
#include "HalvexUI/Onboarding/TourPage.h"
#include "HalvexUI/Views/Announcement.h"
#include "HalvexUI/Views/PresetBar.h"

namespace halvex {

std::optional<OnboardingTour::Page> OnboardingTour::page(int rawValue) {
    if (rawValue < 0 || rawValue > 3) return std::nullopt;
    return static_cast<Page>(rawValue);
}

OnboardingTour::OnboardingTour(Input input, Actions actions, bool animated, bool reduceMotion, ArtClock clock,
                               QWidget* parent)
    : QWidget(parent),
      input_(std::move(input)),
      actions_(std::move(actions)),
      motion_(animated && !reduceMotion),
      clock_(std::move(clock)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pageHost_ = new QWidget(this);
    auto* hostLayout = new QVBoxLayout(pageHost_);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(pageHost_, 1);
    column->addWidget(bottomBar());
    replacePage();
    refreshBar();
}

QWidget* OnboardingTour::bottomBar() {
    auto* bar = new QWidget(this);
    // Two layers in one cell: the buttons' row, and the dots centred over it.
    auto* layers = new QGridLayout(bar);
    layers->setContentsMargins(28, 10, 28, 22);
    auto* buttons = new QWidget(bar);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    skip_ = new TourButton(QStringLiteral("Skip Tour"), TourButton::Style::plain, buttons);
    back_ = new TourButton(QStringLiteral("Back"), TourButton::Style::standard, buttons);
    main_ = new TourButton(QStringLiteral("Continue"), TourButton::Style::prominent, buttons);
    row->addWidget(skip_);
    row->addStretch(1);
    row->addWidget(back_);
    row->addWidget(main_);
    dots_ = new PageDots(
        static_cast<int>(std::size(allPages)),
        [this](int index) {
            if (const auto target = page(index)) showPage(*target);
        },
        bar);
    layers->addWidget(buttons, 0, 0);
    layers->addWidget(dots_, 0, 0, Qt::AlignCenter);
    dots_->raise();
    connect(skip_, &QAbstractButton::clicked, this, [this] {
        if (actions_.onDone) actions_.onDone();
    });
    connect(back_, &QAbstractButton::clicked, this, &OnboardingTour::back);
    connect(main_, &QAbstractButton::clicked, this, &OnboardingTour::mainAction);
    // The left arrow is Back's key for the whole window, wherever the focus is; Return is
    // the main button's where no push button has the focus (a preset, or nothing), as
    // Return and Space press the focused button.
    auto* backKey = new QShortcut(QKeySequence(Qt::Key_Left), this, this, &OnboardingTour::back);
    backKey->setContext(Qt::WindowShortcut);
    auto* mainKey = new QShortcut(this);
    mainKey->setKeys({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    mainKey->setContext(Qt::WindowShortcut);
    connect(mainKey, &QShortcut::activated, this, &OnboardingTour::mainAction);
    return bar;
}

void OnboardingTour::refreshBar() {
    const bool first = page_ == Page::menuBar;
    const bool last = page_ == Page::pluggedIn;
    dots_->setCurrent(static_cast<int>(page_));
    skip_->setConcealed(last);
    back_->setConcealed(first);
    main_->setText(last ? input_.finishTitle : QStringLiteral("Continue"));
    main_->updateGeometry();
}

void OnboardingTour::showPage(Page target) {
    if (target == page_) return;
    forward_ = static_cast<int>(page_) < static_cast<int>(target);
    const QPixmap before = pageHost_->grab();
    const QString mainTitle = main_->text();
    page_ = target;
    replacePage();
    refreshBar();
    pageHost_->layout()->activate();
    const QPixmap after = pageHost_->grab();
    ScreenTransition::play(pageHost_, before, after, ScreenTransition::slide(forward_, motion_));
    // The keys stay on the button that turned the page: a reader hears the new page's title
    // and where it stands, and the new name of that button where the turn renamed it ("Done"
    // at the last page), which Qt tells without the name. In one notification: a second one
    // right after would cut the first short.
    QString told = pageView_->title() + QStringLiteral(". ") + dots_->accessibleName();
    if (main_->hasFocus() && main_->text() != mainTitle)
        told += QStringLiteral(". ") + main_->text() + QStringLiteral(" button");
    Announcement::announce(*this, told);
}

void OnboardingTour::replacePage() {
    // Built afresh: each page's illustration starts over when it comes on screen.
    TourPage* old = pageView_;
    presetBar_ = nullptr;
    limitNote_ = nullptr;
    menuBarArt_ = nullptr;
    limitArt_ = nullptr;
    pageView_ = content(page_);
    pageHost_->layout()->addWidget(pageView_);
    pageView_->show();
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

void OnboardingTour::back() {
    if (page_ == Page::menuBar) return;
    showPage(static_cast<Page>(static_cast<int>(page_) - 1));
}

void OnboardingTour::mainAction() {
    if (page_ == Page::pluggedIn) {
        if (actions_.onDone) actions_.onDone();
        return;
    }
    showPage(static_cast<Page>(static_cast<int>(page_) + 1));
}

void OnboardingTour::setInput(const Input& input) {
    if (input == input_) return;
    const Input before = input_;
    input_ = input;
    refreshPage(before);
    refreshBar();
}

}  // namespace halvex
