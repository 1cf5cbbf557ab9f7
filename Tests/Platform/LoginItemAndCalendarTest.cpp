/*
 * Covers two separate things: a login item kept as a desktop entry file, and the turning of dates
 * into calendar fields and text. The login item tests register into a temporary folder and read
 * the status, path and file text back. The calendar tests pass Unix seconds through a calendar and
 * format the fields it returns.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "Platform/Calendar.h"
#include "Platform/LoginItems/AutostartLoginItem.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

std::string contents(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(AutostartLoginItem, RegistersAndUnregistersAnEntry) {
    test::TempDirectory folder;
    AutostartLoginItem item("/opt/Halvex/Halvex", folder.file("autostart"));
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    // The autostart folder does not exist yet, so registering has to create it as well as the
    // entry.
    item.registerItem();
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    EXPECT_EQ(item.path(), folder.file("autostart/com.halvex.app.desktop"));
    EXPECT_NE(contents(item.path()).find("Exec=\"/opt/Halvex/Halvex\"\n"), std::string::npos);
    item.unregisterItem();
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    item.unregisterItem();  // already gone: fine
}

TEST(AutostartLoginItem, QuotesTheProgramAsDesktopEntriesRequire) {
    const std::string text = AutostartLoginItem::entryText("/a b/$x\"100%\\");
    EXPECT_NE(text.find("Exec=\"/a b/\\\\$x\\\\\"100%%\\\\\\\\\"\n"), std::string::npos) << text;
}

TEST(AutostartLoginItem, AnUnwritableFolderIsAClearError) {
    test::TempDirectory folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0500), 0);
    AutostartLoginItem item("/opt/Halvex/Halvex", folder.file("autostart"));
    // Root ignores permission bits, so the 0500 folder would not stop it and no error could be
    // expected.
    if (::geteuid() != 0) {
        try {
            item.registerItem();
            ADD_FAILURE() << "no error";
        } catch (const LoginItemError& error) {
            EXPECT_NE(std::string(error.what()).find("autostart"), std::string::npos) << error.what();
        }
    }
    ::chmod(folder.path().c_str(), 0700);
}

TEST(AutostartLoginItem, APathWithALineBreakIsRefused) {
    test::TempDirectory folder;
    AutostartLoginItem item("/opt/x\nrm", folder.file("autostart"));
    // A line break would end the Exec line early and let the rest of the path stand as a line of
    // its own.
    EXPECT_THROW(item.registerItem(), LoginItemError);
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
}

TEST(Calendar, FieldsAndReportTextTable) {
    struct Case {
        double unix;
        int offset;
        CalendarComponents fields;
        const char* text;
    };
    // The last field is the weekday with Sunday as 1, so Wednesday 11 March gives 4 and Saturday 7
    // March gives 7. An offset of 14 hours moves 8:59:50 to 22:59:50, and hour 0 is written as 12
    // AM.
    const std::vector<Case> cases = {
        {1773219590.0, 0, {2026, 3, 11, 8, 59, 50, 4}, "Mar 11, 2026 at 8:59:50 AM"},
        {1773219590.0, 3600 * 14, {2026, 3, 11, 22, 59, 50, 4}, "Mar 11, 2026 at 10:59:50 PM"},
        {1772867100.0, 0, {2026, 3, 7, 7, 5, 0, 7}, "Mar 7, 2026 at 7:05:00 AM"},
        {1772841600.0, 0, {2026, 3, 7, 0, 0, 0, 7}, "Mar 7, 2026 at 12:00:00 AM"},
    };
    for (const auto& c : cases) {
        const auto fields = FixedOffsetCalendar(c.offset).components(Date::fromUnix(c.unix));
        ASSERT_TRUE(fields.has_value()) << c.text;
        EXPECT_EQ(*fields, c.fields) << c.text;
        EXPECT_EQ(abbreviatedDateTimeText(*fields), c.text);
    }
}

TEST(Calendar, DatesItCannotPlaceHaveNoFields) {
    EXPECT_FALSE(FixedOffsetCalendar().components(Date{std::nan("")}).has_value());
    EXPECT_FALSE(FixedOffsetCalendar().components(Date{INFINITY}).has_value());
    // Finite, unlike the two above, but far beyond what a calendar year can hold.
    EXPECT_FALSE(LocalCalendar().components(Date{1e300}).has_value());
}

}  // namespace
}  // namespace halvex
