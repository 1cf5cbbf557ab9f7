// One walk of a path, two rules: from "/" as the kernel resolves it (the install's folder
// check), and bounded below a folder with missing names read as names (the unpacker's
// link containment).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Platform/PathWalk.h"
#include "Support/TempDirectory.h"

namespace halvex::test {
namespace {

namespace fs = std::filesystem;
using End = PathWalk::End;

// Gives each test a fresh tree: the folder a/b, a plain file, and links that lead up to the top,
// to "/", to themselves and to a name that does not exist.
class PathWalkTest : public ::testing::Test {
protected:
    PathWalkTest() {
        fs::create_directories(top() + "/a/b");
        std::ofstream(top() + "/file") << "x";
        // A relative target counts from the folder holding the link, so from a/b this leads to the
        // top.
        link("../..", "a/b/up");
        link("/", "absolute");
        link("loop", "loop");
        link("missing/file", "dangling");
    }
    void link(const std::string& target, const std::string& at) {
        ASSERT_EQ(::symlink(target.c_str(), (top() + "/" + at).c_str()), 0) << at;
    }
    std::string top() const { return folder.file("top"); }

    TempDirectory folder;
};

TEST_F(PathWalkTest, EachRuleEndsWhereItsCallerNeedsIt) {
    struct Case {
        const char* path;
        End fromRoot;
        const char* fromRootAt;  // relative to the top; "." for the top itself, "" for none
        End beneath;
        const char* beneathAt;
    };
    // Take "later/../a": the kernel's rule stops at later because it does not exist, while the
    // bounded rule reads it as a name, lets ".." cancel it and reaches a. With "dangling" the
    // missing place is the link's target, not the link. With "a/b/up/.." the walk from the root
    // may climb above the top, but the bounded one stops there.
    const Case cases[] = {
        {"a/b", End::reached, "", End::reached, ""},
        {"a/b/up/a", End::reached, "", End::reached, ""},
        // ".." after a link climbs from where the link led.
        {"a/b/up/..", End::reached, "", End::outside, "."},
        {"absolute/tmp", End::reached, "", End::outside, "absolute"},
        {"later/../a", End::missing, "later", End::reached, ""},
        {"dangling", End::missing, "missing", End::reached, ""},
        {"file/x", End::notFolder, "file", End::reached, ""},
        {"loop", End::tooManyLinks, "loop", End::tooManyLinks, "loop"},
    };
    // Expands the short form of the table to a full path; an empty string stays empty, as a walk
    // that reached its end reports no place.
    const auto at = [this](const std::string& relative) {
        if (relative.empty()) return std::string();
        return relative == "." ? top() : top() + "/" + relative;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto rooted = PathWalk::fromRoot(top() + "/" + c.path, nullptr);
        EXPECT_EQ(rooted.end, c.fromRoot);
        EXPECT_EQ(rooted.at, at(c.fromRootAt));
        const auto bounded = PathWalk::beneath(top(), c.path);
        EXPECT_EQ(bounded.end, c.beneath);
        EXPECT_EQ(bounded.at, at(c.beneathAt));
    }
    // Without a leading slash there is no root to start from, and the walk answers missing.
    EXPECT_EQ(PathWalk::fromRoot("relative/path", nullptr).end, End::missing);
}

TEST_F(PathWalkTest, TheKernelsLimitOfFortyLinksHolds) {
    // Each link points to the one before it, so walking l0 follows one link and walking l39
    // follows forty. With the limit at forty, l39 is the last that works and l40 needs one too
    // many.
    link("a", "l0");
    for (int i = 1; i <= PathWalk::maxLinks; ++i) link("l" + std::to_string(i - 1), "l" + std::to_string(i));
    const std::string last = "l" + std::to_string(PathWalk::maxLinks - 1);
    // Adding /b shows that the chain really led to a, where b exists.
    EXPECT_EQ(PathWalk::fromRoot(top() + "/" + last + "/b", nullptr).end, End::reached);
    EXPECT_EQ(PathWalk::beneath(top(), last + "/b").end, End::reached);
    const std::string tooMany = "l" + std::to_string(PathWalk::maxLinks);
    EXPECT_EQ(PathWalk::fromRoot(top() + "/" + tooMany, nullptr).end, End::tooManyLinks);
    EXPECT_EQ(PathWalk::beneath(top(), tooMany).end, End::tooManyLinks);
}

// The judge sees "/" first, then every entry in the order met, a link before it is followed.
TEST_F(PathWalkTest, TheJudgeSeesEveryEntryOnTheWayAndMayStopIt) {
    std::vector<std::pair<std::string, bool>> judged;
    const auto result = PathWalk::fromRoot(top() + "/a/b/up/a", [&](const PathWalk::Entry& entry) {
        // Entries above the top depend on where the temporary folder lies, so they are left out of
        // the comparison.
        if (entry.path.starts_with(top())) judged.emplace_back(entry.path.substr(top().size()), entry.last);
        return true;
    });
    EXPECT_EQ(result.end, End::reached);
    // After up the walk is back at the top, which is not judged a second time; a is, now as the
    // last entry.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"", false}, {"/a", false}, {"/a/b", false}, {"/a/b/up", false}, {"/a", true}};
    EXPECT_EQ(judged, expected);

    // The entry's info describes the link itself, not its target, so the judge can refuse it
    // before it is followed.
    const auto refused = PathWalk::fromRoot(
        top() + "/absolute/tmp", [](const PathWalk::Entry& entry) { return !S_ISLNK(entry.info.st_mode); });
    EXPECT_EQ(refused.end, End::refused);
    EXPECT_EQ(refused.at, top() + "/absolute");
}

}  // namespace
}  // namespace halvex::test
