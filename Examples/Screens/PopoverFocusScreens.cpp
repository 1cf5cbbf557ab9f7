// Where the keyboard is on each screen of the dashboard popover: the whole popover, its
// screen in a typical state, with one control holding the focus as Tab gives it; the
// controls of one screen side by side.
#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "Examples/Screens/Pictures.h"
#include "Examples/Screens/Sheet.h"
#include "Halvex/Processes/ActiveLimit.h"
#include "HalvexCore/Battery/BatterySnapshot.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Energy/EnergyPane.h"
#include "HalvexUI/Energy/RowExpansion.h"
#include "HalvexUI/Popover/PopoverView.h"
#include "HalvexUI/Popover/SubPane.h"
#include "HalvexUI/Views/TabChain.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Support/App/AppModelFixture.h"
#include "Support/App/EnergyScript.h"

namespace halvex {
namespace {

/// The model over scripted services, with the energy monitor's processes written down.
class PopoverStage final : public test::AppModelFixture {
public:
    PopoverStage() {
        model().start();
        model().helperAvailable.set(true);
        BatterySnapshot reading = this->reading(64, true, true);
        reading.batteryPowerWatts = 21.4;
        reading.systemInputWatts = 30.5;
        reading.systemPowerWatts = 9.1;
        reading.cycleCount = 214;
        reading.temperatureCelsius = 31.4;
        reading.healthPercent = 91.2;
        publishReading(reading);
    }
    void TestBody() override {}
    AppModel& appModel() { return model(); }
    void drain() {
        for (int round = 0; round < 20; ++round) {
            settle();
            QCoreApplication::processEvents();
        }
    }
    void change(const std::function<void(AppSettings&)>& edit) { changeSettings(edit); }
    /// An editor app with a power cap, a build and a browser, sampled twice.
    void busyDesk() {
        test::EnergyScript(*energy, clock, [this] { drain(); }).listEditorBuildAndBrowser();
        ActiveLimit limit = test::EnergyScript::editorPowerCap(true);
        limit.watts = 1.2;
        throttler->publish({limit});
        drain();
    }
    /// Lets a row that opens grow to its full height.
    void finishRows() {
        drain();
        clock->advance(RowExpansion::duration);
        drain();
    }
    std::shared_ptr<DispatchQueue> queue() const { return mainQueue; }
};

/// A control of the screen, by the name assistive tools read: the `nth` with that name
/// (from 0), in the order Tab reaches them.
struct Named {
    const char* name;
    int nth = 0;
};

/// Whether an accessible `name` is the control's `label`: the label alone, or followed by the
/// value the control shows ("Charge limit, 70%").
bool namedFor(const QString& name, const QString& label) {
    return name == label || name.startsWith(label + QStringLiteral(", "));
}

QWidget* stopNamed(PopoverView& view, const Named& wanted) {
    int seen = 0;
    for (QWidget* stop : TabChain::stops(view)) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(stop);
        if (face && namedFor(face->text(QAccessible::Name), QString::fromUtf8(wanted.name)) &&
            seen++ == wanted.nth)
            return stop;
    }
    return nullptr;
}

struct Screen {
    PopoverRoute route;
    /// Stages the model before the popover is made, and the screen once it shows.
    std::function<void(PopoverStage&)> before;
    std::function<void(PopoverStage&, PopoverView&)> after;
};

/// The popover on `screen` with `focused` holding the focus as Tab gives it.
QImage focusedPopover(const Screen& screen, const Named& focused, Appearance appearance) {
    PopoverStage stage;
    if (screen.before) screen.before(stage);
    NotificationCenter notifications(stage.queue());
    const auto shown = picturedPopover(stage.appModel(), notifications, appearance);
    PopoverView& view = *shown;
    view.go(screen.route);
    stage.drain();
    if (screen.after) screen.after(stage, view);
    showWholeColumn(view);
    stage.drain();
    QApplication::setActiveWindow(&view);
    if (QWidget* first = view.focusWidget()) first->clearFocus();
    if (QWidget* control = stopNamed(view, focused)) {
        control->setFocus(Qt::TabFocusReason);
    } else {
        // A picture without its focus would pass for one of the screen at rest.
        std::fprintf(stderr, "No control named %s to focus\n", focused.name);
        std::exit(1);
    }
    QCoreApplication::processEvents();
    QImage picture = pictureOf(view);
    view.hide();
    return picture;
}

QWidget* captioned(const QString& caption, const QImage& picture) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* label = new QLabel(caption);
    label->setTextFormat(Qt::PlainText);
    label->setFont(SystemFont::font(9));
    label->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(label);
    auto* shown = new QLabel;
    shown->setPixmap(QPixmap::fromImage(picture));
    layout->addWidget(shown);
    layout->addStretch(1);
    return column;
}

