/*
 * Checks the reading of desktop entries and the index that finds them by ID or by program. The
 * parsing tests pass text directly; the index tests write files into a home and a system folder
 * and build an index over both. A cgroup scope gives candidate IDs of the kind byId looks up,
 * while byExecutable leads from a program's name back to an entry. Text that the parser refuses
 * gives no entry, and neither does a file that is not regular.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <tuple>

#include "Platform/Process/DesktopEntry.h"
#include "Platform/Process/DesktopEntryIndex.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

TEST(DesktopEntryTest, ReadsTheMainGroupOfAnApplicationEntry) {
    // The action group at the end has a Name and an Exec of its own, which must not replace those
    // of the main group.
    const std::string text =
        "# comment\n"
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Text Editor\n"
        "Name[de]=Texteditor\n"
        "Name[de_CH]=Texteditor (CH)\n"
        "Icon=org.example.Editor\n"
        "Exec=env GTK_THEME=dark \"/opt/My Editor/bin/editor\" %U\n"
        "\n"
        "[Desktop Action new-window]\n"
        "Name=New Window\n"
        "Exec=other --new-window\n";
    struct Case {
        const char* language;
        const char* name;
    };
    // The lookup goes from the specific to the general. de_CH.UTF-8@euro loses its encoding and
    // modifier and matches Name[de_CH]; de_DE has no name of its own and takes Name[de]; C and the
    // empty string take the plain Name.
    for (const Case& c : {Case{"", "Text Editor"}, Case{"de_DE.UTF-8", "Texteditor"},
                          Case{"de_CH.UTF-8@euro", "Texteditor (CH)"}, Case{"C", "Text Editor"}}) {
        const auto entry = DesktopEntry::parse(text, c.language);
        ASSERT_TRUE(entry) << c.language;
        EXPECT_EQ(entry->name, c.name) << c.language;
        EXPECT_EQ(entry->icon, "org.example.Editor");
        // Comes from Exec: env and its assignment are skipped, the quotes hold the path with the
        // space together, and the last part of the path remains.
        EXPECT_EQ(entry->executableName, "editor");
        EXPECT_FALSE(entry->noDisplay);
    }
}

TEST(DesktopEntryTest, TryExecNamesTheProgramAndNoDisplayOrHiddenMarkAnEntryNotShown) {
    // TryExec is preferred to Exec, whose program here is launcher. The escape in Name stands for
    // a space.
    const auto entry = DesktopEntry::parse(
        "[Desktop Entry]\nType=Application\nName=Helper\\sTool\nTryExec=/usr/libexec/helper\nExec=launcher "
        "--x\nNoDisplay=true\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "Helper Tool");
    EXPECT_EQ(entry->executableName, "helper");
    EXPECT_TRUE(entry->noDisplay);
    const auto hidden = DesktopEntry::parse("[Desktop Entry]\nType=Application\nName=H\nHidden=true\n");
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(hidden->noDisplay);
}

TEST(DesktopEntryTest, MalformedOrForeignEntriesAreNotRead) {
    // The filler is as long as the limit, so the lines around it push the text over. It sits in a
    // comment line, which leaves the size as the only reason to refuse it.
    const std::string enormous =
        "[Desktop Entry]\nType=Application\nName=Big\n#" + std::string(DesktopEntry::maxFileSize, 'x') + "\n";
    const std::string cases[] = {
        "",
        "Name=No group\n[Desktop Entry]\nType=Application\n",
        "[Desktop Entry]\nType=Link\nName=A link\nURL=https://example.invalid\n",
        "[Desktop Entry]\nType=Application\n",  // no name
        "[Desktop Entry]\nType=Application\nName=A\nthis line has no equals\n",
        "[Desktop Entry\nType=Application\nName=A\n",                            // unterminated group
        "[Desktop Entry]\nType=Application\nName=A\n[Desktop Entry]\nName=B\n",  // the group twice
        "[Desktop Entry]\nType=Application\nName=\xff\xfe\n",                    // not UTF-8
        enormous,
    };
    for (const std::string& text : cases) {
        // Cuts the message short, as one of the cases is larger than a whole permitted file.
        EXPECT_FALSE(DesktopEntry::parse(text)) << text.substr(0, 80);
    }
}

TEST(DesktopEntryIndexTest, ScopesNameTheirDesktopIds) {
    struct Case {
        const char* cgroup;
        std::vector<std::string> ids;
    };
    // The app- prefix and the trailing number or @ part are removed. What stands before the next
    // plain hyphen may be a launcher's name, so the ID is given with and without it. An escaped
    // hyphen does not split: gnome-firefox\x2desr gives gnome-firefox-esr and firefox-esr, but not
    // esr.
    const Case cases[] = {
        {"/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.gnome.Terminal-3242.scope",
         {"gnome-org.gnome.Terminal", "org.gnome.Terminal"}},
        {"/user.slice/app-gnome-firefox\\x2desr-12.scope", {"gnome-firefox-esr", "firefox-esr"}},
        {"/app.slice/app-org.kde.konsole@0a1b2c.service", {"org.kde.konsole"}},
        {"/app.slice/app-flatpak-org.example.App-99.scope", {"flatpak-org.example.App", "org.example.App"}},
        {"/app.slice/app-editor.service", {"editor"}},
        {"/app.slice/app-..\\x2f..\\x2fetc-1.scope", {}},  // an escaped slash is no id
        {"/user.slice/session-2.scope", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopEntryIndex::idsOfScope(c.cgroup), c.ids) << c.cgroup;
}

class DesktopEntryIndexFolders : public ::testing::Test {
protected:
    // Creates the folders that relative names as well, such as kde4.
    void write(const std::string& folder, const std::string& relative, const std::string& text) {
        const std::filesystem::path path =
            std::filesystem::path(dir.file(folder)) / "applications" / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    static std::string entry(const std::string& name, const std::string& exec) {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n";
    }
    // Each call builds a new index over what has been written so far. The home folder is listed
    // first and so wins when both hold the same ID.
    DesktopEntryIndex index() const { return DesktopEntryIndex({dir.file("home"), dir.file("system")}, ""); }

    test::TempDirectory dir;
};

TEST_F(DesktopEntryIndexFolders, FindsEntriesByIdWithTheUsersFolderFirst) {
    write("home", "org.example.Editor.desktop", entry("My Editor", "editor"));
    write("system", "org.example.Editor.desktop", entry("Editor", "editor"));
    write("system", "kde4/dolphin.desktop", entry("Dolphin", "dolphin"));
    const auto found = index().byId("org.example.Editor");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "My Editor");
    EXPECT_EQ(found->id, "org.example.Editor");
    EXPECT_EQ(found->path, dir.file("home") + "/applications/org.example.Editor.desktop");
    // A subfolder becomes part of the ID, with a hyphen in place of the slash:
    // kde4/dolphin.desktop is kde4-dolphin.
    const auto nested = index().byId("kde4-dolphin");
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->name, "Dolphin");
    // An ID is not followed as a path, so one with slashes and dots in it finds nothing.
    for (const char* id : {"missing", "../system/applications/org.example.Editor", "", "."}) {
        EXPECT_FALSE(index().byId(id)) << id;
    }
}

TEST_F(DesktopEntryIndexFolders, FindsEntriesByTheExecutableTheyStart) {
    // Only the file name of the program counts, so this entry is found as mailer.
    write("system", "org.example.Mail.desktop", entry("Mail", "/usr/bin/mailer --inbox"));
    write("system", "calc.desktop", entry("Calculator", "gnome-calculator"));
    // It has no Name and is refused, so it cannot take mailer from the Mail entry.
    write("system", "broken.desktop", "[Desktop Entry]\nType=Application\nExec=mailer\n");
    // A user's entry with the same id hides the system's, and with it the program it names.
    write("home", "org.example.Hidden.desktop", entry("Mine", "other"));
    write("system", "org.example.Hidden.desktop", entry("Theirs", "hidden-program"));
    // The same index serves the whole test, since the last step checks that it notices a change
    // after its first use.
    const DesktopEntryIndex entries = index();
    ASSERT_TRUE(entries.byExecutable("mailer"));
    EXPECT_EQ(entries.byExecutable("mailer")->name, "Mail");
    ASSERT_TRUE(entries.byExecutable("calc"));  // by its file name first
    EXPECT_EQ(entries.byExecutable("calc")->name, "Calculator");
    EXPECT_FALSE(entries.byExecutable("hidden-program"));
    EXPECT_FALSE(entries.byExecutable("nothing"));

    // An entry added later is found once its folder changed.
    write("home", "late.desktop", entry("Late", "late-program"));
    // The time is set five seconds ahead so that the folder counts as changed even if the write
    // fell within the same clock tick as the earlier lookup.
    std::filesystem::last_write_time(dir.file("home") + "/applications",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
    ASSERT_TRUE(entries.byExecutable("late-program"));
}

// Whatever the type looked like before, only the file opened is judged: a FIFO (which
// would hold the throttler for ever) or a link is not read.
TEST_F(DesktopEntryIndexFolders, OnlyRegularFilesAreReadAndNothingIsWaitedOn) {
    write("system", "real.desktop", entry("Real", "real-program"));
    const std::string applications = dir.file("system") + "/applications";
    ASSERT_EQ(::mkfifo((applications + "/pipe.desktop").c_str(), 0644), 0);
    std::filesystem::create_symlink(applications + "/real.desktop", applications + "/linked.desktop");
    // Runs on another thread because opening a FIFO for reading blocks until a writer comes; the
    // time limit below turns such a hang into a failure.
    auto found = std::async(std::launch::async, [&] {
        const DesktopEntryIndex entries = index();
        return std::make_tuple(bool(entries.byId("pipe")), bool(entries.byId("linked")),
                               bool(entries.byExecutable("real-program")));
    });
    // Opening the write end frees a reader stuck in open. Without that, the future's destructor
    // would wait for the task for ever after FAIL returns. O_NONBLOCK keeps this open from
    // blocking when there is no reader.
    if (found.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ::close(::open((applications + "/pipe.desktop").c_str(), O_WRONLY | O_NONBLOCK));
        FAIL() << "the index waited on the FIFO";
    }
    EXPECT_EQ(found.get(), std::make_tuple(false, false, true));
    // Asks the reader directly too, since the index could have passed over these files before
    // opening them.
    EXPECT_FALSE(DesktopEntry::read(applications + "/pipe.desktop"));
    EXPECT_FALSE(DesktopEntry::read(applications + "/linked.desktop"));
    EXPECT_TRUE(DesktopEntry::read(applications + "/real.desktop"));
}

}  // namespace
}  // namespace halvex
