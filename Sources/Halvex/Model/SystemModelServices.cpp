/*
 * Wires the application model to the real system: `make` checks the caller's inputs, then fills
 * one services structure from top to bottom. The order matters, because later parts take earlier
 * ones: the clock goes into the queues, the controller and the updater, and the defaults into the
 * energy monitor and the updater. The controller, history store, throttler and energy monitor are
 * also returned beside the services, so the interface and the model share the same objects. Small
 * callbacks own or watch what they use through captured pointers.
 */
#include "Halvex/Model/SystemModelServices.h"

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "Halvex/Model/ControllerModelHardware.h"
#include "Halvex/Model/ManagedAssertions.h"
#include "Halvex/Model/StoredBatteryHistory.h"
#include "Halvex/Model/ThrottlerProcessLimits.h"
#include "Halvex/Processes/ProcessInfoReader.h"
#include "Halvex/Updater/UpdatePipeline.h"
#include "Halvex/Updater/Updater.h"
#include "HalvexCore/Battery/BatteryReader.h"
#include "HalvexCore/Engine/ChargePolicy.h"
#include "HalvexCore/SMC/SMCConnection.h"
#include "Platform/Bundle/MainBundle.h"
#include "Platform/Calendar.h"
#include "Platform/Desktop/FileManagerReveal.h"
#include "Platform/Desktop/SleepWakeNotification.h"
#include "Platform/Dispatch/QueueLabels.h"
#include "Platform/Dispatch/SerialQueue.h"
#include "Platform/LoginItems/AutostartLoginItem.h"
#include "Platform/LoginItems/SystemBackgroundApproval.h"
#include "Platform/Net/CurlHttpClient.h"
#include "Platform/Process/ProcessTable.h"
#include "Platform/Process/RunningApplications.h"
#include "Platform/SystemLog.h"

