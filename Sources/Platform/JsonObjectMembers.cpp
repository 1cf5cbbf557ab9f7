#include "Platform/JsonObjectMembers.h"

#include <algorithm>

namespace halvex {
namespace {

/// A value nested deeper than this is not one of ours: it reads as damaged (costing its
/// member only), and is never handed to the parser, whose readers and writers recurse.
constexpr std::size_t maxDepth = 512;

/// Finds where each piece of the text begins and ends, without judging what is inside
/// strings and numbers: that is left to the parser, one member at a time.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    void skipSpace() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }
    bool atEnd() const { return at_ >= text_.size(); }
    /// Takes `c` when it comes next.
    bool take(char c) {
        if (atEnd() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    char peek() const { return atEnd() ? '\0' : text_[at_]; }

    /// A string from its opening quote to its closing one.
    std::optional<std::string_view> string() {
        const std::size_t start = at_;
        if (!take('"')) return std::nullopt;
        while (!atEnd()) {
            const char c = text_[at_++];
            if (c == '\\') {
                if (atEnd()) return std::nullopt;
                ++at_;
            } else if (c == '"') {
                return text_.substr(start, at_ - start);
            }
        }
        return std::nullopt;
    }

    /// One value of any kind; `deepest` gets how deep its nesting goes.
    std::optional<std::string_view> value(std::size_t& deepest) {
        const std::size_t start = at_;
        std::size_t depth = 0;
        deepest = 0;
        do {
            skipSpace();
            const char c = peek();
            if (c == '"') {
                if (!string()) return std::nullopt;
            } else if (c == '{' || c == '[') {
                deepest = std::max(deepest, ++depth);
                ++at_;
            } else if (c == '}' || c == ']') {
                if (depth == 0) return std::nullopt;
                --depth;
                ++at_;
            } else if (c == ',' || c == ':') {
                if (depth == 0) return std::nullopt;
                ++at_;
            } else if (c == '\0' && atEnd()) {
                return std::nullopt;
            } else {
                // A number or a word: everything up to the next delimiter.
                const std::size_t word = at_;
                while (!atEnd() &&
                       std::string_view(",:{}[]\" \t\r\n").find(text_[at_]) == std::string_view::npos)
                    ++at_;
                if (at_ == word) return std::nullopt;
            }
        } while (depth > 0);
        return text_.substr(start, at_ - start);
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<JsonObjectMembers::Parsed> JsonObjectMembers::parse(std::string_view text) {
    Scanner scanner(text);
    Parsed parsed;
    scanner.skipSpace();
    if (!scanner.take('{')) return std::nullopt;
    scanner.skipSpace();
    if (!scanner.take('}')) {
        for (;;) {
            scanner.skipSpace();
            const auto key = scanner.string();
            if (!key) return std::nullopt;
            scanner.skipSpace();
            if (!scanner.take(':')) return std::nullopt;
            std::size_t deepest = 0;
            const auto value = scanner.value(deepest);
            if (!value) return std::nullopt;
            const auto name = nlohmann::json::parse(*key, nullptr, false);
            auto member = deepest > maxDepth ? nlohmann::json(nlohmann::json::value_t::discarded)
                                             : nlohmann::json::parse(*value, nullptr, false);
            if (name.is_string() && !member.is_discarded()) {
                parsed.object[name.get<std::string>()] = std::move(member);
            } else {
                parsed.whole = false;
            }
            scanner.skipSpace();
            if (scanner.take('}')) break;
            if (!scanner.take(',')) return std::nullopt;
        }
    }
    scanner.skipSpace();
    if (!scanner.atEnd()) return std::nullopt;
    return parsed;
}

}  // namespace halvex
