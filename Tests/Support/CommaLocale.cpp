#include "Support/CommaLocale.h"

#include <sys/wait.h>

#include <clocale>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "Support/CapturedOutput.h"
#include "Support/SpawnedProcess.h"
#include "Support/TempDirectory.h"

namespace halvex::test {
namespace {

/// The system's definitions the locale is compiled from.
constexpr const char* definitions = "/usr/share/i18n/locales/de_DE";
/// Compiling takes seconds of processor time; only a fault, never a loaded machine, takes this long.
constexpr double compileLimit = 180;

/// The locale compiled into a temporary folder.
struct Compiled {
    Compiled();

    /// The folder LOCPATH names, which holds the locale's own folder.
    TempDirectory folder;
    std::string failure;
};

Compiled::Compiled() {
    if (!std::filesystem::exists(definitions)) {
        failure = std::string("no locale definitions at ") + definitions +
                  " (scripts/deps.sh installs Debian's locales)";
        return;
    }
    try {
        CapturedOutput output;
        SpawnedProcess::Options options;
        options.output = output.fd();
        options.errors = output.fd();
        SpawnedProcess localedef(
            "localedef",
            {"localedef", "-i", "de_DE", "-f", "UTF-8", "--no-archive", folder.file(CommaLocale::name)},
            options);
        const auto status = localedef.reap(compileLimit);
        if (!status) {
            failure =
                output.saying("localedef did not finish within " + std::to_string(int(compileLimit)) + " s");
        } else if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
            failure = output.saying("localedef failed with wait status " + std::to_string(*status));
        }
    } catch (const std::runtime_error& error) {
        failure = error.what();
    }
}

/// Compiled once a process; the folder lives as long as the process.
const Compiled& compiled() {
    static const Compiled once;
    return once;
}

}  // namespace

CommaLocale::CommaLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
    const Compiled& locale = compiled();
    if (!locale.failure.empty()) {
        failure_ = locale.failure;
        return;
    }
    // glibc reads LOCPATH whenever it loads a locale, so it serves a process already running.
    path_.emplace("LOCPATH", locale.folder.path().c_str());
    if (std::setlocale(LC_ALL, name) == nullptr) {
        failure_ = std::string("setlocale could not load ") + name + " from " + locale.folder.path();
    } else if (std::string(std::localeconv()->decimal_point) != ",") {
        failure_ = std::string(name) + " loaded with the decimal separator \"" +
                   std::localeconv()->decimal_point + "\"";
    }
}

CommaLocale::~CommaLocale() {
    // Without LOCPATH first: the previous locale may be one of the system's own.
    path_.reset();
    std::setlocale(LC_ALL, previous_.c_str());
}

}  // namespace halvex::test
