// packhound-cli: the catalogue's line handling from a shell, over the same code as the window.

#include "botline/botline.h"
#include "catalogue/botnick.h"
#include "catalogue/catalogue.h"
#include "catalogue/cataloguewalk.h"
#include "catalogue/clientevent.h"
#include "catalogue/headlesshost.h"
#include "catalogue/intake.h"
#include "catalogue/offerlistfile.h"
#include "catalogue/wordlist.h"
#include "cli/bridgeinstall.h"
#include "cli/remote.h"
#include "query/offerindex.h"
#include "query/searchlines.h"
#include "query/searchquery.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <pwd.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// Runs one subcommand per process and turns its outcome into the exit status. main() matches the
// first word and the argument count, and whatever fits no form ends in usage(). parse, classify
// and intake take standard input line by line through readLine(). show, find and search first pass
// through parseFileArgs(), then build a LoadedCatalogue, whose load() must succeed before its
// catalogue is read. Results go to standard output and errors to standard error; status 1 means a
// file or a bridge could not be handled, 2 a command line or query that could not be read.
constexpr std::string_view kUsage =
    "usage: packhound-cli parse < LINES\n"
    "       packhound-cli classify < LINES\n"
    "       packhound-cli intake NICK < LINES\n"
    "       packhound-cli show FILE.pax [--bots LIST] [--lines N]\n"
    "       packhound-cli find TEXT FILE.pax [--nicks] [--bots LIST] [--lines N]\n"
    "       packhound-cli search QUERY FILE.pax [--sort bot|pack|gets|size|name]\n"
    "                            [--bots LIST] [--lines N]\n"
    "       packhound-cli bridge install weechat|hexchat|irssi [--from DIR]\n"
    "       packhound-cli remote search QUERY [--sort bot|pack|gets|size|name]\n"
    "       packhound-cli remote ask BOT\n"
    "       packhound-cli remote get BOT PACK\n"
    "       packhound-cli remote requests\n"
    "       packhound-cli remote cancel ID\n"
    "\n"
    "parse     reads each line as a bot's and prints its kind, then the fields it\n"
    "          gives as key=value, separated by TABs\n"
    "classify  prints, for each line, the classifier's result, a TAB and the\n"
    "          normalised line\n"
    "intake    takes every line into one bot of that nick, then prints the bot's\n"
    "          tree and the lines written to the activity log\n"
    "show      loads an offer list file and prints the catalogue it gives, names\n"
    "          beyond ASCII as the bytes the bots sent\n"
    "find      loads an offer list file and prints, press by press, the entries\n"
    "          that Find Next visits for TEXT (case ignored), until it comes round\n"
    "          to the first again; bots themselves are found only with --nicks\n"
    "search    loads an offer list file and prints the offers QUERY matches, one\n"
    "          a line: bot, pack, gets, bytes and name, separated by TABs; ordered\n"
    "          by the --sort key, then bot and pack (default: name, then size)\n"
    "bridge install\n"
    "          links Packhound's bridge for that IRC client into the client's own\n"
    "          script folders, so that it loads at the client's next start, and\n"
    "          prints how to load it now; --from names the bridges folder\n"
    "          (default: the installed share/packhound/bridges)\n"
    "remote    speaks to the Packhound that runs in this session, on the session\n"
    "          bus: search prints what search prints, from the running catalogue;\n"
    "          ask asks BOT for its list now, as \"&Ask\" does; get requests pack\n"
    "          PACK (with or without #) of BOT and prints the request's id;\n"
    "          requests prints one request a line, oldest first: id, state, the\n"
    "          bot it is at now, pack, name and the detail (queue position/length,\n"
    "          bytes received/total, or the reason), separated by TABs; cancel\n"
    "          ends request ID. Exits 1 when no Packhound runs, the call is\n"
    "          refused, or the bot, pack or id is unknown\n"
    "\n"
    "--lines   \"Lines per bot\": the most lines a bot keeps, at least 52\n"
    "          (default 5000)\n"
    "--bots    the \"Bot List\": nick patterns separated by spaces; a saved bot\n"
    "          comes back only when its nick matches one (default \"";

