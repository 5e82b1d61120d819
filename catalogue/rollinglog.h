#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace packhound {

/// How much of everything appended the activity log keeps, in bytes of the ANSI text.
inline constexpr std::size_t kLogCapacity = 4096;

/// Appends text to a rolling log and keeps only its last `capacity` bytes. The cut counts bytes,
/// not lines: what remains may begin inside a message, even between CR and LF.
void appendRolling(std::string& log, std::string_view text, std::size_t capacity = kLogCapacity);

} // namespace packhound
