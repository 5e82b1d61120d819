#include "cli/bridgeinstall.h"

#include <system_error>
#include <vector>

namespace packhound::cli {

namespace fs = std::filesystem;

namespace {

std::string value(const Environment& env, std::string_view name) {
    const auto found = env.find(name);
    return found == env.end() ? std::string() : found->second;
}

fs::path home(const Environment& env) {
    return value(env, "HOME");
}

// An XDG base folder: the variable when it holds an absolute path (the rule says to ignore a
// relative one), else its fallback under HOME.
fs::path xdg(const Environment& env, std::string_view name, const fs::path& fallback) {
    const fs::path set = value(env, name);
    return set.is_absolute() ? set : home(env) / fallback;
}

fs::path expandHome(const std::string& path, const Environment& env) {
    if (path == "~")
        return home(env);
    if (path.starts_with("~/"))
        return home(env) / path.substr(2);
    return path;
}

// WeeChat's data folder as WeeChat 3.8 finds it: WEECHAT_HOME (one folder, or four separated by
// colons of which the second is for data), else ~/.weechat where an older WeeChat left one, else
// the XDG data folder.
fs::path weechatData(const Environment& env) {
    const std::string weechatHome = value(env, "WEECHAT_HOME");
    if (!weechatHome.empty()) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (std::size_t colon; (colon = weechatHome.find(':', start)) != std::string::npos; start = colon + 1)
            parts.push_back(weechatHome.substr(start, colon - start));
        parts.push_back(weechatHome.substr(start));
        return expandHome(parts.size() == 4 ? parts[1] : weechatHome, env);
    }
    std::error_code error;
    if (fs::is_directory(home(env) / ".weechat", error))
        return home(env) / ".weechat";
    return xdg(env, "XDG_DATA_HOME", ".local/share") / "weechat";
}

enum class LinkResult { Made, AlreadyThere, Blocked, Failed };

// A link at `link` to `target`. An earlier link of ours is replaced; anything else there is the
// user's, and stays.
LinkResult makeLink(const fs::path& link, const fs::path& target, std::ostream& err) {
    std::error_code error;
    fs::create_directories(link.parent_path(), error);
    if (error) {
        err << "packhound-cli: cannot create " << link.parent_path().string() << ": " << error.message() << '\n';
        return LinkResult::Failed;
    }
    const fs::file_status status = fs::symlink_status(link, error);
    if (fs::is_symlink(status)) {
        if (fs::read_symlink(link, error) == target)
            return LinkResult::AlreadyThere;
        fs::remove(link, error);
    } else if (fs::exists(status)) {
        err << "packhound-cli: " << link.string()
            << " exists and is not Packhound's link; move it away, then run this again\n";
        return LinkResult::Blocked;
    }
    fs::create_symlink(target, link, error);
    if (error) {
        err << "packhound-cli: cannot link " << link.string() << ": " << error.message() << '\n';
        return LinkResult::Failed;
    }
    return LinkResult::Made;
}

} // namespace

std::optional<BridgePlacement> placeBridge(std::string_view client, const fs::path& bridges, const Environment& env) {
    if (client == "weechat") {
        const fs::path python = weechatData(env) / "python";
        return BridgePlacement{"WeeChat", bridges / "weechat" / "packhound.py", python / "packhound.py",
                               python / "autoload" / "packhound.py", "/python load packhound.py"};
    }
    if (client == "hexchat") {
        // HexChat loads every script in its addons folder at start.
        const fs::path script = xdg(env, "XDG_CONFIG_HOME", ".config") / "hexchat" / "addons" / "packhound.py";
        return BridgePlacement{"HexChat", bridges / "hexchat" / "packhound.py", script, {},
                               "/load " + script.string()};
    }
    if (client == "irssi") {
        // irssi keeps to ~/.irssi and knows nothing of the XDG folders.
        const fs::path scripts = home(env) / ".irssi" / "scripts";
        return BridgePlacement{"irssi", bridges / "irssi" / "packhound.pl", scripts / "packhound.pl",
                               scripts / "autorun" / "packhound.pl", "/script load packhound.pl"};
    }
    return std::nullopt;
}

fs::path findBridges(const fs::path& program) {
    std::vector<fs::path> candidates{program.parent_path().parent_path() / "share" / "packhound" / "bridges"};
#ifdef PACKHOUND_SOURCE_BRIDGES
    // A program run from its build folder uses the bridges of the source it was built from.
    candidates.emplace_back(PACKHOUND_SOURCE_BRIDGES);
#endif
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        if (fs::is_regular_file(candidate / "python" / "packhound_bridge.py", error))
            return fs::weakly_canonical(candidate, error);
    }
    return {};
}

int installBridge(const BridgePlacement& placement, std::ostream& out, std::ostream& err) {
    std::error_code error;
    if (!fs::is_regular_file(placement.source, error)) {
        err << "packhound-cli: there is no " << placement.client << " bridge at " << placement.source.string() << '\n';
        return 1;
    }
    const fs::path source = fs::canonical(placement.source, error);
    // The script stays where Packhound installed it, so that it finds the shared code beside it
    // and an update of Packhound updates it too.
    switch (makeLink(placement.script, source, err)) {
    case LinkResult::Made:
        out << "Linked " << placement.script.string() << " to " << source.string() << '\n';
        break;
    case LinkResult::AlreadyThere:
        out << placement.script.string() << " already links to " << source.string() << '\n';
        break;
    case LinkResult::Blocked:
    case LinkResult::Failed:
        return 1;
    }
    if (!placement.autoload.empty()) {
        const fs::path target = fs::path("..") / placement.script.filename();
        switch (makeLink(placement.autoload, target, err)) {
        case LinkResult::Made:
        case LinkResult::AlreadyThere:
            out << placement.client << " loads it at start through " << placement.autoload.string() << '\n';
            break;
        case LinkResult::Blocked:
        case LinkResult::Failed:
            return 1;
        }
    } else {
        out << placement.client << " loads it at start from " << placement.script.parent_path().string() << '\n';
    }
    out << "To load it now, type in " << placement.client << ":  " << placement.loadNow << '\n';
    return 0;
}

} // namespace packhound::cli
