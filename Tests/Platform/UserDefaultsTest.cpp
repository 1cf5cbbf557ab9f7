/*
 * Tests a settings store that keeps each domain in one JSON file of entries tagged with their
 * type. Many tests plant a file, open a store on its folder, and compare the typed reads and the
 * raw file before and after a save. What cannot be read counts as absent, and the first save puts
 * the unreadable original aside. Instances share state through the file alone: reads see what
 * others wrote, and a save builds on the file's present content. A write that fails throws and
 * changes nothing.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/AtomicFile.h"
#include "Platform/UserDefaults.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

using nlohmann::json;
using test::ScopedEnvironment;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // Copies the bytes unparsed and unconverted, so damaged content can be compared exactly. A
    // missing file gives the same empty text as an empty one.
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    // The order of a directory listing is unspecified, so callers compare the whole result only
    // where they expect a single name, and otherwise search it by prefix.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    return names;
}

/// Which typed reads of `key` find a value, as a string of letters: b i d s t x j.
std::string readableAs(const UserDefaults& defaults, const std::string& key) {
    std::string found;
    if (defaults.boolValue(key)) found += 'b';
    if (defaults.integerValue(key)) found += 'i';
    if (defaults.doubleValue(key)) found += 'd';
    if (defaults.stringValue(key)) found += 's';
    if (defaults.dateValue(key)) found += 't';
    if (defaults.dataValue(key)) found += 'x';
    if (defaults.jsonValue(key)) found += 'j';
    return found;
}

class UserDefaultsTest : public ::testing::Test {
protected:
    test::TempDirectory temp;
    // Only the path is formed here. Tests that plant a file create the folder first; in the others
    // the store's first write has to create it, with its parent. "temp" must stay declared above,
    // as this initializer uses it.
    std::string folder = temp.path() + "/config/halvex";
};

TEST_F(UserDefaultsTest, TypedValuesSurviveANewInstanceAndReadOnlyAsTheirOwnType) {
    // Includes a zero byte and bytes that are not valid UTF-8, which a JSON text could not hold as
    // they are.
    const std::vector<std::uint8_t> bytes = {0, 1, 254, 255, '{', '}'};
    {
        UserDefaults defaults(folder);
        defaults.setBool("HXHasSeenTour", true);
        // This is -(2^53 + 1), which a double cannot hold: a detour through floating point would
        // give -9007199254740992.
        defaults.setInteger("count", -9007199254740993);
        // 0.1 has no exact binary form, so it compares equal later only if the file keeps enough
        // digits to restore the same double.
        defaults.setDouble("ratio", 0.1);
        defaults.setString("com.halvex.energyGrouping", "processes – ünïcode");
        defaults.setDate("lastCalibrationDate", Date{786000000.25});
        defaults.setData("com.halvex.settings.v1", bytes);
        defaults.setJSON("com.halvex.throttledPIDs", json::array({12, 345}));
    }
    // The writing instance is gone, so these values can come only from the file.
    UserDefaults defaults(folder);
    EXPECT_EQ(defaults.boolValue("HXHasSeenTour"), true);
    EXPECT_EQ(defaults.integerValue("count"), -9007199254740993);
    EXPECT_EQ(defaults.doubleValue("ratio"), 0.1);
    EXPECT_EQ(defaults.stringValue("com.halvex.energyGrouping"), "processes – ünïcode");
    EXPECT_EQ(defaults.dateValue("lastCalibrationDate"), Date{786000000.25});
    EXPECT_EQ(defaults.dataValue("com.halvex.settings.v1"), bytes);
    EXPECT_EQ(defaults.jsonValue("com.halvex.throttledPIDs"), json::array({12, 345}));

    const std::vector<std::pair<std::string, std::string>> onlyOwnType = {
        {"HXHasSeenTour", "b"},
        {"count", "i"},
        {"ratio", "d"},
        {"com.halvex.energyGrouping", "s"},
        {"lastCalibrationDate", "t"},
        {"com.halvex.settings.v1", "x"},
        {"com.halvex.throttledPIDs", "j"},
        {"missing", ""},
    };
    // Exactly one letter per key shows that reads do not convert: the integer is not readable as a
    // double, nor the date as the number it is stored as.
    for (const auto& [key, expected] : onlyOwnType) EXPECT_EQ(readableAs(defaults, key), expected) << key;
    EXPECT_FALSE(defaults.contains("missing"));

    defaults.remove("count");
    // Removing a key that does not exist is allowed and does not throw.
    defaults.remove("never there");
    // A new instance is asked, to show that the removal reached the file and not just the memory
    // of the old one.
    EXPECT_FALSE(UserDefaults(folder).contains("count"));
}

TEST_F(UserDefaultsTest, TheFileIsOneJSONObjectOfTypedEntries) {
    UserDefaults defaults(folder, "com.example.domain");
    defaults.setBool("flag", false);
    defaults.setDate("when", Date{12.5});
    EXPECT_EQ(defaults.path(), folder + "/com.example.domain.json");
    // Parsed before the comparison, so spacing and the order of keys in the file do not matter.
    const json file = json::parse(readFile(defaults.path()));
    EXPECT_EQ(file, json::parse(R"({"flag": {"type": "bool", "value": false},
                                    "when": {"type": "date", "value": 12.5}})"));
}

TEST_F(UserDefaultsTest, EntriesThatDoNotFitTheirTypeReadAsAbsentAndAreKept) {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/com.halvex.app.json";
    // Each entry but the last breaks one rule: no object, no type tag, or a value that does not
    // suit its tag. 18446744073709551615 is 2^64 - 1, above the largest signed 64-bit integer,
    // 9223372036854775807.
    AtomicFile::write(path, R"({
        "plain": 5,
        "untagged": {"value": true},
        "boolText": {"type": "bool", "value": "true"},
        "intFloat": {"type": "integer", "value": 1.5},
        "intTooBig": {"type": "integer", "value": 18446744073709551615},
        "dateText": {"type": "date", "value": "yesterday"},
        "dataBad": {"type": "data", "value": "not base64!"},
        "doubleWhole": {"type": "double", "value": 3}
    })");
    UserDefaults defaults(folder);
    for (const char* key :
         {"plain", "untagged", "boolText", "intFloat", "intTooBig", "dateText", "dataBad"}) {
        EXPECT_EQ(readableAs(defaults, key), "") << key;
        // The key counts as present though no typed read accepts it, so "contains" does not
        // promise a readable value.
        EXPECT_TRUE(defaults.contains(key)) << key;
    }
    // JSON writes a whole double like an integer, so 3 has to be accepted under the double tag.
    EXPECT_EQ(defaults.doubleValue("doubleWhole"), 3.0);

    defaults.setBool("new", true);
    const json file = json::parse(readFile(path));
    // The save rewrites the whole file, so entries that no typed read accepts have to be carried
    // over for this to hold.
    EXPECT_EQ(file["plain"], 5);
    EXPECT_EQ(file["dateText"]["value"], "yesterday");
}

TEST_F(UserDefaultsTest, CopyingAnEntryKeepsItExactlyAsStored) {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/com.halvex.app.json";
    AtomicFile::write(path, R"({"odd": {"type": "data", "value": "not base64!"}, "plain": 5})");
    UserDefaults defaults(folder);
    // Its data cannot be decoded, so a copy made by a typed read and a typed write would lose this
    // entry.
    defaults.copyEntry("odd", "odd.copy");
    defaults.copyEntry("plain", "plain.copy");
    defaults.copyEntry("missing", "missing.copy");
    const json file = json::parse(readFile(path));
    EXPECT_EQ(file["odd.copy"], file["odd"]);
    EXPECT_EQ(file["plain.copy"], 5);
    // A missing source is passed over without an error and leaves no empty or null entry under the
    // target name.
    EXPECT_FALSE(file.contains("missing.copy"));

    // A copy replaces what the target held.
    defaults.setString("text", "new");
    // The target held a data entry; the type tag is replaced together with the value.
    defaults.copyEntry("text", "odd.copy");
    EXPECT_EQ(defaults.stringValue("odd.copy"), "new");
}

TEST_F(UserDefaultsTest, ADamagedFileReadsEmptyAndIsLeftAloneUntilTheNextWrite) {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/com.halvex.app.json";
    // The cases include an entry cut off in the middle and well-formed JSON whose top level is a
    // list, not an object.
    for (const std::string& damaged :
         {std::string("{\"HXHasSeenTour\": {\"type\": \"bool\", \"val"), std::string("[1, 2, 3]"),
          std::string("\xff\xfe garbage"), std::string()}) {
        AtomicFile::write(path, damaged);
        UserDefaults defaults(folder);
        EXPECT_FALSE(defaults.boolValue("HXHasSeenTour"));
        EXPECT_FALSE(defaults.contains("HXHasSeenTour"));
        // Reading alone neither repairs the file nor moves it; that is left to a save.
        EXPECT_EQ(readFile(path), damaged);
    }
    // The last file written by the loop is still in place, so this save starts from damaged
    // content and ends with its own key alone.
    UserDefaults defaults(folder);
    defaults.setInteger("fresh", 1);
    EXPECT_EQ(json::parse(readFile(path)), json::parse(R"({"fresh": {"type": "integer", "value": 1}})"));
}

// Every key of the domain (settings, saved limits, the tour flag) would be lost with it.
TEST_F(UserDefaultsTest, AnUnreadableFileIsKeptBesideBeforeTheFirstSave) {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/com.halvex.app.json";
    const std::string notJSON = "{\"HXHasSeenTour\": {\"type\": \"bool\", \"value\": true}, oops";
    // Well-formed JSON of 16777216 + 11 = 16777227 bytes: its size makes it unreadable, not its
    // syntax.
    const std::string tooLarge = "{\"pad\": \"" + std::string(16 * 1024 * 1024, 'x') + "\"}";
    for (const std::string& unreadable : {notJSON, tooLarge}) {
        // Clears the file kept aside in the previous round, which would otherwise be counted again
        // below.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry);
        AtomicFile::write(path, unreadable);
        UserDefaults defaults(folder);
        EXPECT_FALSE(defaults.contains("HXHasSeenTour"));
        defaults.setInteger("fresh", 1);
        // By now the file is readable, so this second save must not put another one aside.
        defaults.setInteger("second", 2);
        EXPECT_EQ(json::parse(readFile(path)).size(), 2u);
        std::vector<std::string> kept;
        for (const std::string& name : filesIn(folder)) {
            if (name.starts_with("com.halvex.app.json.corrupt-")) kept.push_back(name);
        }
        ASSERT_EQ(kept.size(), 1u) << "kept once, before the first save only";
        const std::string stamp = kept[0].substr(std::string("com.halvex.app.json.corrupt-").size());
        // Checked separately, because the digit search below finds nothing wrong with an empty
        // text either.
        EXPECT_FALSE(stamp.empty());
        EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << kept[0];
        // Compared inside EXPECT_TRUE, so that a failure does not print both texts, one of them
        // over 16 MiB long.
        EXPECT_TRUE(readFile(folder + "/" + kept[0]) == unreadable) << "the file as it was";
    }
}

// One entry that the parser refuses would otherwise make the whole file unreadable and
// every setting fall back for the run.
TEST_F(UserDefaultsTest, AnUnreadableEntryCostsOnlyItself) {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/com.halvex.app.json";
    // Braces, brackets and quotes inside texts are no part of the layout.
    const std::string good =
        R"("kept": {"type": "integer", "value": 5}, "flag": {"type": "bool", "value": true}, )"
        R"("tricky \"}": {"type": "string", "value": "a \"}\" ]{,:"})";
    // Each value is refused for its own reason, yet its end can still be found. For example, 1e999
    // is well-formed but far above the largest double, about 1.8e308.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a number out of range", R"({"type": "double", "value": 1e999})"},
        {"a negative one in a nested list", R"({"type": "json", "value": {"a": [1, -1E+400]}})"},
        {"a text that is not UTF-8", "{\"type\": \"string\", \"value\": \"\xff\xfe\"}"},
        {"a bad escape", R"({"type": "string", "value": "\q"})"},
        {"a word that is no value", R"({"type": "bool", "value": maybe})"},
        {"a list nested 600 deep",
         R"({"type": "json", "value": )" + std::string(600, '[') + std::string(600, ']') + "}"},
    };
    for (const auto& [what, bad] : cases) {
        SCOPED_TRACE(what);
        for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry);
        // The bad entry stands between good ones, so "after" is read only if the reader finds
        // where the bad one ends and goes on from there.
        const std::string text =
            "{" + good + ", \"bad\": " + bad + ", \"after\": {\"type\": \"string\", \"value\": \"x\"}}";
        AtomicFile::write(path, text);
        UserDefaults defaults(folder);
        EXPECT_EQ(defaults.integerValue("kept"), 5);
        EXPECT_EQ(defaults.boolValue("flag"), true);
        EXPECT_EQ(defaults.stringValue("tricky \"}"), "a \"}\" ]{,:");
        EXPECT_EQ(defaults.stringValue("after"), "x");
        EXPECT_FALSE(defaults.contains("bad"));
        // The file as it was is kept before the first save, which keeps the readable entries.
        defaults.setInteger("fresh", 1);
        EXPECT_EQ(defaults.integerValue("kept"), 5);
        const json saved = json::parse(readFile(path));
        // The five are "kept", "flag", the tricky key, "after" and "fresh"; the bad entry is not
        // carried over.
        EXPECT_EQ(saved.size(), 5u) << saved.dump();
        std::vector<std::string> kept;
        for (const std::string& name : filesIn(folder)) {
            if (name.starts_with("com.halvex.app.json.corrupt-")) kept.push_back(name);
        }
        ASSERT_EQ(kept.size(), 1u);
        // The file put aside is the complete text, so the dropped entry can still be recovered
        // from it.
        EXPECT_TRUE(readFile(folder + "/" + kept[0]) == text);
    }
}

// Deep nesting is refused for the entry that holds it; up to the bound an entry reads.
TEST_F(UserDefaultsTest, AnEntryNestedWithinTheBoundIsRead) {
    std::filesystem::create_directories(folder);
    // Lists nested 500 deep are read, while the 600 in the test above are refused, so the bound
    // lies between the two.
    const std::string deep = std::string(500, '[') + std::string(500, ']');
    AtomicFile::write(folder + "/com.halvex.app.json",
                      R"({"deep": {"type": "json", "value": )" + deep + "}}");
    UserDefaults defaults(folder);
    EXPECT_EQ(defaults.jsonValue("deep"), json::parse(deep));
}

// A link at the path is not followed: the settings it leads to are not this file's, and the
// link itself is kept, not replaced, at the first save.
TEST_F(UserDefaultsTest, ALinkAtThePathIsNotFollowedAndIsKeptAside) {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/com.halvex.app.json";
    const std::string target = temp.path() + "/elsewhere.json";
    const std::string text = R"({"flag": {"type": "bool", "value": true}})";
    AtomicFile::write(target, text);
    std::filesystem::create_symlink(target, path);
    UserDefaults defaults(folder);
    // The target holds a valid "flag", so following the link would make this true.
    EXPECT_FALSE(defaults.contains("flag"));
    defaults.setInteger("fresh", 1);
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(json::parse(readFile(path)), json::parse(R"({"fresh": {"type": "integer", "value": 1}})"));
    // A save written through the link would have changed the target.
    EXPECT_EQ(readFile(target), text);
    std::vector<std::string> kept;
    for (const std::string& name : filesIn(folder)) {
        if (name.starts_with("com.halvex.app.json.corrupt-")) kept.push_back(name);
    }
    ASSERT_EQ(kept.size(), 1u);
    // The link was moved aside as a link; a copy of what it points to would be a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/" + kept[0]));
}

// Opening a FIFO for reading waits for a writer: the main thread would hang.
TEST_F(UserDefaultsTest, AFifoAtThePathReadsAsEmptyWithoutWaiting) {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/com.halvex.app.json";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Read on another thread, so that a read which blocks can be noticed here and reported as a
    // failure.
    auto read = std::async(std::launch::async, [&] { return UserDefaults(folder).contains("anything"); });
    if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // The future's destructor waits for its task, so a blocked reader must be released before
        // FAIL returns. With O_NONBLOCK this open fails if no reader is there, instead of waiting
        // itself.
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);  // lets the reader go
        ::close(writer);
        FAIL() << "the read waited on the FIFO";
    }
    EXPECT_FALSE(read.get());
    UserDefaults defaults(folder);
    defaults.setBool("flag", true);
    // The value can be read back because the save put a regular file in the FIFO's place; a FIFO
    // stores nothing.
    EXPECT_EQ(defaults.boolValue("flag"), true);
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"com.halvex.app.json"})
        << "a FIFO is nothing to keep";
}

TEST_F(UserDefaultsTest, WritesLeaveOnlyTheDomainFileWithPrivateModes) {
    UserDefaults defaults(folder);
    for (int i = 0; i < 20; ++i) defaults.setInteger("n" + std::to_string(i), i);
    // Twenty saves leave one name, so temporary files used on the way are gone after each write.
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"com.halvex.app.json"});
    struct stat info;
    ASSERT_EQ(::stat(defaults.path().c_str(), &info), 0);
    // The mask removes the file type bits. The test creates neither the file nor the folder, so
    // both modes are the store's doing.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(UserDefaultsTest, AFailedWriteThrowsAndChangesNothing) {
    std::filesystem::create_directories(temp.path() + "/config");
    // A regular file in the folder's place stops the write even for root, whom permission bits
    // would not hold back.
    std::ofstream(temp.path() + "/config/halvex") << "a file where the folder should be";
    UserDefaults blocked(folder);
    EXPECT_THROW(blocked.setBool("flag", true), UserDefaultsError);
    // The refused value must not linger in memory, where it would look saved until the program
    // ends.
    EXPECT_FALSE(blocked.boolValue("flag"));

    UserDefaults defaults(temp.path() + "/ok");
    defaults.setString("kept", "before");
    const std::string before = readFile(defaults.path());
    // JSON has no form for NaN or infinity, so both are refused before the file is touched.
    EXPECT_THROW(defaults.setDouble("nan", std::nan("")), UserDefaultsError);
    EXPECT_THROW(defaults.setDate("inf", Date{std::numeric_limits<double>::infinity()}), UserDefaultsError);
    // The byte C3 opens a two-byte UTF-8 sequence, which "(" cannot continue. The key already has
    // a value, so this also shows that a refused change keeps the old one.
    EXPECT_THROW(defaults.setString("kept", "\xC3("), UserDefaultsError);
    // Keys have to be UTF-8 as well, and the byte FF never occurs in it.
    EXPECT_THROW(defaults.setBool("\xFF", true), UserDefaultsError);
    EXPECT_EQ(readFile(defaults.path()), before);
    EXPECT_EQ(defaults.stringValue("kept"), "before");
    EXPECT_EQ(filesIn(temp.path() + "/ok"), std::vector<std::string>{"com.halvex.app.json"});
}

TEST_F(UserDefaultsTest, DomainsMustBePlainFileNames) {
    for (const char* domain : {"", ".", "..", "../escape", "a/b"}) {
        // The domain becomes part of the file's path, so a separator or a parent step could lead
        // out of the folder. The constructor refuses it, before any read or write.
        EXPECT_THROW(UserDefaults(folder, domain), UserDefaultsError) << domain;
    }
}

TEST_F(UserDefaultsTest, ChangesByAnotherWriterAreSeen) {
    UserDefaults first(folder);
    UserDefaults second(folder);
    first.setString("k", "one");
    // This instance was made before the file existed, so it has to look at the disk again.
    EXPECT_EQ(second.stringValue("k"), "one");
    // Another program replaces the file.
    AtomicFile::write(first.path(), R"({"k": {"type": "string", "value": "from elsewhere, longer"}})");
    EXPECT_EQ(first.stringValue("k"), "from elsewhere, longer");
    // The save must start from the file as it is now. Starting from the "one" this instance read
    // earlier would undo the other program's change.
    second.setBool("b", true);
    EXPECT_EQ(first.stringValue("k"), "from elsewhere, longer");
    EXPECT_EQ(first.boolValue("b"), true);
}

TEST_F(UserDefaultsTest, ConcurrentWritersLoseNoKey) {
    UserDefaults defaults(folder);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&, t] {
            // Threads 1 and 3 use instances of their own while 0 and 2 share one, so writers are
            // tested both within an instance and between instances. Each save rewrites the whole
            // file, and two overlapping ones could drop a key unless they take turns.
            UserDefaults own(folder);
            for (int i = 0; i < 10; ++i)
                (t % 2 ? own : defaults).setInteger(std::to_string(t) + "." + std::to_string(i), i);
        });
    }
    for (auto& writer : writers) writer.join();
    // A new instance checks all 4 x 10 = 40 keys from the file, not from what a writer remembers.
    UserDefaults reader(folder);
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(reader.integerValue(std::to_string(t) + "." + std::to_string(i)), i);
    }
}

TEST_F(UserDefaultsTest, TheStandardDomainFollowsTheBaseDirectoryRules) {
    const std::string home = temp.path() + "/home";
    ScopedEnvironment homeVariable("HOME", home.c_str());
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", (temp.path() + "/xdg").c_str());
        EXPECT_EQ(UserDefaults::defaultFolder(), temp.path() + "/xdg/halvex");
        UserDefaults::standard().setBool("HXSuppressMoveToApplications", true);
        // Repeated calls under the same environment return one shared object, so references to it
        // stay interchangeable.
        EXPECT_EQ(&UserDefaults::standard(), &UserDefaults::standard());
        EXPECT_TRUE(std::filesystem::exists(temp.path() + "/xdg/halvex/com.halvex.app.json"));
    }
    {
        // The base directory rules accept absolute paths only, so a relative one is ignored as if
        // the variable were unset.
        ScopedEnvironment relative("XDG_CONFIG_HOME", "relative/path");
        EXPECT_EQ(UserDefaults::defaultFolder(), home + "/.config/halvex");
    }
    {
        ScopedEnvironment unset("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(UserDefaults::defaultFolder(), home + "/.config/halvex");
        // The flag was saved under the xdg folder. Its absence here shows that the standard store
        // follows the environment at each call and does not stay with the folder it used first.
        EXPECT_FALSE(UserDefaults::standard().boolValue("HXSuppressMoveToApplications"));
    }
}

}  // namespace
}  // namespace halvex
