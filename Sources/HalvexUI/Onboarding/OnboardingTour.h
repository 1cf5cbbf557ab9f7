#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "HalvexUI/Onboarding/ArtClock.h"

class QLabel;

namespace halvex {

class LimitArt;
class MenuBarArt;
class PageDots;
class PresetBar;
class TourButton;
class TourPage;

/// The welcome tour: four pages (illustration, title, text and rows or controls) and
/// a bottom bar with the page dots, "Skip Tour", "Back" and the main button. It shows
/// the values it is given and acts only through `setLimit` and `onDone`. Left arrow
/// goes back and Return presses the main button, as the window's shortcuts; a focused
/// push button takes Return first.
class OnboardingTour final : public QWidget {
    Q_OBJECT

public:
    enum class Page { menuBar = 0, limit = 1, actions = 2, pluggedIn = 3 };
    static constexpr Page allPages[] = {Page::menuBar, Page::limit, Page::actions, Page::pluggedIn};
    /// The page of a raw value; none outside 0…3.
    static std::optional<Page> page(int rawValue);

    /// What the tour shows, read from the model by its host.
    struct Input {
        int percentage = 0;
        bool charging = false;
        int limit = 80;
        int lowerLimit = 75;
        double heatThreshold = 45;
        bool limitEnabled = true;
        std::vector<int> presets;
        int minimumLimit = 20;
        QString finishTitle = QStringLiteral("Set Up Halvex");
        bool operator==(const Input&) const = default;
    };
    struct Actions {
        std::function<void(int)> setLimit;
        std::function<void()> onDone;
    };

    /// `animated` false, like `reduceMotion`, keeps every illustration still and page
    /// changes short; `clock` drives the illustrations.
    OnboardingTour(Input input, Actions actions, bool animated, bool reduceMotion, ArtClock clock,
                   QWidget* parent = nullptr);

    /// Follows new values; the page on show is updated in place.
    void setInput(const Input& input);
    const Input& input() const { return input_; }

    /// Changes to `target` (nothing when it is the page on show).
    void showPage(Page target);
    Page currentPage() const { return page_; }
    bool forward() const { return forward_; }
    bool motion() const { return motion_; }

    TourPage& pageView() const { return *pageView_; }
    PageDots& dots() const { return *dots_; }
    TourButton& skipButton() const { return *skip_; }
    TourButton& backButton() const { return *back_; }
    TourButton& mainButton() const { return *main_; }
    /// The limit page's preset bar; null on the other pages.
    PresetBar* presetBar() const { return presetBar_; }

    /// The limit page's note under the presets.
    static QString limitNote(int minimumLimit);
    /// The heat row's title, the threshold rounded to whole degrees.
    static QString heatTitle(double celsius);

private:
    TourPage* content(Page page);
    QWidget* bottomBar();
    void mainAction();
    void back();
    void refreshBar();
    /// Puts `page`'s view in place of the one on show, without a transition.
    void replacePage();
    void refreshPage(const Input& before);

    Input input_;
    Actions actions_;
    bool motion_;
    ArtClock clock_;
    Page page_ = Page::menuBar;
    bool forward_ = true;
    QWidget* pageHost_ = nullptr;
    TourPage* pageView_ = nullptr;
    PresetBar* presetBar_ = nullptr;
    QLabel* limitNote_ = nullptr;
    MenuBarArt* menuBarArt_ = nullptr;
    LimitArt* limitArt_ = nullptr;
    PageDots* dots_ = nullptr;
    TourButton* skip_ = nullptr;
    TourButton* back_ = nullptr;
    TourButton* main_ = nullptr;
};

}  // namespace halvex
