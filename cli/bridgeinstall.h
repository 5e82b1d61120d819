#pragma once

// Puts Packhound's bridge for an IRC client into that client's own script folders, as links to the
// installed bridge, so that the client loads it at its next start.

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace packhound::cli {

/// The environment the client folders are found from; in the program, the process's own.
using Environment = std::map<std::string, std::string, std::less<>>;

/// Where one client loads scripts from, and what Packhound puts there.
struct BridgePlacement {
    std::string client;                 // the client's name as users know it
    std::filesystem::path source;       // the bridge script in Packhound's bridges folder
    std::filesystem::path script;       // the link in the client's script folder
    std::filesystem::path autoload;     // the link that makes the client load it at start; may be empty
    std::string loadNow;                // what to type in the client to load it now
};

/// Where the bridge of `client` ("weechat", "hexchat", "irssi") goes, by the client's own folder
/// rules; none for a client Packhound has no bridge for.
std::optional<BridgePlacement> placeBridge(std::string_view client, const std::filesystem::path& bridges,
                                           const Environment& env);

/// Packhound's bridges folder: installed beside the program (share/packhound/bridges), else the
/// source tree the program was built from; empty when neither holds the bridges.
std::filesystem::path findBridges(const std::filesystem::path& program);

/// Makes the links, reporting to out and err; the exit status.
int installBridge(const BridgePlacement& placement, std::ostream& out, std::ostream& err);

} // namespace packhound::cli
