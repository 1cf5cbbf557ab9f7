#include "Support/Rerun.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

#include "Support/CapturedOutput.h"
#include "Support/SpawnedProcess.h"

namespace halvex::test {
namespace {

/// Set in the copy's environment.
constexpr const char* copyMark = "HALVEX_TEST_RERUN";

}  // namespace

bool Rerun::inCopy() {
    const char* mark = std::getenv(copyMark);
    return mark != nullptr && *mark != '\0';
}

std::string Rerun::run() const {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr) return "no test runs to be run again";
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    std::string how = name + " run again";
    if (user) how += " as user " + std::to_string(*user);
    const char* joint = " with ";
    for (const auto& [file, over] : boundFiles) how += std::exchange(joint, ", ") + file + " at " + over;
    try {
        CapturedOutput output;
        SpawnedProcess::Options options;
        // The copy writes no report file of its own over this program's, and its summary plainly.
        options.environment = {std::string(copyMark) + "=1", "GTEST_OUTPUT=", "GTEST_COLOR=no"};
        options.output = output.fd();
        options.errors = output.fd();
        options.user = user;
        options.boundFiles = boundFiles;
        // Through /proc the program is found however deep it lies in folders the user may not search.
        SpawnedProcess copy("/proc/self/exe", {"/proc/self/exe", "--gtest_filter=" + name}, options);
        const auto status = copy.reap(limit);
        if (!status) return output.saying(how + " had not ended after " + std::to_string(int(limit)) + " s");
        if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
            return output.saying(how + " failed (wait status " + std::to_string(*status) + ")");
        // A filter that matched nothing, or a skip, passes too: the test must have passed.
        if (output.tail().find("[  PASSED  ] 1 test.") == std::string::npos)
            return output.saying(how + " did not pass");
        return {};
    } catch (const std::runtime_error& error) {
        return how + " could not start: " + error.what();
    }
}

}  // namespace halvex::test
