// packhound-cli: the catalogue's line handling from a shell, over the same code as the window.

#include "catalogue/catalogue.h"
#include "catalogue/headlesshost.h"
#include "catalogue/intake.h"
#include "catalogue/memorytree.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kUsage = "usage: packhound-cli classify < LINES\n"
                                    "       packhound-cli intake NICK < LINES\n"
                                    "\n"
                                    "classify  prints, for each line, the classifier's result, a TAB and the\n"
                                    "          normalised line\n"
                                    "intake    takes every line into one bot of that nick, then prints the bot's\n"
                                    "          tree and the lines written to the activity log\n";

int usage() {
    std::cerr << kUsage;
    return 2;
}

// Reads standard input as bytes: a line ends at LF, and a CR right before it is not part of it.
bool readLine(std::string& line) {
    line.clear();
    int c = 0;
    bool any = false;
    while ((c = std::getchar()) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line.push_back(static_cast<char>(c));
    }
    if (c == '\n' && !line.empty() && line.back() == '\r')
        line.pop_back();
    return any;
}

int classify() {
    std::string line;
    while (readLine(line)) {
        const std::string normalised = packhound::normaliseLine(line);
        std::cout << packhound::classifyLine(normalised) << '\t' << normalised << '\n';
    }
    return 0;
}

int intake(std::string_view nick) {
    packhound::MemoryTree tree;
    packhound::HeadlessHost host;
    packhound::Catalogue catalogue(tree, host);
    catalogue.addBot("UNKNOWN", nick);
    std::string line;
    while (readLine(line))
        catalogue.onChannelText(nick, line);
    std::cout << packhound::formatTree(tree);
    for (std::string_view logged : host.log()) {
        if (logged.ends_with("\r\n"))
            logged.remove_suffix(2);
        std::cout << logged << '\n';
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (args.size() == 1 && args[0] == "classify")
        return classify();
    if (args.size() == 2 && args[0] == "intake" && !args[1].empty())
        return intake(args[1]);
    return usage();
}
