#include "Halvex/Model/ProcessReport.h"

#include <cctype>

#include "Halvex/Processes/NumberText.h"
#include "Platform/DirectionControls.h"
#include "Platform/Utf8.h"

namespace halvex {

namespace {

std::string lowercase(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

/// The UTF-8 sequence starting at `index` as it is cut: a whole character, or one byte
/// where the bytes are no character.
std::size_t sequenceLength(std::string_view text, std::size_t index) {
    const auto lead = static_cast<unsigned char>(text[index]);
    const std::size_t length = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 1;
    if (lead >= 0xf5 || index + length > text.size()) return 1;
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[index + i]) & 0xc0) != 0x80) return 1;
    }
    return length;
}

/// The code point of a whole sequence of two or three bytes.
char32_t codePoint(std::string_view sequence) {
    const auto byte = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(sequence[i]));
    };
    if (sequence.size() == 2) return (byte(0) & 0x1f) << 6 | (byte(1) & 0x3f);
    return (byte(0) & 0x0f) << 12 | (byte(1) & 0x3f) << 6 | (byte(2) & 0x3f);
}

/// Characters that stay as they are in a report.
bool keptAsIs(char32_t c) {
    const bool c1Control = c >= 0x80 && c <= 0x9f;
    const bool lineBreak = c == 0x2028 || c == 0x2029;
    // Direction controls reorder what is around them where the report is pasted.
    return !c1Control && !lineBreak && !isDirectionControl(c);
}

/// One character of outside text as a report shows it: control characters, the Unicode
/// line and paragraph separators and the direction controls as visible escapes.
std::string reportedCharacter(std::string_view sequence) {
    static constexpr char hex[] = "0123456789abcdef";
    if (sequence.size() == 1) {
        const auto c = static_cast<unsigned char>(sequence[0]);
        if (c == '\n') return "\\n";
        if (c == '\r') return "\\r";
        if (c == '\t') return "\\t";
        if (c < 0x20 || c == 0x7f) return std::string("\\x") + hex[c >> 4] + hex[c & 0xf];
        return std::string(sequence);
    }
    if (sequence.size() > 3) return std::string(sequence);
    const char32_t c = codePoint(sequence);
    if (keptAsIs(c)) return std::string(sequence);
    std::string escape = "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) escape += hex[(c >> shift) & 0xf];
    return escape;
}

constexpr std::string_view ellipsis = "\u2026";

/// Outside text on one line of a report, at most `longestOutsideText` bytes (a cut ends in
/// an ellipsis and never splits a character or an escape), so that a name or an argument
/// can never start a line of its own that reads like one of the report's, nor reorder them.
std::string oneLine(std::string_view text) {
    constexpr std::size_t limit = ProcessReport::longestOutsideText;
    std::string line;
    std::size_t fits = 0;  // the part that leaves room for an ellipsis
    for (std::size_t index = 0; index < text.size();) {
        const std::size_t length = sequenceLength(text, index);
        line += reportedCharacter(text.substr(index, length));
        index += length;
        if (line.size() + ellipsis.size() <= limit) fits = line.size();
        if (line.size() > limit) {
            line.resize(fits);
            return line += ellipsis;
        }
    }
    return line;
}

/// A cell of a Markdown table: outside text on one line, and a `|` would end the cell.
std::string tableCell(std::string_view text) {
    std::string cell;
    for (const char c : oneLine(text)) {
        if (c == '|') cell += '\\';
        cell += c;
    }
    return cell;
}

}  // namespace

std::string ProcessReport::table(const std::vector<ProcessUsage>& rows, const BatterySnapshot& snapshot,
                                 ProcessSort sort, const std::string& when, const LimitLookup& limitFor) {
    std::string text = "Process snapshot from Halvex, " + when + "\n";
    text += "Mac: " + std::string(snapshot.isPluggedIn ? "on adapter" : "on battery") + " at " +
            std::to_string(snapshot.percentage) + "%";
    if (snapshot.systemPowerWatts) text += ", system load " + fixedText(*snapshot.systemPowerWatts, 1) + " W";
    text += ", sorted by " + lowercase(rawValue(sort)) + "\n\n";
    text +=
        "| Process | PID | Processes | CPU % | CPU energy (W) | Memory (MB) | Limit | Path |\n"
        "|---|---|---|---|---|---|---|---|\n";
    for (const auto& row : rows) {
        const auto limit = limitFor(row.pid);
        text += "| " + tableCell(row.name) + " | " + std::to_string(row.pid) + " | " +
                std::to_string(row.processCount) + " | " + fixedText(row.cpuPercent, 1) + " | " +
                fixedText(row.watts, 2) + " | " + fixedText(row.memoryMB, 0) + " | " +
                (limit ? limit->spec.title() : "none") + " | " + tableCell(row.path.value_or("unknown")) +
                " |\n";
    }
    return text;
}

std::string ProcessReport::details(const ProcessUsage& row, const ProcessInfoReader::Details& info,
                                   const std::function<std::string(Pid)>& shortName,
                                   const std::function<std::string(Date)>& started,
                                   const LimitLookup& limitFor) {
    std::vector<std::string> lines;
    lines.push_back("Process: " + oneLine(row.name));
    lines.push_back("PID: " + std::to_string(row.pid));
    if (info.ppid)
        lines.push_back("Parent PID: " + std::to_string(*info.ppid) + " (" + oneLine(shortName(*info.ppid)) +
                        ")");
    if (info.user) lines.push_back("User: " + oneLine(*info.user));
    if (row.bundleID) lines.push_back("Bundle ID: " + oneLine(*row.bundleID));
    if (row.path) lines.push_back("Path: " + oneLine(*row.path));
    if (!info.arguments.empty()) {
        std::string command;
        for (const auto& argument : info.arguments) {
            const std::string shown = oneLine(argument);
            if (!command.empty() && command.size() + 1 + shown.size() > longestCommand) {
                command += " " + std::string(ellipsis);
                break;
            }
            command += (command.empty() ? "" : " ") + shown;
        }
        lines.push_back("Command: " + command);
    }
    if (info.started) lines.push_back("Started: " + started(*info.started));
    if (info.threads) lines.push_back("Threads: " + std::to_string(*info.threads));
    lines.push_back("CPU: " + fixedText(row.cpuPercent, 1) + "%");
    lines.push_back("CPU energy: " + fixedText(row.watts, 2) + " W");
    lines.push_back("Memory footprint: " + fixedText(row.memoryMB, 0) + " MB");
    if (row.processCount >= 2) {
        lines.push_back("Figures cover the app and its helpers: " + std::to_string(row.processCount) +
                        " processes");
        for (const auto& part : row.parts) {
            lines.push_back("  " + oneLine(part.name) + " (pid " + std::to_string(part.pid) + "): " +
                            fixedText(part.cpuPercent, 1) + "% CPU, " + fixedText(part.memoryMB, 0) + " MB");
        }
    }
    const auto limit = limitFor(row.pid);
    lines.push_back(limit ? "Limit: " + limit->spec.title() + " (" + limit->statusText() + ")"
                          : "Limit: none");
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\n") + lines[i];
    // Every piece is bounded, but an app's helpers are not counted: the whole is bounded too.
    if (text.size() > longestCopy)
        text = std::string(utf8Prefix(text, longestCopy - ellipsis.size())) + std::string(ellipsis);
    return text;
}

}  // namespace halvex
