/*
 * Settles from the arguments, the environment lookup and the streams handed in whether the program
 * ends before a Qt application object is made. The arguments come first and the display check
 * after them, so help and version also work on a machine without a display.
 */
#include "app/commandline.h"

#include <string>

namespace packhound {

namespace {

constexpr std::string_view kUsage =
    "Usage: packhound [--help] [--version]\n"
    "\n"
    "Catalogues what XDCC bots offer, through the IRC client you already run.\n"
    "Packhound takes no other options: everything it can be told is in its\n"
    "Preferences. It needs a graphical display and a D-Bus session bus, with\n"
    "the IRC client (or clientsim for the demo) on the same bus.\n"
    "\n"
    "  --help     prints this and exits\n"
    "  --version  prints the version and exits\n";

// A variable set to an empty text counts as unset: with DISPLAY= and the other two missing, the
// caller returns 1.
bool isSet(const std::function<const char*(const char*)>& getenv, const char* name) {
    const char* value = getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace

std::optional<int> handleCommandLine(const std::vector<std::string_view>& args,
                                     const std::function<const char*(const char*)>& getenv, std::ostream& out,
                                     std::ostream& err) {
    // The first known argument wins, so "--version --help" prints only the version; an unknown one
    // is passed over without a message.
    for (const std::string_view arg : args) {
        if (arg == "--help" || arg == "-h") {
            out << kUsage;
            return 0;
        }
        if (arg == "--version") {
            out << "packhound " PACKHOUND_VERSION "\n";
            return 0;
        }
    }
    // A platform chosen by hand (offscreen, say) needs no display.
    if (!isSet(getenv, "QT_QPA_PLATFORM") && !isSet(getenv, "DISPLAY") && !isSet(getenv, "WAYLAND_DISPLAY")) {
        err << "packhound: no graphical display was found (neither DISPLAY nor WAYLAND_DISPLAY is set); "
               "start it "
               "from a desktop session.\n";
        return 1;
    }
    return std::nullopt;
}

} // namespace packhound