namespace halvex {

namespace {

// Builds the installer first, because the updater takes it as a collaborator. `defaults` is passed
// on as a plain pointer, so it must outlive the updater.
std::shared_ptr<Updater> makeUpdater(std::shared_ptr<Clock> clock, std::shared_ptr<MainQueue> mainQueue,
                                     UserDefaults& defaults) {
    // One client serves both the updater and its installer.
    const auto http = std::make_shared<CurlHttpClient>(mainQueue);
    auto installer = std::make_shared<UpdatePipeline>(UpdatePipeline::Collaborators{
        .mainQueue = mainQueue,
        .http = http,
        .bundleInfo = mainBundleInfo(),
        .bundlePath = MainBundle::path(),
        .workFolder = UpdatePipeline::defaultWorkFolder(),
        .files = BundleFileOperations::system(),
        .reveal = [](const std::string& path) { FileManagerReveal::reveal(path); },
        .relaunch = [](const std::string& bundle) { return UpdatePipeline::relaunchAfterExit(bundle); },
        // The application turns SIGTERM into its normal shutdown.
        .terminate = [] { ::kill(::getpid(), SIGTERM); },
    });
    return std::make_shared<Updater>(Updater::Collaborators{
        .clock = std::move(clock),
        .mainQueue = mainQueue,
        .defaults = &defaults,
        .http = http,
        .timer = std::make_shared<BootTimeTimer>(mainQueue),
        .pathMonitor = NetworkPathMonitor::system(),
        .observeWake = [](std::function<void()> didWake) -> std::shared_ptr<void> {
            // Only waking matters to the updater, so the first handler does nothing. The returned
            // handle is passed on as an untyped shared pointer, which lets the updater hold the
            // registration without knowing its type.
            return SleepWakeNotification::create([] {}, std::move(didWake));
        },
        .bundleInfo = mainBundleInfo(),
        .systemVersion = [] { return SystemVersion::running(); },
        .installer = std::move(installer),
        .worker = nullptr,
    });
}

// Follows the kernel's link to the running program. The overload with an error code does not throw
// on a failed read, and the result is then an empty string.
std::string ownExecutable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

}  // namespace

SystemModelServices SystemModelServices::make(Inputs inputs) {
    // Checked before any connection or queue is made, so a refused call leaves nothing behind.
    // `executablePath` is not checked here, since empty has a meaning of its own.
    if (!inputs.mainQueue || !inputs.notificationCenter || !inputs.alerts || !inputs.pasteboard) {
        throw std::invalid_argument(
            "SystemModelServices needs a main queue, notifications, alerts and a clipboard");
    }
    SystemModelServices made;
    auto& s = made.services;
    s.clock = SystemClock::shared();
    s.sleeper = SystemSleeper::shared();
    s.mainQueue = inputs.mainQueue;
    // Three separate serial queues: jobs on one run in order, while a long job there does not hold
    // up the other two.
    s.workQueue = std::make_shared<SerialQueue>(QueueLabels::model, s.clock);
    s.powerQueue = std::make_shared<SerialQueue>(QueueLabels::power, s.clock);
    s.engineQueue = std::make_shared<SerialQueue>(QueueLabels::engine, s.clock);

    // Made on the main thread during the launch, which must not wait for the daemon's
    // probe: the first detection is the model's first hardware step on its work queue
    // (or whichever operation comes first), and the tray icon is drawn meanwhile.
    made.controller =
        std::make_shared<HardwareController>(HardwareController::Collaborators{.smc = SMCConnection::open(),
                                                                               .nativeLimit = nullptr,
                                                                               .reader = nullptr,
                                                                               .clock = s.clock,
                                                                               .sleeper = s.sleeper},
                                             HardwareController::FirstDetection::atFirstRefresh);
    // The model's hardware and the diagnostics source below both use this one controller, which is
    // also returned to the caller.
    s.hardware = std::make_shared<ControllerModelHardware>(made.controller);
    // The model's own connection, so its reads never wait behind the controller's.
    auto reader = std::make_shared<BatteryReader>(SMCConnection::open());
    // The callback owns the reader, so the reader and its connection last as long as any copy of
    // the callback.
    s.readBattery = [reader] { return reader->read(); };
    s.initialPolicy = [] { return ChargePolicy::initial(); };
    // Must be set before the energy monitor and the updater are made, since both dereference this
    // pointer.
    s.defaults = &UserDefaults::standard();

    made.historyStore = std::make_shared<HistoryStore>();
    s.history = std::make_shared<StoredBatteryHistory>(made.historyStore);
    // The throttler keeps a reference to the main queue; its owner keeps the queue.
    auto mainQueue = inputs.mainQueue;
    // The deleter's captured pointer keeps the queue alive until the last owner has let go and the
    // throttler is deleted, even if the caller has dropped its own share by then.
    made.throttler = std::shared_ptr<ProcessThrottler>(
        new ProcessThrottler(*mainQueue), [mainQueue](ProcessThrottler* throttler) { delete throttler; });
    s.throttler = std::make_shared<ThrottlerProcessLimits>(made.throttler);
    made.energy = std::make_shared<EnergyMonitor>(ProcessTable::system(), RunningApplications::system(),
                                                  *s.defaults, s.clock, mainQueue);
    s.energy = made.energy;
    // A weak pointer, so that this callback alone does not keep the monitor alive; once the
    // monitor is gone, the answer falls back to sorting by energy.
    std::weak_ptr<EnergyMonitor> energy = made.energy;
    s.energySort = [energy] {
        const auto monitor = energy.lock();
        return monitor ? monitor->sort().get() : ProcessSort::energy;
    };
    s.processDetails = [](Pid pid) { return ProcessInfoReader::details(pid); };
    s.processShortName = [](Pid pid) { return ProcessInfoReader::shortName(pid); };

    s.updater = makeUpdater(s.clock, mainQueue, *s.defaults);
    s.assertions = std::make_shared<ManagedAssertions>();
    s.notificationCenter = inputs.notificationCenter;
    // A path from the caller wins; an empty one is replaced by the target of this process's own
    // executable link.
    s.loginItem = std::make_shared<AutostartLoginItem>(inputs.executablePath.empty() ? ownExecutable()
                                                                                     : inputs.executablePath);
    s.approval = std::make_shared<SystemBackgroundApproval>();
    s.alerts = inputs.alerts;
    s.pasteboard = inputs.pasteboard;
    s.events = SystemEvents::system();
    s.calendar = std::make_shared<LocalCalendar>();
    // Made once and captured, so each message goes through the same logger.
    auto logger = std::make_shared<SystemLogger>("com.halvex.app", "model");
    s.systemLog = [logger](const std::string& message) { logger->log(message); };
    s.diagnosticsSource = std::make_shared<ControllerDiagnosticsSource>(made.controller);
    return made;
}

}  // namespace halvex
