#pragma once

#include <compare>

namespace halvex {

/// A point in time: seconds since 2001-01-01 00:00:00 UTC, as the product's
/// files and protocol carry it.
struct Date {
    double secondsSinceReference = 0;

    /// Seconds between the Unix epoch and the reference date.
    static constexpr double unixOffset = 978307200.0;

    static constexpr Date fromUnix(double unixSeconds) { return Date{unixSeconds - unixOffset}; }
    constexpr double unixTime() const { return secondsSinceReference + unixOffset; }

    /// A real date far in the past (year 1): differences with it never overflow.
    static constexpr Date distantPast() { return Date{-63114076800.0}; }
    /// A real date far in the future (year 4001).
    static constexpr Date distantFuture() { return Date{63113904000.0}; }

    constexpr Date operator+(double seconds) const { return Date{secondsSinceReference + seconds}; }
    constexpr Date operator-(double seconds) const { return Date{secondsSinceReference - seconds}; }
    /// Seconds from `other` to this date.
    constexpr double operator-(Date other) const { return secondsSinceReference - other.secondsSinceReference; }
    constexpr auto operator<=>(const Date&) const = default;
};

}  // namespace halvex
