#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace halvex {

/// An error of the SMC layer; its text is its description.
class SMCError : public std::exception {
public:
    enum class Kind { failure, invalidData, openFailed };

    /// A procedural-layer status; the text is that status's text.
    static SMCError failure(std::int32_t status);
    /// A value that does not fit the typed read; the text is `message`.
    static SMCError invalidData(std::string message);
    /// "Could not open the AppleSMC service".
    static SMCError openFailed();

    Kind kind() const { return kind_; }
    /// The status of a `failure`; 0 for the other kinds.
    std::int32_t status() const { return status_; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    /// Equal when kind and payload are equal.
    bool operator==(const SMCError& other) const;

private:
    SMCError(Kind kind, std::int32_t status, std::string description)
        : kind_(kind), status_(status), description_(std::move(description)) {}

    Kind kind_;
    std::int32_t status_;
    std::string description_;
};

}  // namespace halvex
