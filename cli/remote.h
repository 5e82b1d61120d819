#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace packhound::cli {

/// `packhound-cli remote COMMAND …`: one call to the Packhound that runs in this session, its answer
/// on standard output and any failure on standard error. `args` follow "remote". Returns the exit
/// status: 0 on success; 1 when no Packhound runs, the call is refused, or an id, bot or pack is
/// unknown; 2 for a bad query. None when the arguments are no command, for the caller's usage.
std::optional<int> runRemote(int& argc, char** argv, const std::vector<std::string_view>& args);

} // namespace packhound::cli
