#pragma once

#include "botline/botline.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace packhound {

/// A size as a bot printed it, read.
struct PrintedSize {
    /// The number times its unit; unset for a bound such as "<1k".
    std::optional<std::uint64_t> bytes;
    ByteRange range;
    /// How many bytes of the text the size took, leading spaces included.
    std::size_t length = 0;
};

/// Reads the size that the text starts with, as bots print them: "1.2G", "  7K", "<1k", "0",
/// "700MB", "1.5 GiB", "12 kb's", "3 Kio". Units are 1024-based; a number without a unit counts
/// bytes. The unit's own letters are taken ("7KB" is all size), a following word is not.
std::optional<PrintedSize> readPrintedSize(std::string_view text);

} // namespace packhound