// kUsage breaks off inside the quotes around the default Bot List, so whoever prints it must add
// kDefaultBotList and the closing text, here and for --help in main().
int usage() {
    std::cerr << kUsage << packhound::kDefaultBotList << "\")\n";
    return 2;
}

// Reads standard input as bytes: a line ends at LF, and a CR right before it is not part of it.
bool readLine(std::string& line) {
    line.clear();
    // An int, because EOF must stay distinct from every byte value, 0xFF included.
    int c = 0;
    bool any = false;
    while ((c = std::getchar()) != EOF) {
        // Set before the LF test, so an empty line counts as a line and only the end of input
        // gives false. A last line without LF is still returned.
        any = true;
        if (c == '\n')
            break;
        line.push_back(static_cast<char>(c));
    }
    // Only a CR followed by LF goes, and only one: "ab\r\r\n" leaves "ab\r", and a CR at the very
    // end of input stays.
    if (c == '\n' && !line.empty() && line.back() == '\r')
        line.pop_back();
    return any;
}

int classify() {
    std::string line;
    while (readLine(line)) {
        // The classifier is given the normalised text, and that same text is printed, so each
        // result can be checked against what it was decided on. parse() hands over the line as
        // read.
        const std::string normalised = packhound::normaliseLine(line);
        std::cout << packhound::classifyLine(normalised) << '\t' << normalised << '\n';
    }
    return 0;
}

int parse() {
    std::string line;
    while (readLine(line))
        std::cout << packhound::formatBotLine(packhound::parseBotLine(line)) << '\n';
    return 0;
}

int intake(std::string_view nick) {
    packhound::HeadlessHost host;
    packhound::Catalogue catalogue(host);
    // The bot is added before the first line is read, so the lines arrive under a nick the
    // catalogue has already been given. main() has refused an empty nick.
    catalogue.addBot("UNKNOWN", nick);
    std::string line;
    while (readLine(line))
        catalogue.onChannelText(nick, line);
    std::cout << packhound::formatTree(catalogue);
    for (std::string_view logged : host.log()) {
        // Entries that end in CR LF lose it, so that each prints with a single LF. The view is a
        // copy, so trimming it leaves the host's log as it was.
        if (logged.ends_with("\r\n"))
            logged.remove_suffix(2);
        std::cout << logged << '\n';
    }
    return 0;
}

// What show and find were given: positional arguments, then the options.
struct FileArgs {
    // Views into argv, which outlives every command; nothing is copied until a path is needed.
    std::vector<std::string_view> positional;
    std::string botList{packhound::kDefaultBotList};
    std::size_t linesPerBot = packhound::Catalogue::kDefaultLinesPerBot;
    bool nicks = false;
    // Empty when --sort was not given; search() then orders by name.
    std::optional<packhound::SortKey> sort;
};

// Options and positional arguments may come in any order, and a repeated option overrides the
// earlier one. Nothing is returned for an unknown option, a missing value or a bad number, which
// main() answers with the usage text. How many positional arguments are right is left to main(),
// since it differs by command.
std::optional<FileArgs> parseFileArgs(const std::vector<std::string_view>& args, bool allowNicks,
                                      bool allowSort = false) {
    FileArgs parsed;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--bots") {
            // Steps onto the option's value, so the loop's own increment then passes it. The value
            // is taken as it stands, even if it starts with "--".
            if (++i == args.size())
                return std::nullopt;
            parsed.botList = args[i];
        } else if (args[i] == "--lines") {
            if (++i == args.size())
                return std::nullopt;
            const std::string_view number = args[i];
            std::size_t lines = 0;
            const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), lines);
            // from_chars stops without an error at the first character that is no digit: "12x"
            // gives 12 with end at the "x", so the second test is what refuses it. An empty value,
            // a minus sign or a number too large sets error.
            if (error != std::errc() || end != number.data() + number.size())
                return std::nullopt;
            parsed.linesPerBot = lines;
        } else if (args[i] == "--sort" && allowSort) {
            // The size test comes first, so args[i] is not read past the end; a name that yields
            // no key leaves sort empty and is refused.
            if (++i == args.size() || !(parsed.sort = packhound::sortKeyFromName(args[i])))
                return std::nullopt;
        } else if (args[i] == "--nicks" && allowNicks) {
            parsed.nicks = true;
        } else if (args[i].starts_with("--")) {
            // Also reached by --nicks and --sort where the command does not allow them. A search
            // text that starts with "--" cannot be given as a positional argument for the same
            // reason.
            return std::nullopt;
        } else {
            parsed.positional.push_back(args[i]);
        }
    }
    return parsed;
}

