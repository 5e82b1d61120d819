// Bot lines are outside input: any bytes. Reading one must never fault, and what it gives must
// hold up: a record whose fields fit its kind, a printed form that is one line of UTF-8 with a TAB
// only between fields, and sizes inside their own ranges.

#include "botline/botline.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(std::string_view raw) {
    using namespace packhound;
    const BotLine line = parseBotLine(raw);
    const std::string printed = formatBotLine(line);

    if (printed.find('\n') != std::string::npos || printed.find('\r') != std::string::npos)
        std::abort();
    if (bytesAsUtf8(printed) != printed)
        std::abort();
    if (line.kind == BotLineKind::None && printed != "none")
        std::abort();
    // Every TAB stands before a key=value: as many TABs as '=' signs right after a key.
    std::size_t tabs = 0;
    for (std::size_t at = printed.find('\t'); at != std::string::npos; at = printed.find('\t', at + 1)) {
        ++tabs;
        const std::size_t equals = printed.find('=', at);
        const std::size_t nextTab = printed.find('\t', at + 1);
        if (equals == std::string::npos || (nextTab != std::string::npos && equals > nextTab))
            std::abort();
    }
    if ((line.kind == BotLineKind::Refused) != line.refusal.has_value())
        std::abort();
    if (line.bytes && line.bytesRange &&
        (*line.bytes < line.bytesRange->low || *line.bytes > line.bytesRange->high))
        std::abort();
    if (line.bytes && !line.bytesRange)
        std::abort();
    if (line.kind == BotLineKind::Status && !(line.slots && line.slotsTotal))
        std::abort();
    for (const auto* text : {&line.name, &line.reason, &line.date, &line.bot, &line.md5, &line.crc32}) {
        if (*text && (text->value().empty() || text->value().find('\t') != std::string::npos))
            std::abort();
    }
    // The same line read twice reads the same.
    if (!(parseBotLine(raw) == line))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    check(input);
    std::size_t start = 0;
    while (start < input.size()) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        check(input.substr(start, end - start));
        start = end + 1;
    }
    return 0;
}
