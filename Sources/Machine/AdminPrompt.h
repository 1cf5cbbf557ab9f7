#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

namespace halvex {

/// The laptop's administrator password dialog. Nobody types here: root sets how the
/// next dialog is answered, and each answer is used by one dialog only, so the dialog
/// never stays open. With no answer set a dialog is cancelled.
class AdminPrompt {
public:
    enum class Answer { accept, cancel, fail };

    /// What the dialog's caller sees: an exit status and error output, as the platform's
    /// script runner reports them.
    struct Outcome {
        int status = 0;
        std::string errorOutput;
    };

    static constexpr const char* cancelledText = "execution error: User canceled. (-128)";
    /// What a user who is not at the console sees: the dialog would appear on a screen
    /// that is not theirs, so none is shown.
    static constexpr const char* notAtConsoleText = "execution error: No user interaction allowed. (-1713)";

    /// Sets the answer of the next dialog; `failText` is the error output of `fail`.
    void answerNext(Answer answer, std::string failText = {});
    /// Shows one dialog with `prompt` for the shell script at `scriptPath` to the user at
    /// the console and, when it is accepted, runs the script as this process's user (root)
    /// with /bin/sh. A request from anyone but root and `consoleUid` is refused at once,
    /// leaving the answer set for the console user's next dialog.
    Outcome run(uid_t requester, uid_t consoleUid, const std::string& scriptPath, const std::string& prompt);
    /// The prompts shown so far.
    std::vector<std::string> prompts() const;

private:
    mutable std::mutex mutex_;
    Answer next_ = Answer::cancel;
    std::string failText_;
    std::vector<std::string> prompts_;
};

}  // namespace halvex
