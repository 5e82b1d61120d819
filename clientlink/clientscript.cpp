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

// The nag aliases keep a bot's pack, retries and delay in client variables named after the bot;
// the script re-requests on "try again" and reports the end of nags and of file gets.
constexpr std::array<std::string_view, 43> kAliasesAndScriptFormat = {
    "[aliases]",
    "n0=/pknag {",
    "n1= /set % $+ [ $$1 ] $+ _pack $$2",
    "n2= /set % $+ [ $$1 ] $+ _ttl $$3",
    "n3= /set % $+ [ $$1 ] $+ _tm $$4",
    "n4= /pkrenag $$1 $$2",
    "n5=}",
    "n6=/pkrenag {",
    "n7= /msg $$1 xdcc send $$2",
    "n8=}",
    "n9=/nag {",
    "n10= /pknag $1 $2 20 180",
    "n11=}",
    "n12=/stopnag {",
    "n13= /set % $+ [ $$1 ] $+ _ttl 1",
    "n14=}",
    "[script]",
    "n0=on 1:NOTICE:*:*:/dde PakHnd IRCTEXT $nick $1-",
    "n1=on 1:TEXT:*:*:/dde PakHnd IRCTEXT $nick $1-",
    "n2=on 1:JOIN:#:/dde PakHnd IRCJOIN $nick $chan",
    "n3=on 1:QUIT:/dde PakHnd IRCQUIT $nick",
    "n4=on 1:TEXT:*try again*:*:{",
    "n5= if ([ % $+ [ $nick ] $+ _ttl ] != $null) {",
    "n6=  /timer 1 [ % $+ [ $nick ] $+ _tm ]  /pkrenag $nick [ % $+ [ $nick ] $+ _pack ]",
    "n7=  /dec % $+ [ $nick ] $+ _ttl",
    "n8=  if ([ % $+ [ $nick ] $+ _ttl ] == 0) {",
    "n9=\t  /unset % $+ [ $nick ] $+ _ttl",
    "n10=      /dde PakHnd NAGTTL $nick",
    "n11=  }",
    "n12= }",
    "n13=}",
    "n14=on 1:GETFAIL:*:{",
    "n15= /unset % $+ [ $nick ] $+ _pack",
    "n16= /unset % $+ [ $nick ] $+ _ttl",
    "n17= /unset % $+ [ $nick ] $+ _tm",
    "n18= /dde PakHnd FILEFAIL $nick",
    "n19=}",
    "n20=on 1:FILERCVD:*:{",
    "n21= /unset % $+ [ $nick ] $+ _pack",
    "n22= /unset % $+ [ $nick ] $+ _ttl",
    "n23= /unset % $+ [ $nick ] $+ _tm",
    "n24= /dde PakHnd FILEDONE $nick",
    "n25=}",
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
    auto append = [&text](const auto& lines) {
        for (std::string_view line : lines) {
            text += line;
            text += "\r\n";
        }
    };
    if (format == ScriptFormat::Events)
        append(kEventsFormat);
    else
        append(kAliasesAndScriptFormat);
    return text;
}

} // namespace packhound
