/*
 * Checks how the settings get into and out of a defaults store kept in a temporary folder. Each
 * test puts raw bytes, text or a saved value under the settings key, loads it, and often saves
 * again to see what is left on disk. Loading falls back key by key where the JSON can be read at
 * all, and yields nothing where it cannot. Saving over content that could not be fully read first
 * moves a copy to a second key, so the user's original survives the fallback.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Halvex/Settings/AppSettings.h"
#include "Platform/UserDefaults.h"
#include "Support/LocalAccounts.h"
#include "Support/Rerun.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

using nlohmann::json;

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

class AppSettingsStorageTest : public ::testing::Test {
protected:
    // The folder must be declared before the store: members are initialized in this order, and the
    // store's initializer uses the folder's path. Destruction runs the other way, so the store
    // goes first.
    test::TempDirectory folder;
    UserDefaults defaults{folder.path()};

    // Writes the text as a data entry, the type that save() uses, so a test can plant JSON that
    // save() would never produce.
    void storeText(const std::string& text) { defaults.setData(AppSettings::defaultsKey, bytesOf(text)); }
    // Gives none when the key holds no data entry. Parsing throws on malformed bytes, so this is
    // meant for use after a successful save.
    std::optional<json> storedJSON() const {
        const auto bytes = defaults.dataValue(AppSettings::defaultsKey);
        if (!bytes) return std::nullopt;
        return json::parse(bytes->begin(), bytes->end());
    }
};

TEST_F(AppSettingsStorageTest, NothingUsableStoredLoadsNothing) {
    EXPECT_EQ(AppSettings::load(defaults), std::nullopt);
    // The first two stores fail by entry type alone: an empty object stored as data loads as the
    // defaults, but as a string or a JSON entry it does not count. The rest are data whose text is
    // cut off, empty, or valid JSON that is not an object.
    const std::vector<std::function<void()>> stores = {
        [&] { defaults.setString(AppSettings::defaultsKey, "{}"); },
        [&] { defaults.setJSON(AppSettings::defaultsKey, json::object()); },
        [&] { storeText("{\"showDockIcon\": tru"); },
        [&] { storeText(""); },
        [&] { storeText("[1, 2]"); },
        [&] { storeText("\"{}\""); },
    };
    for (const auto& store : stores) {
        store();
        EXPECT_EQ(AppSettings::load(defaults), std::nullopt);
    }
}

TEST_F(AppSettingsStorageTest, AFirstLaunchStartsFromTheDefaultsWithTheInitialPolicy) {
    ChargePolicy initial;
    initial.upperLimit = 90;
    // Counts the calls, to show that the initial policy is asked for on a first launch and not
    // once settings are stored.
    int asked = 0;
    const auto initialPolicy = [&] {
        ++asked;
        return initial;
    };
    AppSettings expected;
    expected.policy = initial;
    EXPECT_EQ(AppSettings::loadOrInitial(defaults, initialPolicy), expected);
    EXPECT_FALSE(defaults.contains(AppSettings::defaultsKey)) << "nothing is written at start";

    // Stored settings win, and an unreadable policy in them is the plain default.
    storeText(R"({"policy": {"upperLimit": 70}, "topUpMinutes": 30})");
    // The stored policy has just one of its keys, so it falls back as a whole: the limit is
    // neither the stored 70 nor the initial 90. The readable 30 beside it is kept.
    const AppSettings stored = AppSettings::loadOrInitial(defaults, initialPolicy);
    EXPECT_EQ(stored.policy, ChargePolicy::defaultPolicy());
    EXPECT_EQ(stored.topUpMinutes, 30);
    EXPECT_EQ(asked, 1);
}

TEST_F(AppSettingsStorageTest, SavesTheWholeValueAsJSONData) {
    AppSettings settings;
    settings.topUpMinutes = 30;
    settings.scheduleTasks.emplace_back();
    ASSERT_TRUE(settings.save(defaults));

    // The entry is typed as data, so reading it as a string finds nothing.
    EXPECT_EQ(defaults.stringValue(AppSettings::defaultsKey), std::nullopt);
    const auto stored = storedJSON();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 23u);
    EXPECT_EQ(stored->at("topUpMinutes"), 30);
    EXPECT_EQ(AppSettings::load(defaults), settings);
    // A fresh instance on the same folder reads it from the file.
    EXPECT_EQ(AppSettings::load(UserDefaults(folder.path())), settings);
    EXPECT_FALSE(defaults.contains(AppSettings::unreadableKey));
}

TEST_F(AppSettingsStorageTest, KeepsUnreadableStoredBytesBeforeTheFirstSaveReplacesThem) {
    const std::string brokenTask =
        R"({"topUpMinutes": 60, "scheduleTasks": [{"id": "not-a-uuid", "enabled": true, "hour": 9,
            "minute": 0, "weekdays": [], "action": "topUp", "value": 80}]})";
    struct Case {
        const char* name;
        std::function<void()> store;
    };
    const Case cases[] = {
        {"bytes that are not JSON", [&] { storeText("{\"processRules\": [{\"id\": "); }},
        {"a task with a bad identifier", [&] { storeText(brokenTask); }},
        {"a key of the wrong type", [&] { storeText(R"({"topUpMinutes": 90.5})"); }},
        {"a number out of range", [&] { storeText(R"({"topUpMinutes": 1e999})"); }},
        {"a text instead of data", [&] { defaults.setString(AppSettings::defaultsKey, "{}"); }},
    };
    for (const auto& c : cases) {
        // Each case must start without a copy, or the one left by the case before could pass for
        // its own.
        defaults.remove(AppSettings::unreadableKey);
        c.store();
        // One of these two is empty, depending on the type of the stored entry. Comparing both
        // later shows that the copy keeps the type as well as the content.
        const auto originalBytes = defaults.dataValue(AppSettings::defaultsKey);
        const auto originalText = defaults.stringValue(AppSettings::defaultsKey);

        // Some cases load nothing and start from the defaults. Others load in part: the broken
        // task leaves topUpMinutes at 60 but loses the task list, so the save below would destroy
        // that list if no copy were kept.
        AppSettings settings = AppSettings::load(defaults).value_or(AppSettings{});
        settings.showDockIcon = true;
        ASSERT_TRUE(settings.save(defaults)) << c.name;
        EXPECT_EQ(defaults.dataValue(AppSettings::unreadableKey), originalBytes) << c.name;
        EXPECT_EQ(defaults.stringValue(AppSettings::unreadableKey), originalText) << c.name;
        EXPECT_EQ(AppSettings::load(defaults), settings) << c.name;

        // The next save replaces readable settings of our own: the copy stays the original.
        settings.showTopApps = false;
        ASSERT_TRUE(settings.save(defaults));
        EXPECT_EQ(defaults.dataValue(AppSettings::unreadableKey), originalBytes) << c.name;
        EXPECT_EQ(defaults.stringValue(AppSettings::unreadableKey), originalText) << c.name;
    }
}

// A number no double holds would make the whole text unreadable, and every setting would
// return to its default: it is a bad value of its own key only.
TEST_F(AppSettingsStorageTest, ANumberOutOfRangeResetsOnlyItsOwnKey) {
    // The exponent is tried as a plain number, as a negative one with a capital E, inside a
    // string, where it is merely the wrong type, and within a list. One bad element costs the
    // whole list: 60 and 80 are not kept.
    storeText(R"({"topUpMinutes": 30, "lowPowerThreshold": 1e999, "showDockIcon": true,
                  "menuBarStyle": -1E+400, "lowBatteryAlertLevel": "1e999", "showTopApps": false,
                  "presetLimits": [60, 1e999, 80]})");
    const auto loaded = AppSettings::load(defaults);
    ASSERT_TRUE(loaded);
    const AppSettings defaultsOnly;
    EXPECT_EQ(loaded->topUpMinutes, 30);
    EXPECT_TRUE(loaded->showDockIcon);
    EXPECT_FALSE(loaded->showTopApps);
    EXPECT_EQ(loaded->lowPowerThreshold, defaultsOnly.lowPowerThreshold);
    EXPECT_EQ(loaded->menuBarStyle, defaultsOnly.menuBarStyle);
    EXPECT_EQ(loaded->lowBatteryAlertLevel, defaultsOnly.lowBatteryAlertLevel);
    EXPECT_EQ(loaded->presetLimits, defaultsOnly.presetLimits);
}

// The same number in another entry of the defaults file (here the energy screen's sort)
// made the whole file unreadable for the run: every setting was back at its default.
TEST_F(AppSettingsStorageTest, AnUnreadableEntryBesideTheSettingsCostsOnlyThatEntry) {
    AppSettings stored;
    stored.topUpMinutes = 45;
    stored.policy.upperLimit = 70;
    ASSERT_TRUE(stored.save(defaults));
    json file = json::parse(std::ifstream(defaults.path()));
    std::string text = file.dump();
    // Spliced in as text just before the closing brace, because the JSON library cannot hold 1e999
    // as a number. The leading comma relies on the settings entry saved above.
    text.insert(text.size() - 1, R"(,"com.halvex.energy.sort":{"type":"double","value":1e999})");
    {
        // The inner scope closes the stream, so the text is on disk before the store is opened
        // again.
        std::ofstream out(defaults.path(), std::ios::trunc);
        out << text;
    }
    UserDefaults reread(folder.path());
    const auto loaded = AppSettings::load(reread);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, stored);
    EXPECT_FALSE(reread.contains("com.halvex.energy.sort"));
}

TEST_F(AppSettingsStorageTest, ReadableStoredSettingsAreReplacedWithoutACopy) {
    const char* stored[] = {
        R"({})",
        R"({"topUpMinutes": 60, "menuBarStyle": 2})",
        R"({"topUpMinutes": 60, "aKeyFromANewerVersion": [1]})",
    };
    // Missing keys and unknown keys do not make stored settings unreadable, so no copy is due in
    // these cases.
    for (const char* text : stored) {
        storeText(text);
        AppSettings settings = *AppSettings::load(defaults);
        settings.launchAtLogin = true;
        ASSERT_TRUE(settings.save(defaults));
        EXPECT_FALSE(defaults.contains(AppSettings::unreadableKey)) << text;
    }
}

TEST_F(AppSettingsStorageTest, AStoreThatCannotBeWrittenReportsFailure) {
    // A folder that cannot exist: its parent is a file.
    std::ofstream(folder.file("plain")) << "x";
    // A path below a regular file fails for every user, root included, so this test needs no
    // change of user.
    UserDefaults nowhere(folder.file("plain/halvex"));
    EXPECT_FALSE(AppSettings{}.save(nowhere));
    EXPECT_EQ(AppSettings::load(nowhere), std::nullopt);
}

TEST_F(AppSettingsStorageTest, AReadOnlyStoreReportsFailureAndKeepsWhatWasThere) {
    // Root writes into any folder: the test runs again as a user who may not.
    if (::geteuid() == 0 && !test::Rerun::inCopy()) {
        const std::string failure = test::Rerun{.user = test::unusedAccount()}.run();
        EXPECT_TRUE(failure.empty()) << failure;
        return;
    }
    AppSettings first;
    first.topUpMinutes = 10;
    ASSERT_TRUE(first.save(defaults));
    // Without write permission no file can be created or renamed in the folder. The first save has
    // to come before this.
    std::filesystem::permissions(folder.path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    AppSettings second;
    second.topUpMinutes = 20;
    // The result is held back until the permissions are restored, so that a failed check cannot
    // leave the folder locked against its own cleanup.
    const bool saved = second.save(defaults);
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
    EXPECT_FALSE(saved);
    EXPECT_EQ(AppSettings::load(UserDefaults(folder.path())), first);
}

TEST_F(AppSettingsStorageTest, ARuleNameThatIsNotUTF8IsStoredWithReplacementCharacters) {
    AppSettings settings;
    // The byte 0xff never occurs in UTF-8, and the JSON library's strict dump throws on it, so the
    // save has to replace it.
    settings.processRules.push_back(ProcessRule{Uuid::random(),
                                                "odd\xff"
                                                "name",
                                                ThrottleSpec{}, false, true});
    ASSERT_TRUE(settings.save(defaults));
    const auto loaded = AppSettings::load(defaults);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->processRules.size(), 1u);
    // The bytes EF BF BD are U+FFFD, one for the single bad byte. The text around it is unchanged.
    EXPECT_EQ(loaded->processRules[0].name,
              "odd\xef\xbf\xbd"
              "name");
    EXPECT_EQ(loaded->processRules[0].id, settings.processRules[0].id);
}

}  // namespace
}  // namespace halvex
