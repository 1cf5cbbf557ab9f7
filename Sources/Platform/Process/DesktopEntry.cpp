/*
 * Turns the text of a desktop file into a DesktopEntry, or into nothing when the text breaks a
 * rule or describes no named application. `read` fetches the file and hands its text to `parse`,
 * which walks it line by line, collects the keys it needs from the main group and settles the
 * executable name once the last line is seen. The helpers undo escapes, rank locale names and pick
 * the program out of a command line; no state is kept between calls.
 */
#include "Platform/Process/DesktopEntry.h"

#include <vector>

#include "Platform/RegularFile.h"
#include "Platform/Trimmed.h"
#include "Platform/Utf8.h"

namespace halvex {
namespace {

/// A value with its escapes (\s \n \t \r \\) resolved.
std::string unescaped(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape and is kept as it is, which also
        // keeps `++i` below inside the text.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out.push_back(value[i]);
            continue;
        }
        switch (value[++i]) {
            case 's':
                out.push_back(' ');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'r':
                out.push_back('\r');
                break;
            default:
                // Serves an escaped backslash and unknown escapes alike: the first backslash goes
                // and the character after it stays, so `\;` becomes `;`.
                out.push_back(value[i]);
                break;
        }
    }
    return out;
}

/// The locale names a localized key may carry, best match first: lang_COUNTRY@MODIFIER,
/// lang_COUNTRY, lang@MODIFIER, lang.
std::vector<std::string> localeCandidates(std::string_view language) {
    language = language.substr(0, language.find('.'));  // the encoding never counts
    std::string_view modifier;
    if (const auto at = language.find('@'); at != std::string_view::npos) {
        modifier = language.substr(at);
        language = language.substr(0, at);
    }
    const std::string_view lang = language.substr(0, language.find('_'));
    std::vector<std::string> out;
    const auto add = [&](std::string candidate) {
        // C and POSIX name no language, so "C.UTF-8" or an empty setting leaves the list empty and
        // the unlocalized Name is used.
        if (!candidate.empty() && candidate != "C" && candidate != "POSIX")
            out.push_back(std::move(candidate));
    };
    // The modifier still carries its "@", so plain joining is enough: "sr_RS@latin" yields
    // "sr_RS@latin", "sr_RS", "sr@latin" and "sr", while "de" yields just "de".
    if (!modifier.empty()) add(std::string(language) + std::string(modifier));
    if (language != lang) add(std::string(language));
    if (!modifier.empty()) add(std::string(lang) + std::string(modifier));
    add(std::string(lang));
    return out;
}

/// The first word of an Exec line, its quotes removed, skipping an `env` prefix
/// and its assignments.
std::string programOf(std::string_view exec) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    for (std::size_t i = 0; i < exec.size() && words.size() < 16; ++i) {
        const char c = exec[i];
        // Tested before the quote itself, so `\"` inside quotes adds a quote character instead of
        // closing them.
        if (quoted && c == '\\' && i + 1 < exec.size()) {
            word.push_back(exec[++i]);
        } else if (c == '"') {
            quoted = !quoted;
            // Set even when nothing lies between the quotes, so `""` still counts as a word.
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    std::size_t first = 0;
    // `env LANG=C "/opt/My App/run" %U` gives four words; the first two are stepped over and
    // "/opt/My App/run" is returned.
    if (first < words.size() && (words[first] == "env" || words[first].ends_with("/env"))) {
        ++first;
        while (first < words.size() && words[first].find('=') != std::string::npos) ++first;
    }
    return first < words.size() ? words[first] : std::string();
}

std::string lastComponent(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text, std::string_view language) {
    if (text.size() > maxFileSize || !isValidUtf8(text)) return std::nullopt;
    const std::vector<std::string> locales = localeCandidates(language);
    std::size_t bestName = locales.size() + 1;  // rank of the Name found so far; lower is better
    DesktopEntry entry;
    std::string type, tryExec, exec;
    bool inMain = false, sawMain = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            if (line.back() != ']') return std::nullopt;
            inMain = line == "[Desktop Entry]";
            // The main group comes first; a second one makes the file malformed.
            if (inMain && sawMain) return std::nullopt;
            sawMain = sawMain || inMain;
            continue;
        }
        if (!sawMain) return std::nullopt;
        // Other groups can have a Name and Exec of their own, which must not replace the main
        // ones.
        if (!inMain) continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        std::string_view key = trimmed(line.substr(0, equals));
        // This undoes the escapes of the file format; the quoting inside an Exec value is a second
        // layer, undone later by `programOf`.
        const std::string value = unescaped(trimmed(line.substr(equals + 1)));
        std::string_view locale;
        if (const auto open = key.find('['); open != std::string_view::npos) {
            if (key.back() != ']') return std::nullopt;
            // Taken before `key` is shortened. For `Name[de]`, `open` is 4 and the length is 8 - 4
            // - 2 = 2.
            locale = key.substr(open + 1, key.size() - open - 2);
            key = key.substr(0, open);
        }
        if (key == "Name") {
            // With the candidates de_CH and de, those rank 0 and 1, the plain Name 2, and
            // `bestName` starts at 3. A Name in another language ranks 4 and cannot win, so an
            // entry with only such names stays nameless and is refused below.
            std::size_t rank = locales.size();
            if (!locale.empty()) {
                rank = locales.size() + 2;
                for (std::size_t i = 0; i < locales.size(); ++i) {
                    if (locales[i] == locale) rank = i;
                }
            }
            if (rank < bestName) {
                bestName = rank;
                entry.name = value;
            }
        }
        // Only Name is wanted in translation; an `Icon[de]` must not replace the plain Icon.
        if (!locale.empty()) continue;
        if (key == "Type") type = value;
        if (key == "Icon") entry.icon = value;
        if (key == "TryExec") tryExec = value;
        if (key == "Exec") exec = value;
        // Either key sets the flag, and a later "false" does not clear it.
        if ((key == "NoDisplay" || key == "Hidden") && value == "true") entry.noDisplay = true;
    }
    if (type != "Application" || entry.name.empty()) return std::nullopt;
    // TryExec is taken whole, while Exec is a command line and has to be split first. With neither
    // key the name stays empty and the entry is still returned.
    entry.executableName = lastComponent(!tryExec.empty() ? tryExec : programOf(exec));
    return entry;
}

std::optional<DesktopEntry> DesktopEntry::read(const std::string& path, std::string_view language) {
    std::string text;
    // Opened first, without waiting and without following a link, and only then looked
    // at: a FIFO swapped in after any earlier look would otherwise hold the reader for ever.
    if (RegularFile::read(path, text, {.limit = maxFileSize}) != RegularFile::Result::read) {
        return std::nullopt;
    }
    auto entry = parse(text, language);
    // `parse` sees only text, so the path is filled in here; the id is left to the caller.
    if (entry) entry->path = path;
    return entry;
}

}  // namespace halvex
