// The system's own text: UTF-16 code units on every platform. Passwords and
// captions are compared as exact code-unit sequences; the ANSI code page only
// appears where a file is read or written, converted by the host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavirel {

using Text = std::u16string;
using TextView = std::u16string_view;

// Decimal digits of `value`, with a leading "-" when negative.
Text DecimalText(std::int64_t value);
// Appends the same digits to `text`, allocating nothing when its capacity suffices.
void AppendDecimal(Text& text, std::int64_t value);
// Appends the decimal digits of an unsigned value.
void AppendUnsigned(Text& text, std::uint64_t value);

// Whether `needle` occurs in `haystack`, comparing ASCII letters without
// regard to case. Window names are ASCII identifiers.
bool ContainsIgnoringCase(std::string_view haystack, std::string_view needle);

}  // namespace tavirel
