/*
 * Checks the system services of the simulated laptop: per-user preferences, power settings, the
 * console user and notifications. The first tests use a preference store directly, for its merging
 * and its bounds; the later ones send JSON requests through the control service, which judges them
 * by the peer's user and acts on the machine. State carries over from one request to the next
 * within a test, so the order of steps matters. The native charge limit ties the parts together: a
 * preference written by root takes effect only after a notification is posted and the clock has
 * moved on.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Machine/ControlService.h"
#include "Machine/Machine.h"
#include "Machine/MachineError.h"
#include "Machine/PreferenceStore.h"

namespace halvex {
namespace {

using nlohmann::json;

// The first field is the user id that requests are judged by: 0 is root, and 501 owns the
// preferences the second peer writes.
const MachinePeer root{0, 100, 1};
const MachinePeer user{501, 200, 2};
constexpr std::string_view domain = NativeChargeLimit::preferenceDomain;

TEST(PreferenceStoreTest, EachUserHasDomainsOfTheirOwn) {
    PreferenceStore store;
    store.write(501, "com.example", {{"a", 1}, {"b", "two"}});
    // A write merges into the domain: null removes "a", "c" is added, and "b" stays because the
    // change does not name it.
    store.write(501, "com.example", {{"a", nullptr}, {"c", json::array({3})}});
    store.write(0, "com.example", {{"a", true}});
    EXPECT_EQ(store.read(501, "com.example"), json({{"b", "two"}, {"c", {3}}}));
    EXPECT_EQ(store.read(0, "com.example"), json({{"a", true}}));
    // A user or a domain never written reads as an empty object, not as an error.
    EXPECT_EQ(store.read(502, "com.example"), json::object());
    EXPECT_EQ(store.read(501, "com.other"), json::object());
}

TEST(PreferenceStoreTest, BadWritesChangeNothing) {
    PreferenceStore store;
    store.write(501, "com.example", {{"kept", 1}});
    json tooMany = json::object();
    // The loop runs up to and including the bound, which makes one key too many.
    for (std::size_t i = 0; i <= PreferenceStore::maxKeysPerDomain; ++i) tooMany["k" + std::to_string(i)] = i;
    const std::vector<std::pair<std::string, json>> bad = {
        {"", {{"a", 1}}},
        {"../etc", {{"a", 1}}},
        {std::string(256, 'd'), {{"a", 1}}},
        {"com.example", json::array({1})},
        {"com.example", {{"", 1}}},
        {"com.example", tooMany},
    };
    for (const auto& [name, changes] : bad) {
        EXPECT_THROW(store.write(501, name, changes), MachineError)
            << name << " " << changes.dump().substr(0, 40);
    }
    // Three of the bad writes name this domain, so finding it unchanged shows that a refused write
    // is not applied in part.
    EXPECT_EQ(store.read(501, "com.example"), json({{"kept", 1}}));

    // Counting starts at 1 because com.example already takes one place. The loop then fills the
    // bound exactly, which also shows that the refused names above took no place.
    for (std::size_t i = 1; i < PreferenceStore::maxDomainsPerUser; ++i) {
        store.write(501, "d" + std::to_string(i), {{"a", 1}});
    }
    EXPECT_THROW(store.write(501, "one.too.many", {{"a", 1}}), MachineError);
    store.write(502, "one.too.many", {{"a", 1}});  // another user's bound is their own
}

// A list of empty lists is three characters an element, and far more in memory: the
// budget counts the memory, so that no user grows the laptop past it.
TEST(PreferenceStoreTest, TheBudgetCountsWhatValuesTakeInMemory) {
    PreferenceStore store;
    // As text this is about 60 KB. In memory, with the usual 16 bytes for a json and 24 for a
    // vector, it is at least 800,000 bytes, so 4 MiB takes five at most; counted as text, 69 would
    // fit.
    const json emptyLists(std::vector<json>(20000, json::array()));
    std::size_t accepted = 0;
    for (int index = 0; index < 2000; ++index) {
        try {
            store.write(501, "com.flood", {{"k" + std::to_string(index), emptyLists}});
            ++accepted;
        } catch (const MachineError& error) {
            EXPECT_EQ(std::string(error.what()).rfind("preferences over the 4 MiB a user may store", 0), 0u)
                << error.what();
            break;
        }
    }
    // At least a value and an empty list's own container for each element held.
    const std::size_t held = accepted * emptyLists.size() * (sizeof(json) + sizeof(json::array_t));
    EXPECT_LE(held, PreferenceStore::maxBytesPerUser);
    EXPECT_GT(accepted, 0u) << "a value of about a megabyte in memory fits";
    EXPECT_LE(store.bytesStored(501), PreferenceStore::maxBytesPerUser);
    // The store's own figure lies between two limits: at least this low estimate, which leaves out
    // keys and allocation overhead, and at most the budget.
    EXPECT_GE(store.bytesStored(501), held);
}

// Writing a value out (a read's answer) walks it by recursion: deep nesting is refused.
TEST(PreferenceStoreTest, ValuesNestOnlyAsDeepAsTheBound) {
    PreferenceStore store;
    // One change of `key` to a number in `depth` levels (built and moved, never copied, as a
    // copy recurses too).
    const auto nested = [](const char* key, std::size_t depth) {
        // The number itself counts as a level. Depth 1 gives 1, and depth 3 gives [[1]]: one array
        // here, one from the loop, then the number. The inner pointer stays valid because no array
        // gets a second element.
        json value = depth > 1 ? json::array() : json(1);
        json* inner = &value;
        for (std::size_t level = 2; level < depth; ++level) inner = &inner->emplace_back(json::array());
        if (depth > 1) inner->push_back(1);
        json changes = json::object();
        changes[key] = std::move(value);
        return changes;
    };
    store.write(501, "com.example", nested("deepest", PreferenceStore::maxDepth));
    EXPECT_THROW(store.write(501, "com.example", nested("deeper", PreferenceStore::maxDepth + 1)),
                 MachineError);
    // Thirty thousand levels must end in the same error as one level too many, not in an exhausted
    // stack.
    EXPECT_THROW(store.write(501, "com.example", nested("far", 30000)), MachineError);
    // Only the accepted key is there; neither refused write left its own.
    EXPECT_EQ(store.read(501, "com.example"), nested("deepest", PreferenceStore::maxDepth));
}

class SystemOperationsTest : public ::testing::Test {
protected:
    // Members are built in this order: the machine takes the clock, and the service takes the
    // machine.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Machine machine{clock, "native"};
    ControlService control{machine};

    json ask(const json& request, const MachinePeer& peer) { return control.handle(request, peer); }
};

TEST_F(SystemOperationsTest, PowerSettingsAndTheConsoleUserChangeOnlyForRoot) {
    const json lowPower = {{"op", "power.set"}, {"setting", "lowpowermode"}, {"value", true}};
    const json console = {{"op", "console.set"}, {"uid", 501}, {"gid", 20}};
    const json refused = {{"ok", false}, {"error", "only root may do this"}};
    EXPECT_EQ(ask(lowPower, user), refused);
    EXPECT_EQ(ask(console, user), refused);
    // Reading does not need root. The defaults found here also show that the refused requests
    // changed nothing.
    EXPECT_EQ(
        ask({{"op", "power.settings"}}, user),
        json({{"ok", true}, {"sleepDisabled", false}, {"lowPowerMode", false}, {"pmsetFault", "none"}}));
    EXPECT_EQ(ask({{"op", "console.get"}}, user), json({{"ok", true}, {"uid", 0}, {"gid", 0}}));

    EXPECT_EQ(ask(lowPower, root), json({{"ok", true}}));
    EXPECT_EQ(ask({{"op", "power.set"}, {"setting", "disablesleep"}, {"value", true}}, root),
              json({{"ok", true}}));
    EXPECT_EQ(ask(console, root), json({{"ok", true}}));
    EXPECT_EQ(ask({{"op", "pmset.fault"}, {"mode", "garbage"}}, user), refused);
    EXPECT_EQ(ask({{"op", "pmset.fault"}, {"mode", "garbage"}}, root), json({{"ok", true}}));
    EXPECT_EQ(
        ask({{"op", "power.settings"}}, user),
        json({{"ok", true}, {"sleepDisabled", true}, {"lowPowerMode", true}, {"pmsetFault", "garbage"}}));
    EXPECT_EQ(ask({{"op", "console.get"}}, user), json({{"ok", true}, {"uid", 501}, {"gid", 20}}));
    const MachineStatus status = machine.status();
    EXPECT_TRUE(status.lowPowerMode);
    EXPECT_NE(status.describe().find("Console      uid 501, gid 20\n"), std::string::npos)
        << status.describe();

    EXPECT_EQ(ask({{"op", "power.set"}, {"setting", "hibernate"}, {"value", true}}, root),
              json({{"ok", false}, {"error", "unknown power setting \"hibernate\""}}));
    EXPECT_EQ(ask({{"op", "pmset.fault"}, {"mode", "flaky"}}, root),
              json({{"ok", false}, {"error", "unknown pmset fault \"flaky\" (none, fail, garbage)"}}));
    EXPECT_EQ(ask({{"op", "console.set"}, {"uid", -1}, {"gid", 0}}, root)["ok"], false);
}

TEST_F(SystemOperationsTest, PreferencesBelongToTheUserWhoWritesThem) {
    EXPECT_EQ(ask({{"op", "prefs.write"}, {"domain", "com.example"}, {"values", {{"a", 1}}}}, user),
              json({{"ok", true}}));
    EXPECT_EQ(machine.system().readPreferences(501, "com.example"), json({{"a", 1}}));
    EXPECT_EQ(machine.system().readPreferences(0, "com.example"), json::object());
    EXPECT_EQ(ask({{"op", "prefs.read"}, {"domain", "com.example"}}, user),
              json({{"ok", true}, {"values", {{"a", 1}}}}));
    // Naming another user's id is refused for an ordinary user but allowed for root, who reads
    // 501's preferences in the next request.
    EXPECT_EQ(ask({{"op", "prefs.read"}, {"domain", "com.example"}, {"uid", 0}}, user)["ok"], false);
    EXPECT_EQ(ask({{"op", "prefs.read"}, {"domain", "com.example"}, {"uid", 501}}, root),
              json({{"ok", true}, {"values", {{"a", 1}}}}));
    EXPECT_EQ(ask({{"op", "prefs.write"}, {"domain", "com.example"}}, user),
              json({{"ok", false}, {"error", "missing or invalid \"values\""}}));
}

// Writes of 60 KB by one user grew the laptop by half a gigabyte before: each user's
// preferences now have a budget of bytes, and a writer over it is refused.
TEST_F(SystemOperationsTest, AWriterOverTheirBudgetIsRefused) {
    const MachinePeer nobody{65534, 300, 3};
    const std::string value(60 * 1024, 'v');
    std::size_t accepted = 0;
    json refused;
    for (int index = 0; index < 8192; ++index) {
        // Every key is new, so nothing is overwritten, and the domains vary so that the user's
        // total, not the key count of a single domain, is what runs out.
        const json reply = ask({{"op", "prefs.write"},
                                {"domain", "com.flood." + std::to_string(index % 200)},
                                {"values", {{"k" + std::to_string(index), value}}}},
                               nobody);
        if (!reply.value("ok", false)) {
            refused = reply;
            break;
        }
        ++accepted;
    }
    EXPECT_EQ(refused.value("error", std::string()).rfind("preferences over the 4 MiB a user may store", 0),
              0u)
        << refused.dump();
    EXPECT_LE(machine.system().preferenceBytes(65534), PreferenceStore::maxBytesPerUser);
    // Each value is 61,440 bytes, so 68 fit at most, and passing nine tenths of the budget means
    // at least 62 were taken.
    EXPECT_GT(accepted * value.size(), PreferenceStore::maxBytesPerUser * 9 / 10)
        << "the budget is the one said";
    // Their own removals make room again; other users are not touched by their budget.
    EXPECT_EQ(
        ask({{"op", "prefs.write"}, {"domain", "com.flood.0"}, {"values", {{"k0", nullptr}}}}, nobody)["ok"],
        true);
    EXPECT_EQ(
        ask({{"op", "prefs.write"}, {"domain", "com.flood.0"}, {"values", {{"small", 1}}}}, nobody)["ok"],
        true);
    EXPECT_EQ(
        ask({{"op", "prefs.write"}, {"domain", "com.example"}, {"values", {{"big", value}}}}, user)["ok"],
        true);
}

TEST_F(SystemOperationsTest, TheAgentAppliesRootsDomainWhenNotified) {
    const json post = {{"op", "notify.post"}, {"name", NativeChargeLimit::changedNotification}};
    // In the pair, -1 stands for a status that holds no limit.
    const auto nativeState = [this] {
        const MachineStatus status = machine.status();
        return std::make_pair(status.nativeLimitEnabled, status.nativeLimit.value_or(-1));
    };

    // Another user's own domain is not where the agent looks.
    ask({{"op", "prefs.write"},
         {"domain", domain},
         {"values", {{"mclLimitValue", 50}, {"MCLFeatureState", 1}}}},
        user);
    EXPECT_EQ(ask(post, user), json({{"ok", true}}));
    clock->advance(10);
    EXPECT_EQ(nativeState(), std::make_pair(false, -1));

    ask({{"op", "prefs.write"},
         {"domain", domain},
         {"values", {{"mclLimitValue", 70}, {"MCLFeatureState", 1}}}},
        root);
    EXPECT_EQ(nativeState(), std::make_pair(false, -1));  // written, but nobody told the agent
    ask(post, user);                                      // anyone may tell it
    // The agent acts after a delay, and the clock is moved by exactly that much, so the change
    // must be in force once the delay has just run out.
    clock->advance(NativeChargeLimit::applyDelaySeconds);
    EXPECT_EQ(nativeState(), std::make_pair(true, 70));

    ask({{"op", "prefs.write"},
         {"domain", domain},
         {"values", {{"mclLimitValue", nullptr}, {"MCLFeatureState", 0}}}},
        root);
    ask(post, root);
    clock->advance(NativeChargeLimit::applyDelaySeconds);
    // Switching off keeps the last limit: with the preference removed, the status still holds 70,
    // only no longer enabled.
    EXPECT_EQ(nativeState(), std::make_pair(false, 70));

    ask({{"op", "notify.post"}, {"name", "com.example.unrelated"}}, user);
    const auto posted = machine.system().postedNotifications();
    // The posts are kept in order: user, user, root, and then the unrelated one, which is recorded
    // like the rest.
    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(posted[0], (PostedNotification{std::string(NativeChargeLimit::changedNotification), 501}));
    EXPECT_EQ(posted[2].poster, 0u);
    EXPECT_EQ(posted[3].name, "com.example.unrelated");
    EXPECT_EQ(ask({{"op", "notify.post"}, {"name", ""}}, user),
              json({{"ok", false}, {"error", "invalid notification name"}}));
}

}  // namespace
}  // namespace halvex
