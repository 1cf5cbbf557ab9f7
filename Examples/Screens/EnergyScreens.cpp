/*
 * Pictures the energy pane in eleven staged states, gathered into two captioned sheets per
 * appearance: one of the whole list, one of rows that are open, limited or armed. Each state is a
 * caption and a function that drives its own EnergyStage through the calls a user's clicks would
 * cause. Time and process samples are scripted, so nothing depends on the machine's real load. A
 * change shows only once sync() has delivered it, so energySheet() syncs every stage again after
 * showing the window and before grabbing it.
 */
#include <QCoreApplication>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Examples/Screens/Pictures.h"
#include "Examples/Screens/Sheet.h"
#include "Halvex/Energy/EnergyMonitor.h"
#include "Halvex/Processes/ProcessQuitter.h"
#include "HalvexUI/Energy/ActionPill.h"
#include "HalvexUI/Energy/EnergyPane.h"
#include "HalvexUI/Energy/LimitEditor.h"
#include "HalvexUI/Energy/QuickQuitButton.h"
#include "HalvexUI/Energy/RowExpansion.h"
#include "Support/App/AppModelFixture.h"
#include "Support/App/EnergyScript.h"
#include "Support/RecordingProcessSignals.h"

namespace halvex {
namespace {

/// The energy screen on the application model over scripted services: a monitor
/// that samples a written-down process table, the scripted throttler, a quitter
/// that only records.
class EnergyStage final : public test::AppModelFixture {
public:
    // Order matters: the quitter is built on the recording signals, and the pane on the quitter,
    // so they are made in that sequence. The script's callback captures `this`, so a stage must
    // stay at its address; energySheet() holds stages by pointer and moves only the pointers.
    EnergyStage() {
        model().start();
        BatterySnapshot reading = this->reading(72, false);
        reading.systemPowerWatts = 9.6;
        reading.voltageVolts = 12.4;
        reading.fullChargeCapacitymAh = 4382;
        publishReading(reading);
        signals = std::make_unique<test::RecordingProcessSignals>(energy->table());
        quitter = std::make_unique<ProcessQuitter>(energy->table(), *signals, energy->applications(),
                                                   std::make_shared<ManualSleeper>(clock));
        script = std::make_unique<test::EnergyScript>(*energy, clock, [this] { sync(); });
        pane = new EnergyPane({model(),
                               energy->monitor(),
                               model().throttler(),
                               *quitter,
                               energy->table(),
                               energy->applications(),
                               16384,
                               {}});
    }
    // GoogleTest leaves TestBody() pure virtual in a fixture. The empty override lets a stage be
    // constructed directly; no test runner then calls SetUp(), so the staging has to happen in
    // constructors.
    void TestBody() override {}
    /// Publishes `list` as the throttler's limits.
    void limits(std::vector<ActiveLimit> list) { throttler->publish(std::move(list)); }
    /// The scripted throttler: its band, and the refusal its next apply throws.
    test::FakeProcessLimits& scripted() { return *throttler; }

    // Settled work can post Qt events, and those can queue new work, so the two alternate. Three
    // rounds are a fixed bound, not a wait until idle.
    void sync() {
        for (int round = 0; round < 3; ++round) {
            settle();
            QCoreApplication::processEvents();
        }
    }
    /// A busy desk: an editor app with helpers, a browser, a build and small fry.
    void busyDesk() {
        // The app is registered under pid 100, and the three editor helpers name 100 as their last
        // argument; together they make up the four processes that the grouped list adds up as
        // Editor.
        energy->applications().add(test::application(100, "Editor", "/opt/editor", "org.example.editor"));
        script->addProcess(100, "Editor", 420);
        script->addProcess(101, "editor-renderer", 310, 100);
        script->addProcess(102, "editor-gpu", 180, 100);
        script->addProcess(103, "editor-indexer", 95, 100);
        script->addProcess(200, "compiler", 1280);
        script->addProcess(300, "browser", 860);
        script->addProcess(400, "syncd", 40);
        script->addProcess(500, "music", 150);
        script->addProcess(600, "mail", 230);
        script->start();
        for (int round = 0; round < 12; ++round) {
            // A repeatable ripple instead of random noise: (round * 7) % 5 runs 0, 2, 4, 1, 3 and
            // starts over, so `wave` is 0, 0.30, 0.60, 0.15, 0.45. The compiler's 1.6 - wave thus
            // stays between 1.0 and 1.6 and can't turn negative.
            const double wave = 0.15 * ((round * 7) % 5);
            std::map<Pid, double> cpu{{100, 0.2 + wave},     {101, 0.5 + wave}, {102, 0.3},
                                      {103, 0.1 + wave / 2}, {200, 1.6 - wave}, {300, 0.4 + wave},
                                      {400, 0.05},           {500, 0.12},       {600, 0.03}};
            // The first sample comes a quarter of a period after the start.
            if (round == 0) {
                // Scaling the CPU seconds with the shorter time keeps the rate level: the
                // compiler's 1.6 seconds become 0.4, and the chart doesn't open with a false peak.
                for (auto& [pid, seconds] : cpu) seconds /= 4;
            }
            script->sample(cpu, 1.8);
        }
    }
    // Makes the limit as the throttler would report it, with fixed CPU and power figures. The name
    // is looked up in the process table, so the states run busyDesk() first. `held` above 0 marks
    // a process that is being slowed, 0 one that has a limit but runs freely.
    ActiveLimit limit(Pid root, ThrottleSpec spec, double held = 0) {
        ActiveLimit l;
        l.id = ActiveLimit::manualId(root);
        l.name = energy->table().shortName(root);
        l.spec = spec;
        l.roots = {root};
        l.processCount = 1;
        l.cpuPercent = 48;
        l.watts = 1.45;
        l.heldPercent = held;
        return l;
    }
    /// Opens the row of `pid` and lets its details grow to full height.
    void open(Pid pid) {
        pane->toggle(pid);
        // The toggle is delivered before the clock moves, so the growth starts at the old time;
        // advancing by exactly its duration then lands on the end, and the second sync() brings
        // that to the screen.
        sync();
        clock->advance(RowExpansion::duration);
        sync();
    }

