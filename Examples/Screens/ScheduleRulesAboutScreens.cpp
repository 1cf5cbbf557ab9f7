/*
 * Stages the schedule, rules and About panes of the settings window and saves a picture of each
 * state. The states are a table of lambdas: nothing is staged until settingsPicture calls one on a
 * ModelStage made for that picture. The About pane's pictures are also taken under a process-wide
 * bundle override. It points at a temporary folder rewritten before each light picture, stays in
 * force for the dark ones and the hostile notes, and is replaced at the end.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <string_view>
#include <vector>

#include "Examples/Screens/Pictures.h"
#include "Examples/Screens/SettingsPicture.h"
#include "Halvex/Updater/UpdateInfoJson.h"
#include "Platform/Bundle/MainBundle.h"

namespace halvex {
namespace {

// `days` may be empty, as for the discharge task below; `on` is passed only for a task that is
// switched off.
ScheduleTask task(int hour, int minute, ScheduleActionType action, int value, std::set<int> days,
                  bool on = true) {
    ScheduleTask t;
    t.hour = hour;
    t.minute = minute;
    t.action = action;
    t.value = value;
    t.weekdays = std::move(days);
    t.enabled = on;
    return t;
}

ProcessRule rule(const char* name, ThrottleSpec spec, bool onBattery, bool on = true) {
    ProcessRule r;
    r.name = name;
    r.spec = spec;
    r.onlyOnBattery = onBattery;
    r.enabled = on;
    return r;
}

// The CPU, watt and held figures are the same for each limit made here, so the limits differ only
// in id, name, spec, origin and process count.
ActiveLimit limit(std::string id, const char* name, ThrottleSpec spec, bool fromRule, int processes) {
    ActiveLimit l;
    l.id = std::move(id);
    l.name = name;
    l.spec = spec;
    l.fromRule = fromRule;
    l.processCount = processes;
    l.cpuPercent = 48;
    l.watts = 1.35;
    l.heldPercent = 22;
    return l;
}

UpdateInfo update(std::optional<std::string> notes) {
    UpdateInfo info;
    info.version = "2.2.0";
    info.build = 60;
    info.notes = std::move(notes);
    return info;
}

std::vector<PaneState> states() {
    // Captured by value in the lambdas below, since they run after this function has returned.
    const ThrottleSpec efficiency{ThrottleKind::efficiency, 50, 1000, false};
    return {
        {"schedule-empty", SettingsPane::schedule, [](ModelStage&) {}},
        {"schedule-tasks", SettingsPane::schedule,
         [](ModelStage& s) {
             s.change([](AppSettings& a) {
                 a.scheduleTasks = {task(21, 0, ScheduleActionType::setLimit, 60, {2, 3, 4, 5, 6}),
                                    task(7, 0, ScheduleActionType::topUp, 80, {7}),
                                    task(18, 30, ScheduleActionType::discharge, 50, {}),
                                    task(9, 0, ScheduleActionType::calibrate, 80, {1}, false)};
             });
         }},
        {"rules-empty", SettingsPane::energy, [](ModelStage&) {}},
        {"rules", SettingsPane::energy,
         [efficiency](ModelStage& s) {
             s.change([efficiency](AppSettings& a) {
                 a.processRules = {
                     rule("Google Chrome Helper", efficiency, true),
                     rule("cc1plus", ThrottleSpec{ThrottleKind::cap, 1600, 1000, false}, false),
                     rule("Builder", ThrottleSpec{ThrottleKind::power, 50, 750, true}, false),
                     rule("Music", ThrottleSpec{ThrottleKind::pause, 50, 1000, true}, true, false)};
             });
             // Limits are committed to the throttler apart from the rules in the settings: one
             // that is not from a rule and covers a single process, and one from a rule that
             // covers six.
             s.appModel().throttler().commit(
                 {limit("pid:4711", "Editor", ThrottleSpec{ThrottleKind::cap, 50, 1000, false}, false, 1),
                  limit("rule:A", "cc1plus", ThrottleSpec{ThrottleKind::cap, 1600, 1000, false}, true, 6)});
         }},
        {"rules-without-band", SettingsPane::energy,
         [efficiency](ModelStage& s) {
             s.change([efficiency](AppSettings& a) {
                 a.processRules = {rule("builder", efficiency, false),
                                   rule("cc1plus", ThrottleSpec{ThrottleKind::cap, 50, 1000, false}, false)};
             });
             // rule() sets no id, so the id is read back from the stored settings. The change
             // above therefore has to come first, and the rule to be refused has to stay at index
             // 0.
             const ProcessRule refused = s.appModel().settings.get().processRules.at(0);
             s.limits().band = false;
             s.limits().refused = {{refused.id, "builder", efficiency, 2,
                                    "builder can't be moved to the efficiency cores: this session may not "
                                    "give a process its priority back afterwards."}};
             s.appModel().throttler().commit(
                 {limit("rule:A", "cc1plus", ThrottleSpec{ThrottleKind::cap, 50, 1000, false}, true, 3)});
         }},
        {"about-no-key", SettingsPane::about, [](ModelStage&) {}},
        {"about-checking", SettingsPane::about, [](ModelStage& s) { s.updater->isChecking.set(true); }},
        {"about-up-to-date", SettingsPane::about,
         [](ModelStage& s) {
             // Both times are offsets from the stage's own clock, 120 before and 21600 after, so
             // their distance from it is the same on each run.
             s.updater->lastCheck.set(s.now() + -120);
             s.updater->nextCheck.set(s.now() + 6 * 3600);
         }},
        {"about-update-offered", SettingsPane::about,
         [](ModelStage& s) {
             s.updater->lastCheck.set(s.now() + -120);
             s.updater->available.set(
                 update(std::string("Calibration now pauses while the lid is closed.\nThe energy list sorts "
                                    "by power by default.")));
         }},
        // Notes of one word of a mebibyte, as the check keeps them: four full rows, the last cut.
        {"about-update-long-notes", SettingsPane::about,
         [](ModelStage& s) {
             // Version and build come from update(); only the notes are taken from the decoded
             // JSON. Passing them through the decoder shows what it keeps of 1,048,576 letters,
             // which assigning the string directly would not.
             UpdateInfo offer = update(std::nullopt);
             offer.notes =
                 decodeUpdateInfo(R"({"version": "2.2.0", "build": 60, "url": "https://u.test/a.zip",
                 "size": 1, "sha256": "a", "signature": "b", "notes": ")" +
                                  std::string(1 << 20, 'w') + "\"}")
                     ->notes;
             s.updater->available.set(offer);
         }},
        {"about-downloading", SettingsPane::about,
         [](ModelStage& s) {
             s.updater->available.set(update(std::string("Faster charging decisions.")));
             s.updater->phase.set(UpdatePhase::downloading(0.42));
         }},
        {"about-install-failed", SettingsPane::about,
         [](ModelStage& s) {
             s.updater->available.set(update(std::nullopt));
             s.updater->phase.set(UpdatePhase::failed("The download didn't match its signature."));
         }},
        {"about-check-failed", SettingsPane::about,
         [](ModelStage& s) {
             s.updater->lastFailure.set(
                 UpdateCheckFailure{"The update service couldn't be reached.", s.now(), s.now() + -3600});
             s.updater->nextCheck.set(s.now() + 30);
         }},
    };
}

/// A bundle with a version and build and, when asked, a usable update signing key.
bool writeBundle(const QString& folder, bool signingKey) {
    // mkpath also succeeds when the folder is already there, so one temporary folder serves for
    // every state.
    QDir().mkpath(folder + QStringLiteral("/Contents"));
    QFile info(folder + QStringLiteral("/Contents/Info.json"));
    // Opening empties the file, so the longer text with a key leaves no tail behind the shorter
    // one without.
    if (!info.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // The object is left open here: the key is added as a further member if asked for, and the
    // closing brace comes last.
    QByteArray json = R"({"CFBundleShortVersionString": "2.1", "CFBundleVersion": "57")";
    if (signingKey) json += R"(, "HXUpdatePublicKey": "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=")";
    json += "}\n";
    return info.write(json) == json.size();
}

/// Notes an update service should never send, as the check keeps them (cut to their bound):
/// numbers between right-to-left marks, then one letter with thousands of marks, then every
/// letter with forty. Shown in their order, each letter with at most thirty-one marks.
std::vector<PaneState> hostileNotesStates() {
    // Lines are broken by JSON escapes, as the service writes them.
    std::string notes = "Fixed: w=\u200F1.2 3.4 5.6\u200F;\\nw";
    // Each mark takes two bytes in UTF-8, so this one letter carries 16,000 bytes of marks.
    for (int i = 0; i < 8000; ++i) notes += "\u0301";
    notes += " and then\\n";
    // The bound is in bytes, and each round adds 81: one for the letter and 80 for its marks. From
    // 16,041 bytes it takes 207 rounds to pass 32,768, ending at 32,808.
    while (notes.size() < (1u << 15)) {
        notes += 'a';
        for (int i = 0; i < 40; ++i) notes += "\u0301";
    }
    // The notes are pasted into the JSON as they stand, so they may hold no bare quote, backslash
    // or line break. The line breaks above are therefore written as a backslash and an n.
    const auto offered = decodeUpdateInfo(
        R"({"version": "2.2.0", "build": 60, "url": "https://u.test/a.zip", "size": 1, "sha256": "a",
            "signature": "b", "notes": ")" +
        notes + "\"}");
    return {
        {"about-hostile-notes", SettingsPane::about,
         [offered](ModelStage& s) {
             s.updater->lastCheck.set(s.now() + -120);
             if (offered) s.updater->available.set(*offered);
         }},
        {"about-checking", SettingsPane::about, [](ModelStage& s) { s.updater->isChecking.set(true); }},
    };
}

/// The About pane with hostile notes, light and dark, and "Checking for updates…" in dark:
/// the pane is built in light and then given the dark palette, as when the desktop switches.
void aboutNotesScreens(Pictures& pictures) {
    for (const PaneState& state : hostileNotesStates()) {
        // The light picture of this state is already saved under the same name by the first loop
        // of scheduleRulesAboutScreens.
        if (std::string_view(state.name) != "about-checking")
            pictures.save(settingsPicture(state, Appearance::light),
                          QStringLiteral("settings-") + state.name);
        pictures.save(settingsPicture(state, Appearance::dark),
                      QStringLiteral("settings-") + state.name + QStringLiteral("-dark"));
    }
}

}  // namespace

void scheduleRulesAboutScreens(Pictures& pictures) {
    // Has to outlive every picture below, as the override names a path in it; the folder is
    // removed when the function returns.
    const QTemporaryDir folder;
    for (const PaneState& state : states()) {
        // Compared as string_view, because comparing two char pointers would compare addresses.
        // Only this one state gets a bundle without a key.
        const bool key = std::string_view(state.name) != "about-no-key";
        if (folder.isValid() && writeBundle(folder.path(), key))
            MainBundle::overrideForProcess(folder.path().toStdString());
        pictures.save(settingsPicture(state, Appearance::light), QStringLiteral("settings-") + state.name);
    }
    // Each dark picture is of the state its name gives, found by that name.
    for (const PaneState& state : states()) {
        // No bundle is written in this loop: the one from the last light picture still holds, and
        // it has a key because that state is not about-no-key.
        for (const std::string_view dark : {"rules", "schedule-tasks", "about-up-to-date"}) {
            if (state.name == dark)
                pictures.save(settingsPicture(state, Appearance::dark),
                              QStringLiteral("settings-") + state.name + QStringLiteral("-dark"));
        }
    }
    aboutNotesScreens(pictures);
    // Comes after the last picture and before the folder is removed, so that the override does not
    // go on naming a deleted path.
    MainBundle::overrideForProcess({});
}

}  // namespace halvex
