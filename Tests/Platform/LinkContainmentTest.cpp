// Links judged by where they lead on disk: through other links, past names that do
// not exist yet, and in the finished tree as the kernel resolves them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "Platform/Archive/LinkContainment.h"
#include "Support/TempDirectory.h"

namespace halvex::test {
namespace {

namespace fs = std::filesystem;

class LinkContainmentTest : public ::testing::Test {
protected:
    LinkContainmentTest() { fs::create_directories(folder.file("App/a/b")); }
    void link(const std::string& target, const std::string& at) {
        ASSERT_EQ(::symlink(target.c_str(), folder.file(at).c_str()), 0) << at;
    }
    std::string root() const { return folder.file("App"); }

    TempDirectory folder;
};

TEST_F(LinkContainmentTest, ATargetIsFollowedThroughTheLinksAlreadyThere) {
    link("../..", "App/a/b/up");  // the bundle itself: inside
    const struct {
        const char* from;
        const char* target;
        bool inside;
    } cases[] = {
        {"a", "b", true},
        {"", ".", true},
        {"a/b", "../..", true},
        {"a/b", "../../..", false},
        {"a/b", "/etc", false},
        {"", "a/b/up/a", true},
        // By its words "a/b/up/.." is "a/b", but "up" leads to the bundle, so ".." leaves it.
        {"", "a/b/up/..", false},
        // A name that does not exist yet is read as a name.
        {"", "later/../a", true},
        {"", "later/../..", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LinkContainment::staysInside(root(), c.from, c.target), c.inside)
            << c.from << " -> " << c.target;
    }
}

TEST_F(LinkContainmentTest, TheFinishedTreeIsCheckedAsTheKernelResolvesIt) {
    link("../..", "App/a/b/up");
    link("missing/file", "App/a/dangling");
    EXPECT_EQ(LinkContainment::firstEscape(folder.path()), std::nullopt);

    link("b/up/..", "App/a/out");
    EXPECT_EQ(LinkContainment::firstEscape(folder.path()), folder.file("App/a/out"));
    fs::remove(folder.file("App/a/out"));

    link("loop", "App/loop");
    EXPECT_EQ(LinkContainment::firstEscape(folder.path()), folder.file("App/loop"));
    fs::remove(folder.file("App/loop"));

    link("App", "top");
    EXPECT_EQ(LinkContainment::firstEscape(folder.path()), folder.file("top"));
}

}  // namespace
}  // namespace halvex::test