// The catalogue that loading an offer list file gives, as the window would hold it.
class LoadedCatalogue {
public:
    // The bot test and the line limit are set before load() reads anything, so they hold for the
    // whole file. The test captures this, as the log callback of m_events does, so the object has
    // to stay where it was built.
    explicit LoadedCatalogue(const FileArgs& args) : m_patterns(packhound::splitWordList(args.botList)) {
        m_catalogue.setBotTest(
            [this](std::string_view nick) { return packhound::isBotNick(nick, m_patterns); });
        m_catalogue.setLinesPerBot(args.linesPerBot);
        m_events.subscribe(m_catalogue);
    }

    // False, with the window's message on standard error, when the file cannot be read.
    bool load(const std::string& path) {
        std::ifstream in;
        if (!packhound::openOfferListFile(path, in)) {
            std::cerr
                << "Unable to load offer list from \"" << path
                << "\". Make sure nothing is write protected and the disk isn't full, then try again.\n";
            return false;
        }
        // The check and the reader share one stream, so readOfferList() carries on from wherever
        // the check leaves it.
        if (!packhound::isOfferList(in)) {
            std::cerr << packhound::notAnOfferListMessage(path) << '\n';
            return false;
        }
        packhound::readOfferList(in, m_events, m_catalogue);
        return true;
    }

    // Refers to a member, so it is good only while this object lives; the commands keep theirs as
    // a local until they return.
    const packhound::Catalogue& catalogue() const { return m_catalogue; }

private:
    // The order of these members matters: m_catalogue is built from m_host, and destruction runs
    // backwards, so the dispatcher goes before the catalogue, and the catalogue before the host
    // and the patterns its test reads.
    std::vector<std::string> m_patterns;
    packhound::HeadlessHost m_host;
    packhound::Catalogue m_catalogue{m_host};
    packhound::ClientEventDispatcher m_events{[this](std::string_view text) { m_host.appendLog(text); }};
};

int show(const FileArgs& args) {
    LoadedCatalogue loaded(args);
    if (!loaded.load(std::string(args.positional[0])))
        return 1;
    std::cout << packhound::formatTree(loaded.catalogue());
    return 0;
}

int find(const FileArgs& args) {
    LoadedCatalogue loaded(args);
    if (!loaded.load(std::string(args.positional[1])))
        return 1;
    // Each press starts from what the one before selected; the first found comes round again last.
    packhound::CatalogueEntry first;
    packhound::CatalogueEntry selected;
    while (const auto found =
               packhound::findNextEntry(loaded.catalogue(), selected, args.positional[0], args.nicks)) {
        // With matches A, B and C, the passes print A, B and C; the search from C finds A again,
        // equal to first, and the loop stops. A lone match is printed once. On the first pass
        // first is still empty, so it cannot equal an entry that was found.
        if (found == first)
            break;
        if (!first)
            first = found;
        std::cout << packhound::formatEntry(found);
        selected = found;
    }
    // Finding nothing prints nothing and is still a success.
    return 0;
}