/// One sheet: the popover on each screen of `shots`, focused on its control.
QImage focusSheet(const std::vector<std::pair<Screen, Named>>& shots, Appearance appearance) {
    constexpr int perRow = 3;
    Sheet sheet(appearance, perRow * (PopoverView::popoverWidth + 14) + 28);
    for (std::size_t first = 0; first < shots.size(); first += perRow) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(14);
        for (std::size_t index = first; index < std::min(shots.size(), first + perRow); ++index) {
            const auto& [screen, focused] = shots[index];
            layout->addWidget(captioned(QStringLiteral("Tab: ") + QString::fromUtf8(focused.name),
                                        focusedPopover(screen, focused, appearance)),
                              0, Qt::AlignTop);
        }
        layout->addStretch(1);
        sheet.add(QString(), row);
    }
    return sheet.grab();
}

Screen home() {
    return {PopoverRoute::home,
            [](PopoverStage& s) { s.change([](AppSettings& settings) { settings.showTopApps = true; }); },
            {}};
}

Screen limit() {
    return {PopoverRoute::limit,
            [](PopoverStage& s) {
                s.change([](AppSettings& settings) {
                    settings.policy.sailingEnabled = true;
                    settings.policy.lowerLimit = 70;
                    settings.policy.heatProtectionEnabled = true;
                });
            },
            {}};
}

Screen energy(bool open) {
    return {PopoverRoute::energy, {}, [open](PopoverStage& s, PopoverView& view) {
                s.busyDesk();
                auto* pane = qobject_cast<EnergyPane*>(view.subPane().screen());
                if (!pane || !open) return;
                pane->toggle(100);
                s.finishRows();
            }};
}

}  // namespace

void popoverFocusScreens(Pictures& pictures) {
    const Screen actions{PopoverRoute::actions, {}, {}};
    const Screen analytics{PopoverRoute::analytics, {}, {}};
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = QLatin1Char('-') + appearanceName(appearance);
        pictures.save(
            focusSheet({{home(), {"Menu"}}, {home(), {"All"}}, {home(), {"Charge limit"}}}, appearance),
            QStringLiteral("focus-popover-home") + suffix);
        pictures.save(focusSheet({{limit(), {"Back"}},
                                  {limit(), {"Limit charging"}},
                                  {limit(), {"Charge limit"}},
                                  {limit(), {"80%"}},
                                  {limit(), {"Drift"}},
                                  {limit(), {"Drift range"}}},
                                 appearance),
                      QStringLiteral("focus-popover-limit") + suffix);
        pictures.save(
            focusSheet({{actions, {"Start discharge"}}, {analytics, {"Power"}}, {analytics, {"12H"}}},
                       appearance),
            QStringLiteral("focus-popover-actions-analytics") + suffix);
        pictures.save(focusSheet({{energy(false), {"compiler"}},
                                  {energy(false), {"Rules"}},
                                  {energy(true), {"Limit, 1.5 W"}},
                                  {energy(true), {"Power cap", 0}},
                                  {energy(true), {"Power cap amount"}},
                                  {energy(true), {"Full speed while it's the app in front"}}},
                                 appearance),
                      QStringLiteral("focus-popover-energy") + suffix);
    }
}

}  // namespace halvex
