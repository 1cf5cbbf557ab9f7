#pragma once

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

    /// Sets the answer of the next dialog; `failText` is the error output of `fail`.
    void answerNext(Answer answer, std::string failText = {});
    /// Shows one dialog with `prompt` for the shell script at `scriptPath` and, when it is
    /// accepted, runs the script as this process's user (root) with /bin/sh.
    Outcome run(const std::string& scriptPath, const std::string& prompt);
    /// The prompts shown so far.
    std::vector<std::string> prompts() const;

private:
    mutable std::mutex mutex_;
    Answer next_ = Answer::cancel;
    std::string failText_;
    std::vector<std::string> prompts_;
};

}  // namespace halvex
