#include "clientlink/clientscript.h"

#include <array>
#include <cctype>
#include <charconv>

namespace packhound {

namespace {

// Older clients only forward events: no aliases, so no nagging.
constexpr std::array<std::string_view, 5> kEventsFormat = {
    "[Events]",
    "n0=1:ON NOTICE:*:*:/dde PakHnd IRCTEXT $nick $parms",
    "n1=1:ON TEXT:*:*:/dde PakHnd IRCTEXT $nick $parms",
    "n2=1:ON JOIN:#:/dde PakHnd IRCJOIN $nick $chan",
    "n3=1:ON QUIT:/dde PakHnd IRCQUIT $nick",
};

// The nag aliases keep a bot's pack, retries and delay in client variables named after the bot.
// A new nag of a bot replaces the one before; a nag without retries is only the plain request, for
// retries that start at 0 or below would be counted down past 0 and never run out.
constexpr std::array<std::string_view, 20> kAliases = {
    "/pknag {",
    " /unset % $+ [ $$1 ] $+ _pack",
    " /unset % $+ [ $$1 ] $+ _ttl",
    " /unset % $+ [ $$1 ] $+ _tm",
    " if ($$3 > 0) {",
    "  /set % $+ [ $$1 ] $+ _pack $$2",
    "  /set % $+ [ $$1 ] $+ _ttl $$3",
    "  /set % $+ [ $$1 ] $+ _tm $$4",
    " }",
    " /pkrenag $$1 $$2",
    "}",
    "/pkrenag {",
    " /msg $$1 xdcc send $$2",
    "}",
    "/nag {",
    " /pknag $1 $2 20 180",
    "}",
    "/stopnag {",
    " /set % $+ [ $$1 ] $+ _ttl 1",
    "}",
};

// What the script does when a line says "try again": it forwards the line, and when the bot is
// nagged it re-requests after the delay and counts the retries down, reporting when they run out.
// The client runs only the first handler of a file that matches a line, so this one stands before
// the catch-alls and forwards the line itself; it is written once for messages and once for
// notices, since real bots refuse by notice. Retries that are not whole still run out.
constexpr std::array<std::string_view, 10> kNagBody = {
    " /dde PakHnd IRCTEXT $nick $1-",
    " if ([ % $+ [ $nick ] $+ _ttl ] != $null) {",
    "  /timer 1 [ % $+ [ $nick ] $+ _tm ]  /pkrenag $nick [ % $+ [ $nick ] $+ _pack ]",
    "  /dec % $+ [ $nick ] $+ _ttl",
    "  if ([ % $+ [ $nick ] $+ _ttl ] <= 0) {",
    "\t  /unset % $+ [ $nick ] $+ _ttl",
    "      /dde PakHnd NAGTTL $nick",
    "  }",
    " }",
    "}",
};

// Every other line is forwarded as it is, and the end of a file get is reported.
constexpr std::array<std::string_view, 16> kEventHandlers = {
    "on 1:NOTICE:*:*:/dde PakHnd IRCTEXT $nick $1-",
    "on 1:TEXT:*:*:/dde PakHnd IRCTEXT $nick $1-",
    "on 1:JOIN:#:/dde PakHnd IRCJOIN $nick $chan",
    "on 1:QUIT:/dde PakHnd IRCQUIT $nick",
    "on 1:GETFAIL:*:{",
    " /unset % $+ [ $nick ] $+ _pack",
    " /unset % $+ [ $nick ] $+ _ttl",
    " /unset % $+ [ $nick ] $+ _tm",
    " /dde PakHnd FILEFAIL $nick",
    "}",
    "on 1:FILERCVD:*:{",
    " /unset % $+ [ $nick ] $+ _pack",
    " /unset % $+ [ $nick ] $+ _ttl",
    " /unset % $+ [ $nick ] $+ _tm",
    " /dde PakHnd FILEDONE $nick",
    "}",
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the longest decimal number at the start of text: sign, digits, point, digits, exponent.
std::size_t decimalPrefix(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        if (e < text.size() && isDigit(text[e])) {
            while (e < text.size() && isDigit(text[e]))
                ++e;
            i = e;
        }
    }
    return i;
}

} // namespace

float parseClientVersion(std::string_view answer) {
    std::string head(answer.substr(0, 7));
    for (char& c : head)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Version 6 clients answer "mIRC v6.xx"; the number of any other answer is read two
    // characters further on.
    const std::size_t start = head == "mirc v6" ? 6 : 8;
    if (answer.size() <= start)
        return 0.0f;
    std::string_view rest = answer.substr(start);
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front())))
        rest.remove_prefix(1);
    const std::size_t length = decimalPrefix(rest);
    if (length == 0)
        return 0.0f;
    std::string_view number = rest.substr(0, length);
    if (number.front() == '+')
        number.remove_prefix(1);
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec != std::errc())
        return 0.0f;
    return static_cast<float>(value);
}

ScriptFormat scriptFormatFor(float clientVersion) {
    // The stored single-precision version against the double 4.72: "4.72" itself rounds below it.
    return static_cast<double>(clientVersion) <= 4.72 ? ScriptFormat::Events : ScriptFormat::AliasesAndScript;
}

std::string scriptPathFor(std::string_view iniFileAnswer) {
    const std::size_t slash = iniFileAnswer.find_last_of("\\/");
    std::string path(slash == iniFileAnswer.npos ? std::string_view{} : iniFileAnswer.substr(0, slash + 1));
    path += kScriptFileName;
    return path;
}

std::string clientScriptText(ScriptFormat format) {
    std::string text;
    auto append = [&text](std::string_view line) {
        text += line;
        text += "\r\n";
    };
    if (format == ScriptFormat::Events) {
        for (std::string_view line : kEventsFormat)
            append(line);
        return text;
    }
    // The client's own files number the lines of each section from 0.
    int number = 0;
    auto appendNumbered = [&](std::string_view line) {
        // Piece by piece: GCC 12 at -O3 takes "n" + std::string for an overlapping copy (-Wrestrict).
        text += 'n';
        text += std::to_string(number++);
        text += '=';
        append(line);
    };
    append("[aliases]");
    for (std::string_view line : kAliases)
        appendNumbered(line);
    append("[script]");
    number = 0;
    for (std::string_view event : {"TEXT", "NOTICE"}) {
        appendNumbered("on 1:" + std::string(event) + ":*try again*:*:{");
        for (std::string_view line : kNagBody)
            appendNumbered(line);
    }
    for (std::string_view line : kEventHandlers)
        appendNumbered(line);
    return text;
}

} // namespace packhound
