#include "Halvex/Model/ProcessReport.h"

#include <cctype>

#include "Halvex/Processes/NumberText.h"

namespace halvex {

namespace {

std::string lowercase(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

/// A cell of a Markdown table: a `|` would end the cell and a line break the row.
std::string tableCell(std::string_view text) {
    std::string cell;
    cell.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        if (c == '|') {
            cell += "\\|";
        } else if (c == '\r' || c == '\n') {
            cell += ' ';
            if (c == '\r' && index + 1 < text.size() && text[index + 1] == '\n') ++index;
        } else {
            cell += c;
        }
    }
    return cell;
}

/// Outside text on one line of a report: control characters, and the Unicode line and
/// paragraph separators, become visible escapes, so that a name or an argument can never
/// start a line of its own that reads like one of the report's.
std::string oneLine(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string line;
    line.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        const auto c = static_cast<unsigned char>(text[index]);
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            line += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            line += "\\x";
            line += hex[c >> 4];
            line += hex[c & 0xf];
        } else if (c == 0xc2 && index + 1 < text.size() &&
                   static_cast<unsigned char>(text[index + 1]) == 0x85) {
            line += "\\u0085";  // next line
            ++index;
        } else if (c == 0xe2 && index + 2 < text.size() &&
                   static_cast<unsigned char>(text[index + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[index + 2]) & 0xfe) == 0xa8) {
            line += static_cast<unsigned char>(text[index + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
            index += 2;
        } else {
            line += static_cast<char>(c);
        }
    }
    return line;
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
        for (const auto& argument : info.arguments)
            command += (command.empty() ? "" : " ") + oneLine(argument);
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
    return text;
}

}  // namespace halvex
