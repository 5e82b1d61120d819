#pragma once

#include <string>
#include <string_view>

namespace packhound {

// Texts of the catalogue are bytes of the ANSI code page, which here is Latin-1.

/// Lower-case copy: A to Z and the Latin-1 capitals (not the multiplication sign) become small.
std::string lowerAnsi(std::string_view text);

/// Whether the lowered text holds the already lowered needle anywhere; an empty needle is in every text.
bool containsLowered(std::string_view text, std::string_view loweredNeedle);

} // namespace packhound