// The query is read before the file, so that a bad one costs no load.
int search(const FileArgs& args) {
    const packhound::SearchQuery query = packhound::SearchQuery::parse(
        QString::fromUtf8(args.positional[0].data(), qsizetype(args.positional[0].size())));
    if (!query.isValid()) {
        std::cerr << "packhound-cli: " << query.error().toStdString() << '\n';
        return 2;
    }
    LoadedCatalogue loaded(args);
    if (!loaded.load(std::string(args.positional[1])))
        return 1;
    packhound::OfferIndex index;
    // The index is filled from the catalogue as it stands now, so this has to follow load().
    index.rebuild(loaded.catalogue());
    for (const std::string& line :
         packhound::searchResultLines(index.search(query), args.sort.value_or(packhound::SortKey::Name)))
        std::cout << line << '\n';
    return 0;
}

// The folders of the user's clients follow HOME and the XDG variables, as the clients read them.
packhound::cli::Environment clientEnvironment() {
    packhound::cli::Environment env;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "WEECHAT_HOME"}) {
        // A variable set to nothing is left out, just as if it were unset. For HOME this means an
        // empty value also falls back to the user database below.
        if (const char* set = std::getenv(name); set != nullptr && *set != '\0')
            env[name] = set;
    }
    if (!env.contains("HOME")) {
        if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr)
            env["HOME"] = user->pw_dir;
    }
    return env;
}

int bridgeInstall(const std::vector<std::string_view>& args) {
    std::filesystem::path bridges;
    if (args.size() == 5 && args[3] == "--from") {
        // The folder is not checked here; installBridge() reports it and returns 1 if the client's
        // script is not in it.
        bridges = args[4];
    } else if (args.size() == 3) {
        std::error_code error;
        // The link names the running binary however it was called; from /usr/bin/packhound-cli the
        // search begins at /usr/share/packhound/bridges.
        bridges = packhound::cli::findBridges(std::filesystem::read_symlink("/proc/self/exe", error));
        if (bridges.empty()) {
            std::cerr << "packhound-cli: Packhound's bridges are not installed beside this program "
                         "(share/packhound/bridges); name their folder with --from\n";
            return 1;
        }
    } else {
        return usage();
    }
    const std::optional<packhound::cli::BridgePlacement> placement =
        packhound::cli::placeBridge(args[2], bridges, clientEnvironment());
    // placeBridge() alone knows the client names, so an unknown one shows up only here.
    if (!placement)
        return usage();
    const int status = packhound::cli::installBridge(*placement, std::cout, std::cerr);
    // Also printed when the links were already in place, since installBridge() returns 0 for that
    // too.
    if (status == 0)
        std::cout
            << "Packhound finds " << placement->client
            << " under its default \"DDE Server\", mIRC; the bridge's setting \"service\" changes it.\n";
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    // Help that was asked for goes to standard output with status 0, while usage() writes to
    // standard error and returns 2.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage << packhound::kDefaultBotList << "\")\n";
        return 0;
    }
    if (args.size() == 1 && args[0] == "parse")
        return parse();
    if (args.size() == 1 && args[0] == "classify")
        return classify();
    if (args.size() == 2 && args[0] == "intake" && !args[1].empty())
        return intake(args[1]);
    if (!args.empty() && (args[0] == "show" || args[0] == "find")) {
        const bool isFind = args[0] == "find";
        const auto parsed = parseFileArgs(args, isFind);
        // find needs TEXT and FILE, show only FILE. The commands index positional without
        // checking, so they rely on this count.
        if (parsed && parsed->positional.size() == (isFind ? 2u : 1u))
            return isFind ? find(*parsed) : show(*parsed);
    }
    if (!args.empty() && args[0] == "search") {
        const auto parsed = parseFileArgs(args, false, true);
        if (parsed && parsed->positional.size() == 2u)
            return search(*parsed);
    }
    if (args.size() >= 3 && args[0] == "bridge" && args[1] == "install")
        return bridgeInstall(args);
    if (!args.empty() && args[0] == "remote") {
        // An empty result means the remote arguments fit no form, and control falls through to the
        // usage text.
        if (const auto status = packhound::cli::runRemote(argc, argv, {args.begin() + 1, args.end()}))
            return *status;
    }
    return usage();
}