    // Declared before the quitter that refers to it, so it is destroyed after the quitter.
    std::unique_ptr<test::RecordingProcessSignals> signals;
    std::unique_ptr<ProcessQuitter> quitter;
    std::unique_ptr<test::EnergyScript> script;
    // A plain pointer, as the stage doesn't delete the pane: energySheet() puts it into a frame on
    // the sheet.
    EnergyPane* pane = nullptr;
};

struct EnergyState {
    // Captions hold characters outside ASCII, such as the dash, so energySheet() reads them as
    // UTF-8.
    const char* caption;
    std::function<void(EnergyStage&)> apply;
};

// The states for the list as a whole. The first one does nothing on purpose: a pane that has had
// no sample yet is the loading state.
std::vector<EnergyState> listStates() {
    return {
        {"Loading: six pulsing placeholders, \"–\", grey dot", [](EnergyStage&) {}},
        {"Empty: nothing noticeable",
         [](EnergyStage& s) {
             // An empty sample is still a sample, and that is what sets this state apart from
             // loading.
             s.script->start();
             s.script->sample({});
         }},
        {"By energy, apps grouped (Editor adds up 4 processes)", [](EnergyStage& s) { s.busyDesk(); }},
        {"By CPU",
         [](EnergyStage& s) {
             s.busyDesk();
             s.pane->chooseSort(ProcessSort::cpu);
         }},
        {"By memory, quick quit at each row's end",
         [](EnergyStage& s) {
             s.busyDesk();
             s.pane->chooseSort(ProcessSort::memory);
         }},
        {"Every process on its own, two limits, one slowing",
         [](EnergyStage& s) {
             s.busyDesk();
             s.pane->switchGrouping();
             // The cap on the compiler is reported as holding it back by 35; the browser's limit
             // leaves `held` at 0, so one of the two is slowing.
             s.limits({s.limit(200, {ThrottleKind::cap, 100}, 35), s.limit(300, {ThrottleKind::efficiency})});
         }},
    };
}

std::vector<EnergyState> rowStates() {
    return {
        {"CPU: a row open, its chart with the 100% cap rule, held back (pause badge)",
         [](EnergyStage& s) {
             s.busyDesk();
             s.pane->chooseSort(ProcessSort::cpu);
             s.limits({s.limit(200, {ThrottleKind::cap, 100}, 35)});
             s.open(200);
         }},
        {"Energy: an app open with its busiest members and the limit editor (power cap)",
         [](EnergyStage& s) {
             s.busyDesk();
             s.limits({s.limit(100, {ThrottleKind::power, 50, 1500, true}, 0)});
             s.open(100);
         }},
        {"Energy: a row open without a limit, Force armed",
         [](EnergyStage& s) {
             s.busyDesk();
             s.open(300);
             // One press arms the button, and the state stops there, so no quit is carried out.
             s.pane->row(300)->pressForce();
             s.sync();
         }},
        {"Without the band: E-cores off, a refused limit told under the chips",
         [](EnergyStage& s) {
             s.busyDesk();
             // The band is taken away before the row opens, so the editor is built without it. The
             // refusal is set after pressLimit() and cleared right after select(), so that the
             // choice of the power mode is the one step that meets it.
             s.scripted().band = false;
             s.open(300);
             s.pane->row(300)->pressLimit();
             s.scripted().refusal = ThrottleError(ESRCH, "browser");
             s.pane->row(300)->editor().select(ThrottleKind::power);
             s.scripted().refusal.reset();
             s.sync();
         }},
        {"Memory: quick quit armed on the app",
         [](EnergyStage& s) {
             s.busyDesk();
             s.pane->chooseSort(ProcessSort::memory);
             s.pane->row(100)->pressQuickQuit();
             s.sync();
         }},
    };
}

// Builds a stage per state, applies the state, and then frames its pane on the sheet. Panes of
// different states share no model, so one state can't leak into the next.
QImage energySheet(const std::vector<EnergyState>& states, Appearance appearance) {
    // The stages outlive the sheet, whose screens read their models to the end.
    std::vector<std::unique_ptr<EnergyStage>> stages;
    Sheet sheet(appearance, 348);
    for (const auto& state : states) {
        auto stage = std::make_unique<EnergyStage>();
        state.apply(*stage);
        sheet.add(QString::fromUtf8(state.caption), subPaneFrame(QStringLiteral("Energy use"), stage->pane));
        stages.push_back(std::move(stage));
    }
    sheet.window().show();
    // Showing the window can set off further work in the panes, which has to be delivered before
    // the grab.
    for (auto& stage : stages) stage->sync();
    return sheet.grab();
}

}  // namespace

// Saves two sheets for each of the two appearances, four pictures in all. The states are listed
// and staged anew for each sheet.
void energyScreens(Pictures& pictures) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        pictures.save(energySheet(listStates(), appearance),
                      QStringLiteral("energy-list-") + appearanceName(appearance));
        pictures.save(energySheet(rowStates(), appearance),
                      QStringLiteral("energy-rows-") + appearanceName(appearance));
    }
}

}  // namespace halvex
