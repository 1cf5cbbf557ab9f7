/*
 * Runs a HistoryStore against a real file and checks what it writes, what it refuses to load and
 * what it does when something unusable stands at the path. A store reads its file when it is made,
 * so a test puts the file in place first and calls makeStore afterwards. Readings go in through
 * record under a manual clock, which decides whether a reading becomes a sample and whether record
 * writes by itself. A call to save writes at once, provided there is something new.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "HalvexCore/Logger/HXLog.h"
#include "HistoryStoreFixture.h"

namespace halvex {
namespace {

using nlohmann::json;
using HistoryStoreFileTest = HistoryStoreFixture;

/// A store with changes that its next save writes.
void recordTwice(HistoryStore& store, ManualClock& clock) {
    // Both readings carry the same flags, so the minute between them is what makes the second a
    // sample of its own. The clock is left at the second sample's time, which the names of
    // set-aside files depend on.
    store.record(reading(70));
    clock.advance(60);
    store.record(reading(69));
}

TEST_F(HistoryStoreFileTest, WritesTheArchiveAndReadsItBack) {
    auto store = makeStore();
    recordTwice(*store, *clock);
    auto sparse = reading(68);
    sparse.systemPowerWatts.reset();
    sparse.temperatureCelsius.reset();
    clock->advance(60);
    store->record(sparse);
    store->save();

    const json written = json::parse(readText(path));
    // Two is the number of keys in the outer object, samples and health, not a number of entries.
    EXPECT_EQ(written.size(), 2u);
    EXPECT_EQ(written.at("samples").size(), 3u);
    // A figure the snapshot lacks leaves its key out instead of being written as null.
    EXPECT_FALSE(written.at("samples")[2].contains("systemW"));
    EXPECT_FALSE(written.at("samples")[2].contains("temp"));
    EXPECT_EQ(written.at("health")[0].at("cycles"), 120);

    // The clock has not moved since the save, so no sample ages out and the two stores can be
    // compared whole.
    auto reloaded = makeStore();
    EXPECT_EQ(reloaded->samples(), store->samples());
    EXPECT_EQ(reloaded->health(), store->health());
    EXPECT_EQ(reloaded->samples()[2].systemW, std::nullopt);
}

TEST_F(HistoryStoreFileTest, SavesNothingWithoutChanges) {
    auto store = makeStore();
    store->save();
    EXPECT_FALSE(std::filesystem::exists(path));
    recordTwice(*store, *clock);
    store->save();
    const auto firstWrite = std::filesystem::last_write_time(path);
    // With the file deleted, a second write would bring it back, which shows without relying on
    // the resolution of file times.
    std::filesystem::remove(path);
    store->save();
    EXPECT_FALSE(std::filesystem::exists(path)) << "written again with nothing new";
    (void)firstWrite;
}

TEST_F(HistoryStoreFileTest, NonFiniteFiguresNeverReachTheFile) {
    auto store = makeStore();
    auto odd = reading(50);
    odd.batteryPowerWatts = std::numeric_limits<double>::quiet_NaN();
    odd.systemPowerWatts = std::numeric_limits<double>::infinity();
    odd.temperatureCelsius = -std::numeric_limits<double>::infinity();
    store->record(odd);
    store->save();
    // JSON has no form for NaN or infinity. The battery figure is not optional, so NaN becomes
    // 0.0, while the two optional figures become absent.
    EXPECT_EQ(store->samples()[0],
              (HistorySample{clock->now(), 50, false, false, 0.0, std::nullopt, std::nullopt}));
    // Comparing the whole object also proves that no systemW or temp key was written.
    const json written = json::parse(readText(path));
    EXPECT_EQ(written.at("samples")[0], json::parse(R"({"t":800000000.0,"pct":50,"charging":false,
        "plugged":false,"batteryW":0.0})"));
}

TEST_F(HistoryStoreFileTest, AnIncompleteFileLoadsNothing) {
    // 799999000 is 1000 s before the clock's start, well inside the seven days kept, so age cannot
    // be the reason a text below loads nothing.
    const json sample = {
        {"t", 799999000.0}, {"pct", 80}, {"charging", false}, {"plugged", false}, {"batteryW", -5}};
    const json health = {{"day", 799977600.0}, {"fullChargeCapacity", 4000}, {"designCapacity", 5000}};
    // Both helpers take the object by value, so the base sample and health entry stay whole for
    // the next text.
    const auto without = [](json object, const char* key) {
        object.erase(key);
        return object;
    };
    const auto with = [](json object, const char* key, json value) {
        object[key] = std::move(value);
        return object;
    };
    // Loading is all or nothing: the third text holds a good sample beside one without pct, and
    // neither loads. A number does not pass for a boolean, nor 80.5 for a percentage. Braces round
    // a sample make a one-element array, so the text that leaves them off gives samples as an
    // object. 1e999 is beyond a double's range and fails in the parser.
    const std::string texts[] = {
        json{{"samples", {sample}}}.dump(),
        json{{"health", {health}}}.dump(),
        json{{"samples", {sample, without(sample, "pct")}}, {"health", {health}}}.dump(),
        json{{"samples", {with(sample, "plugged", 0)}}, {"health", {health}}}.dump(),
        json{{"samples", {with(sample, "pct", 80.5)}}, {"health", {health}}}.dump(),
        json{{"samples", {with(sample, "temp", "warm")}}, {"health", {health}}}.dump(),
        json{{"samples", {sample}}, {"health", {without(health, "designCapacity")}}}.dump(),
        json{{"samples", {sample}}, {"health", {with(health, "cycles", 1.5)}}}.dump(),
        json{{"samples", sample}, {"health", json::array()}}.dump(),
        R"({"samples":[{"t":1e999,"pct":80,"charging":false,"plugged":false,"batteryW":-5}],"health":[]})",
        "[]",
        "",
        R"({"samples":[{"t":799999000.0,"pct":80,"char)",
    };
    for (const auto& text : texts) {
        writeFile(text);
        auto store = makeStore();
        EXPECT_TRUE(store->samples().empty()) << text;
        EXPECT_TRUE(store->health().empty()) << text;
    }
    // Null optional figures read as absent.
    writeFile(json{{"samples", {with(with(sample, "systemW", nullptr), "temp", nullptr)}},
                   {"health", {with(health, "cycles", nullptr)}}}
                  .dump());
    auto store = makeStore();
    ASSERT_EQ(store->samples().size(), 1u);
    EXPECT_EQ(store->samples()[0].systemW, std::nullopt);
    ASSERT_EQ(store->health().size(), 1u);
    EXPECT_EQ(store->health()[0].cycles, std::nullopt);
}

TEST_F(HistoryStoreFileTest, KeepsAnUnreadableFileAsideBeforeTheFirstSave) {
    struct Case {
        const char* name;
        std::function<void()> make;
        bool directory;
    };
    // A history of its own elsewhere, which a link at the path would make this one's.
    const std::string elsewhere = folder.file("elsewhere.json");
    // This is a complete history, so a store that followed the link would find nothing wrong with
    // it and set nothing aside, which the count below would show.
    const std::string otherHistory = R"({"samples":[],"health":[]})";
    writeText(elsewhere, otherHistory);
    const auto makeFolder = [&] { std::filesystem::create_directories(folder.file("support")); };
    // The store made as the application makes it when it starts; the test fails when the
    // read waited on what is at the path.
    const auto makeStoreWithoutWaiting = [this] {
        auto made = std::async(std::launch::async, [this] { return makeStore(); });
        // Both get and the future's destructor wait for the thread, so a stuck read has to be
        // released before either, or the test would hang instead of failing.
        if (made.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // A writer's end opened and closed lets a read waiting on a FIFO go.
            ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
            ADD_FAILURE() << "the read waited on " << path;
        }
        return made.get();
    };
    const Case cases[] = {
        {"truncated", [&] { writeFile(R"({"samples":[{"t":1,"pct":)"); }, false},
        {"empty", [&] { writeFile(""); }, false},
        {"missing the health key", [&] { writeFile(R"({"samples":[]})"); }, false},
        {"a directory", [&] { std::filesystem::create_directories(path + "/inside"); }, true},
        // Opening it for reading would wait for a writer, and the application's start with it.
        {"a FIFO",
         [&] {
             makeFolder();
             ::mkfifo(path.c_str(), 0600);
         },
         false},
        {"a link",
         [&] {
             makeFolder();
             std::filesystem::create_symlink(elsewhere, path);
         },
         false},
    };
    for (const auto& c : cases) {
        // remove_all deletes a link and not its target, so elsewhere.json outlives the link case,
        // and each case starts without the files of the one before.
        std::filesystem::remove_all(folder.file("support"));
        c.make();
        auto store = makeStoreWithoutWaiting();
        EXPECT_TRUE(store->samples().empty()) << c.name;
        recordTwice(*store, *clock);
        store->save();

        const auto aside = setAsideFiles();
        ASSERT_EQ(aside.size(), 1u) << c.name;
        // The name carries the time of the save in whole seconds, not that of the load:
        // recordTwice has moved the clock 60 s on since the store was made.
        const long long unixNow = static_cast<long long>(clock->now().unixTime());
        EXPECT_EQ(aside[0], "history.json.corrupt-" + std::to_string(unixNow)) << c.name;
        EXPECT_EQ(std::filesystem::is_directory(folder.file("support/" + aside[0])), c.directory) << c.name;
        EXPECT_EQ(json::parse(readText(path)).at("samples").size(), 2u) << c.name;

        // Later saves replace our own file and set nothing more aside.
        clock->advance(60);
        store->record(reading(60));
        store->save();
        EXPECT_EQ(setAsideFiles().size(), 1u) << c.name;
    }
    EXPECT_EQ(readText(elsewhere), otherHistory) << "what a link led to is not touched";
}

TEST_F(HistoryStoreFileTest, AnEarlierCopyIsNeverReplaced) {
    writeFile("not json");
    auto store = makeStore();
    recordTwice(*store, *clock);
    const std::string copy =
        path + ".corrupt-" + std::to_string(static_cast<long long>(clock->now().unixTime()));
    // This takes the very name the save is about to choose, so the save has to go on to the suffix
    // -1.
    writeText(copy, "older");
    store->save();
    EXPECT_EQ(readText(copy), "older");
    EXPECT_EQ(readText(copy + "-1"), "not json");
    EXPECT_EQ(setAsideFiles().size(), 2u);
}

TEST_F(HistoryStoreFileTest, AFailedSaveIsLoggedAndTriedAgainWithTheNextSample) {
    // The folder cannot be made: a file stands where it would go.
    writeText(folder.file("support"), "in the way");
    auto store = makeStore();
    store->record(reading(70));
    // 301 s is just over five minutes since the store was made, so the next record tries to write
    // without a call to save.
    clock->advance(301);
    store->record(reading(69));
    EXPECT_NE(readText(HXLog::filePath()).find("history save failed: Could not create the folder"),
              std::string::npos)
        << readText(HXLog::filePath());

    std::filesystem::remove(folder.file("support"));
    // Only 60 s pass after the failed try. If a failure counted as the last write, this sample
    // would not reach the file for another five minutes.
    clock->advance(60);
    store->record(reading(68));
    ASSERT_TRUE(std::filesystem::exists(path)) << "the next sample tries again";
    // The samples of 70 and 69 stayed in memory through the failure and go out with the 68.
    EXPECT_EQ(json::parse(readText(path)).at("samples").size(), 3u);
}

}  // namespace
}  // namespace halvex
