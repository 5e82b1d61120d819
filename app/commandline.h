#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

namespace packhound {

/// What Packhound does with its command line before any window: --help and --version print and
/// end the program, and without a display it says so in one sentence, where Qt would abort.
/// getenv reads the environment; none for a variable that is not set.
/// Returns the exit status when the program ends here, or none to go on and open the window.
std::optional<int> handleCommandLine(const std::vector<std::string_view>& args,
                                     const std::function<const char*(const char*)>& getenv, std::ostream& out,
                                     std::ostream& err);

} // namespace packhound
