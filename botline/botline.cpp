// Reading a bot line: formatting codes out, then the known texts tried in order.
//
// The known texts are matched by a small pattern matcher of our own rather than by regular
// expressions: this layer links no Qt, so QRegularExpression (PCRE2) is not at hand, and
// std::regex is far too slow for the million lines a second that a big catalogue's intake needs.
// Patterns stay data (knowntexts.cpp), one a sentence, so a new program or language is a line
// there and not code here.

#include "botline/botline.h"

#include "botline/asciichars.h"
#include "botline/knowntexts.h"
#include "botline/printedsize.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace packhound {

namespace {

// Counted in raw bytes, before clean() drops any codes; a line of exactly 4096 is still read.
constexpr std::size_t kLongestLine = 4096;

// Strips spaces alone, which is enough after clean() has turned TABs into spaces and dropped the
// other control bytes. The result is a view into the same bytes, empty for a blank text, and lives
// no longer than they do.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// ---- The line without formatting ----------------------------------------------------------

struct CleanLine {
    // text and lower have the same length, byte for byte, because lowering touches A-Z alone. The
    // matcher relies on this: a position found in one is used in the other.
    std::string text;  // formatting codes dropped, TABs as spaces, trimmed
    std::string lower; // the same with A-Z lowered, for matching
    // How much of text the bold words at its start take ("added", or "[added]"); 0 without.
    std::size_t lead = 0;
    // Whether the line started with a space.
    bool indented = false;
};

// IRC's formatting codes: bold 02, colour 03 (up to two digits, then perhaps a comma and up to two
// more), hex colour 04 (six hex digits, perhaps a comma and six more), reset 0F, monospace 11,
// reverse 16, italic 1D, strike-through 1E, underline 1F. Other control bytes are dropped, except
// TAB, which becomes a space: no field may hold one.
void clean(std::string_view raw, CleanLine& out) {
    // The buffers come from the caller and are used again for the next line, so clear() keeps
    // their capacity. Every field of `out` is written on each call, or a lead or indent of the
    // last line would pass to this one.
    std::string& text = out.text;
    text.clear();
    text.reserve(raw.size());
    // Both are offsets into text as it is being built, not into raw, so codes dropped before or
    // inside the bold words do not shift them.
    std::size_t leadStart = std::string::npos;
    std::size_t leadEnd = std::string::npos;
    bool leadOpen = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const auto c = static_cast<unsigned char>(raw[i]);
        // For "[", bold, "added", bold, "]" the lead starts at 1 and ends at 6. Later bold codes
        // change nothing, as leadStart is set once and leadOpen is false by then.
        if (c == 0x02) {
            // Bold at the very start (perhaps after "[") opens the lead; the next bold closes it.
            if (leadStart == std::string::npos && (text.empty() || text == "[")) {
                leadStart = text.size();
                leadOpen = true;
            } else if (leadOpen) {
                leadEnd = text.size();
                leadOpen = false;
            }
            continue;
        }
        if (c == 0x03) {
            std::size_t j = i + 1;
            for (int n = 0; n < 2 && j < raw.size() && isAsciiDigit(raw[j]); ++n)
                ++j;
            // The comma belongs to the code only when a digit follows it. After 03, "4,12x" leaves
            // "x", while "4,x" leaves ",x", since that comma is the bot's own text.
            if (j > i + 1 && j + 1 < raw.size() && raw[j] == ',' && isAsciiDigit(raw[j + 1])) {
                ++j;
                for (int n = 0; n < 2 && j < raw.size() && isAsciiDigit(raw[j]); ++n)
                    ++j;
            }
            // j is the first byte after the code; the loop's ++i then lands on it. With no digits,
            // j - 1 is i itself and just the code byte is dropped.
            i = j - 1;
            continue;
        }
        if (c == 0x04) {
            std::size_t j = i + 1;
            auto sixHex = [&raw](std::size_t at) {
                if (at + 6 > raw.size())
                    return false;
                return std::all_of(raw.begin() + static_cast<std::ptrdiff_t>(at),
                                   raw.begin() + static_cast<std::ptrdiff_t>(at + 6), isAsciiHex);
            };
            // Fewer than six hex digits are no colour, so they stay in the text and the 04 byte
            // alone goes. The second colour is taken as a whole, comma and six digits, or not at
            // all.
            if (sixHex(j)) {
                j += 6;
                if (j < raw.size() && raw[j] == ',' && sixHex(j + 1))
                    j += 7;
            }
            i = j - 1;
            continue;
        }
        // A TAB, and the no-break space that French typography puts before colons and inside
        // quotes (dinoex's fr.txt), are spaces here.
        if (c == '\t') {
            text.push_back(' ');
            continue;
        }
        // The no-break space is two bytes in UTF-8, c2 a0, so the second is skipped as well.
        if (c == 0xc2 && i + 1 < raw.size() && static_cast<unsigned char>(raw[i + 1]) == 0xa0) {
            text.push_back(' ');
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7f)
            continue;
        text.push_back(static_cast<char>(c));
    }

    // Trim. A lead counts only at the very start, and only with a word in it: iroffer's bold
    // "**" around its headers is no announcement's first words.
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ')
        ++start;
    std::size_t end = text.size();
    while (end > start && text[end - 1] == ' ')
        --end;
    // Must be read before the erasing below, which removes the spaces that tell an indented line.
    out.indented = start > 0;
    out.lead = 0;
    // An indented line has no lead, so the lead's offsets, counted from the start of the untrimmed
    // text, still hold after trimming. The test against end keeps out a lead that would reach into
    // the trailing spaces.
    if (start == 0 && leadEnd != std::string::npos && leadEnd > leadStart && leadEnd <= end) {
        std::size_t leadLength = leadEnd;
        // "[" bold words bold "]" is one lead.
        if (leadStart == 1 && leadLength < end && text[leadLength] == ']')
            ++leadLength;
        // The search for a letter or digit looks between the two bold codes. For "[added]" that is
        // "added", while the lead itself counts the brackets too and is 7.
        const auto* first = text.data() + leadStart;
        const auto* last = text.data() + leadEnd;
        if (std::any_of(first, last, [](char ch) {
                return isAsciiDigit(ch) || (lowerAscii(ch) >= 'a' && lowerAscii(ch) <= 'z');
            }))
            out.lead = leadLength;
    }
    // The tail goes first: erasing the front would move the place that end stands for.
    text.erase(end);
    text.erase(0, start);
    out.lower.resize(text.size());
    std::transform(text.begin(), text.end(), out.lower.begin(), lowerAscii);
}

// ---- Patterns --------------------------------------------------------------------------------

enum class Tok : std::uint8_t { Literal, Number, Size, Text, Word, Md5, Crc32, Duration, Lead };

// Where a token's value goes. The order indexes the arrays in Captures, so Count must stay last.
// Skip is for values that must match but are not kept: they are still written to their slot, which
// build() does not read.
enum class Field : std::uint8_t {
    Skip,
    Pack,
    Gets,
    Slots,
    SlotsUsed,
    SlotsTotal,
    Queue,
    QueueTotal,
    Position,
    Of,
    WaitSeconds,
    WaitMinutes,
    ExactBytes,
    KiloBytes,
    Bytes,
    Record,
    Name,
    Reason,
    Bot,
    OfferBody,
    AnnounceBody,
    StatusBody,
    Md5,
    Crc32,
    Count
};

// compile() fills placeholder tokens by position, so a new member or another order here must be
// followed there.
struct Token {
    Tok type = Tok::Literal;
    Field field = Field::Skip;
    std::string literal;       // lowered; for Literal only
    std::string exact;         // as the pattern writes it
    std::size_t minLength = 0; // for Text
};

// Which pairs of neighbouring bytes a line holds, hashed into a few bits: whether a word can be
// in the line at all, asked before searching for it.
class BytePairs {
public:
    // Different pairs may share a slot, so a set bit means "perhaps" and a clear one means "surely
    // not". The pair "ad" gives 97 * 31 + 100 = 3107, which is slot 35 of 1024.
    static std::size_t slot(char a, char b) {
        return (static_cast<unsigned char>(a) * 31u + static_cast<unsigned char>(b)) % kSlots;
    }
    // Clears the bits of the last line first. A text of one byte has no pairs and leaves them all
    // clear.
    void fill(std::string_view text) {
        m_bits.fill(0);
        for (std::size_t i = 1; i < text.size(); ++i)
            set(slot(text[i - 1], text[i]));
    }
    void set(std::size_t at) { m_bits[at / 64] |= std::uint64_t{1} << (at % 64); }
    bool has(std::size_t at) const { return (m_bits[at / 64] >> (at % 64)) & 1u; }

private:
    static constexpr std::size_t kSlots = 1024;
    std::array<std::uint64_t, kSlots / 64> m_bits{};
};

// A pattern made ready for matching, with cheap tests that let parseBotLine() pass over it without
// running a Matcher. These tests may let through a line that does not match, but must not stop one
// that does.
struct Format {
    // Not owned: points at the table's entry, which must outlive this.
    const KnownText* text = nullptr;
    std::vector<Token> tokens;
    // For a pattern that starts with words: the lowered byte a line must start with, and the
    // first byte of its second word (0 when it has none).
    char first = 0;
    // Known just when the opening literal itself runs on into a second word. If a placeholder
    // comes there it stays 0, and the test is left out.
    char second = 0;
    // For one that does not: a lowered word every matching line holds, and its byte pairs.
    std::string required;
    // Slots from BytePairs::slot(), worked out once here so that a line costs a few bit tests.
    // Empty for a word of one byte, where the search for the word alone decides.
    std::vector<std::size_t> requiredPairs;
};

// One name that a pattern may write in braces, with the kind of token it becomes and the field it
// fills. The minimum length is used by Text tokens.
struct Placeholder {
    std::string_view name;
    Tok type;
    Field field;
    std::size_t minLength;
};

// Names are compared whole, so "queue" and "queuetotal" do not clash. {status} and {*} may match
// nothing, because a line may end where they stand; a name, reason, offer or announcement needs at
// least one byte.
constexpr std::array kPlaceholders = {
    Placeholder{"pack", Tok::Number, Field::Pack, 0},
    Placeholder{"gets", Tok::Number, Field::Gets, 0},
    Placeholder{"slots", Tok::Number, Field::Slots, 0},
    Placeholder{"slotsused", Tok::Number, Field::SlotsUsed, 0},
    Placeholder{"slotstotal", Tok::Number, Field::SlotsTotal, 0},
    Placeholder{"queue", Tok::Number, Field::Queue, 0},
    Placeholder{"queuetotal", Tok::Number, Field::QueueTotal, 0},
    Placeholder{"position", Tok::Number, Field::Position, 0},
    Placeholder{"of", Tok::Number, Field::Of, 0},
    Placeholder{"waitsec", Tok::Number, Field::WaitSeconds, 0},
    Placeholder{"waitmin", Tok::Number, Field::WaitMinutes, 0},
    Placeholder{"exactbytes", Tok::Number, Field::ExactBytes, 0},
    Placeholder{"kb", Tok::Number, Field::KiloBytes, 0},
    Placeholder{"#", Tok::Number, Field::Skip, 0},
    Placeholder{"bytes", Tok::Size, Field::Bytes, 0},
    Placeholder{"record", Tok::Size, Field::Record, 0},
    Placeholder{"name", Tok::Text, Field::Name, 1},
    Placeholder{"reason", Tok::Text, Field::Reason, 1},
    Placeholder{"offer", Tok::Text, Field::OfferBody, 1},
    Placeholder{"announce", Tok::Text, Field::AnnounceBody, 1},
    Placeholder{"status", Tok::Text, Field::StatusBody, 0},
    Placeholder{"*", Tok::Text, Field::Skip, 0},
    Placeholder{"bot", Tok::Word, Field::Bot, 1},
    Placeholder{"_", Tok::Word, Field::Skip, 1},
    Placeholder{"md5", Tok::Md5, Field::Md5, 0},
    Placeholder{"crc32", Tok::Crc32, Field::Crc32, 0},
    Placeholder{"duration", Tok::Duration, Field::WaitSeconds, 0},
    Placeholder{"lead", Tok::Lead, Field::Skip, 0},
};

// Cuts a pattern into literals and placeholders, then derives the quick tests from the tokens. The
// pattern must give at least one token, since the head is read without asking.
Format compile(const KnownText& known) {
    Format format;
    format.text = &known;
    const std::string_view pattern = known.pattern;
    std::size_t i = 0;
    while (i < pattern.size()) {
        if (pattern[i] == '{') {
            const std::size_t close = pattern.find('}', i);
            const std::string_view name = pattern.substr(i + 1, close - i - 1);
            const auto* found = std::find_if(kPlaceholders.begin(), kPlaceholders.end(),
                                             [name](const Placeholder& p) { return p.name == name; });
            // A misspelt placeholder is a fault in the table, never in a bot's line.
            if (found == kPlaceholders.end())
                std::abort();
            format.tokens.push_back({found->type, found->field, {}, {}, found->minLength});
            i = close + 1;
            continue;
        }
        const std::size_t next = std::min(pattern.find('{', i), pattern.size());
        Token literal;
        // Runs of spaces in a pattern are one space, which matches any run of them.
        for (char c : pattern.substr(i, next - i)) {
            // A space is kept unless the literal already ends with one, so "a", two spaces and "b"
            // become "a b". literalAt() then lets that one space match one or more in the line.
            if (c != ' ' || literal.exact.empty() || literal.exact.back() != ' ')
                literal.exact.push_back(c);
        }
        // Both spellings are kept, as the table says for each text whether its case counts. The
        // quick tests below use the lowered one in either case, which can only let more lines
        // through.
        literal.literal = literal.exact;
        std::transform(literal.literal.begin(), literal.literal.end(), literal.literal.begin(), lowerAscii);
        format.tokens.push_back(std::move(literal));
        i = next;
    }
    const Token& head = format.tokens.front();
    // A literal token is never empty, because it is made only where the pattern has a byte other
    // than "{", so front() holds.
    if (head.type == Tok::Literal) {
        format.first = head.literal.front();
        const std::size_t space = head.literal.find(' ');
        if (space != std::string::npos && space + 1 < head.literal.size())
            format.second = head.literal[space + 1];
    } else {
        // Takes the first word of the first literal that is not blank. Any matching line holds
        // that literal, so it holds the word too. A pattern of placeholders alone gets no word and
        // is tried on each line that reaches it.
        for (const Token& token : format.tokens) {
            if (token.type != Tok::Literal)
                continue;
            const std::string_view literal = trimmed(token.literal);
            if (literal.empty())
                continue;
            // Cut at the first space, because the line may have several spaces where the pattern
            // has one, and a plain search for the whole literal would miss it.
            format.required = std::string(literal.substr(0, literal.find(' ')));
            for (std::size_t k = 1; k < format.required.size(); ++k)
                format.requiredPairs.push_back(BytePairs::slot(format.required[k - 1], format.required[k]));
            break;
        }
    }
    return format;
}

// The known texts, and which to try for a line: those that start with the line's first byte, and
// those that start with no word, each list in the order of the texts.
struct KnownFormats {
    // Indices into this are what the two lists below hold. They are 16 bits wide, so the table
    // must not grow past 65,536 texts.
    std::vector<Format> all;
    std::array<std::vector<std::uint16_t>, 256> byFirst;
    std::vector<std::uint16_t> floating;
};

// Compiles the table at the first call and keeps it for the life of the program. The language
// makes that first run happen once even when threads meet here, and afterwards the table is only
// read.
const KnownFormats& knownFormats() {
    static const KnownFormats known = [] {
        KnownFormats built;
        for (const KnownText& text : knownTexts()) {
            const auto at = static_cast<std::uint16_t>(built.all.size());
            built.all.push_back(compile(text));
            // This reference holds until the next push_back, which may move the formats; the lists
            // therefore keep indices and not pointers.
            const Format& format = built.all.back();
            if (format.first != 0)
                built.byFirst[static_cast<unsigned char>(format.first)].push_back(at);
            else
                built.floating.push_back(at);
        }
        // Indices were added in rising order to both lists, which the merge in parseBotLine()
        // needs.
        return built;
    }();
    return known;
}

// ---- Matching --------------------------------------------------------------------------------

struct Captures {
    // Values found by one match, indexed by Field. The views in text point into the CleanLine
    // being matched, so build() must copy what it keeps before the next line is cleaned.
    std::array<std::uint64_t, static_cast<std::size_t>(Field::Count)> number{};
    std::array<std::string_view, static_cast<std::size_t>(Field::Count)> text{};
    std::array<bool, static_cast<std::size_t>(Field::Count)> set{};
    std::optional<PrintedSize> bytes;
    std::optional<PrintedSize> record;

    // Leaves old numbers and texts in place, as clearing the flags is enough: read them through
    // has() first, or a value from another pattern may come back.
    void reset() {
        set.fill(false);
        bytes.reset();
        record.reset();
    }
    void put(Field field, std::uint64_t value) {
        number[static_cast<std::size_t>(field)] = value;
        set[static_cast<std::size_t>(field)] = true;
    }
    void put(Field field, std::string_view value) {
        text[static_cast<std::size_t>(field)] = value;
        set[static_cast<std::size_t>(field)] = true;
    }
    bool has(Field field) const { return set[static_cast<std::size_t>(field)]; }
    std::uint64_t numberOf(Field field) const { return number[static_cast<std::size_t>(field)]; }
    std::string_view textOf(Field field) const { return text[static_cast<std::size_t>(field)]; }
};

// Matches one pattern against one line. It holds references to the format, line and captures, so
// it must not outlive them, and it is made anew for each attempt.
class Matcher {
public:
    Matcher(const Format& format, const CleanLine& line, Captures& captures)
        : m_tokens(format.tokens), m_text(line.text), m_lower(line.lower),
          m_exactCase(format.text->exactCase), m_lead(line.lead), m_captures(captures) {}

    bool run() { return from(0, 0); }

private:
    // A literal at pos, its spaces matching any run of spaces; the end of it, or npos.
    std::size_t literalAt(const Token& token, std::size_t pos) const {
        // The choice of text must go with the choice of literal: a lowered literal against the
        // line as written would fail on any capital.
        const std::string& literal = m_exactCase ? token.exact : token.literal;
        const std::string& text = m_exactCase ? m_text : m_lower;
        for (std::size_t i = 0; i < literal.size(); ++i) {
            if (literal[i] == ' ') {
                if (pos >= text.size() || text[pos] != ' ')
                    return std::string::npos;
                // Takes the whole run of spaces, so the next token starts at a byte that is not a
                // space.
                while (pos < text.size() && text[pos] == ' ')
                    ++pos;
                continue;
            }
            if (pos >= text.size() || text[pos] != literal[i])
                return std::string::npos;
            ++pos;
        }
        return pos;
    }

    // Whether the token after a text could start at pos: a cheap test before trying it.
    bool couldStart(std::size_t ti, std::size_t pos) const {
        const Token& next = m_tokens[ti];
        // At the end of the line only a text that may be empty can still match; the other kinds
        // need at least one byte.
        if (pos >= m_text.size())
            return next.type == Tok::Text && next.minLength == 0;
        switch (next.type) {
        case Tok::Literal:
            return m_exactCase ? m_text[pos] == next.exact.front() : m_lower[pos] == next.literal.front();
        case Tok::Number:
        case Tok::Duration:
            return isAsciiDigit(m_text[pos]);
        case Tok::Md5:
        case Tok::Crc32:
            return isAsciiHex(m_text[pos]);
        // Sizes, words and texts have no simple first byte, so they go to from() for the real
        // test. Answering true costs time at most; a wrong false would lose a match.
        default:
            return true;
        }
    }

    // Matches the tokens from ti on, starting at pos. It goes straight ahead through all kinds but
    // Text, which calls it again for each possible end. Captures of a failed try are not undone: a
    // successful match passes through every token and so writes each field again.
    bool from(std::size_t ti, std::size_t pos) {
        for (; ti < m_tokens.size(); ++ti) {
            const Token& token = m_tokens[ti];
            switch (token.type) {
            case Tok::Literal:
                pos = literalAt(token, pos);
                if (pos == std::string::npos)
                    return false;
                break;
            case Tok::Number: {
                std::uint64_t value = 0;
                std::size_t digits = 0;
                while (pos < m_text.size() && isAsciiDigit(m_text[pos])) {
                    // Fifteen digits fit 64 bits with room to spare, even after build() multiplies
                    // by 1024 or 60. A sixteenth fails the pattern instead of being cut off.
                    if (++digits > 15)
                        return false;
                    value = value * 10 + static_cast<std::uint64_t>(m_text[pos] - '0');
                    ++pos;
                }
                if (digits == 0)
                    return false;
                m_captures.put(token.field, value);
                break;
            }
            case Tok::Size: {
                auto size = readPrintedSize(std::string_view(m_text).substr(pos));
                if (!size)
                    return false;
                // length is how many bytes the size took, so matching goes on right behind it.
                pos += size->length;
                (token.field == Field::Record ? m_captures.record : m_captures.bytes) = size;
                break;
            }
            case Tok::Word: {
                const std::size_t start = pos;
                // A word runs to the next space and gives nothing back. In a pattern it must be
                // followed by a space or the end: for "{bot}:" the word would swallow the colon
                // and the literal would fail.
                while (pos < m_text.size() && m_text[pos] != ' ')
                    ++pos;
                if (pos == start)
                    return false;
                m_captures.put(token.field, std::string_view(m_text).substr(start, pos - start));
                break;
            }
            case Tok::Md5:
            case Tok::Crc32: {
                const std::size_t length = token.type == Tok::Md5 ? 32 : 8;
                if (pos + length > m_text.size())
                    return false;
                for (std::size_t i = pos; i < pos + length; ++i) {
                    if (!isAsciiHex(m_text[i]))
                        return false;
                }
                // A further hex digit means a longer run than the pattern asks for, so the first
                // 32 digits of a 40-digit checksum are not taken for an MD5.
                if (pos + length < m_text.size() && isAsciiHex(m_text[pos + length]))
                    return false;
                m_captures.put(token.field, std::string_view(m_text).substr(pos, length));
                pos += length;
                break;
            }
            case Tok::Duration: {
                // "%i%c%i%c": minutes and seconds, or hours and minutes.
                std::uint64_t total = 0;
                int parts = 0;
                // At most two parts: "1h5m" gives 3600 + 300 = 3900 and "5m30s" gives 330. One
                // part alone will do, and anything after the second is left to the next token.
                while (parts < 2 && pos < m_text.size() && isAsciiDigit(m_text[pos])) {
                    std::uint64_t value = 0;
                    std::size_t digits = 0;
                    // After nine digits a tenth would be read as the unit and fail, so value *
                    // 3600 stays far inside 64 bits.
                    while (pos < m_text.size() && isAsciiDigit(m_text[pos]) && digits < 9) {
                        value = value * 10 + static_cast<std::uint64_t>(m_text[pos] - '0');
                        ++pos;
                        ++digits;
                    }
                    if (pos >= m_text.size())
                        return false;
                    const char unit = m_text[pos++];
                    if (unit == 'h')
                        total += value * 3600;
                    else if (unit == 'm')
                        total += value * 60;
                    else if (unit == 's')
                        total += value;
                    else
                        return false;
                    ++parts;
                }
                if (parts == 0)
                    return false;
                m_captures.put(token.field, total);
                break;
            }
            case Tok::Lead:
                // The lead's length is counted from the start of the line, so the token has a
                // meaning at position 0 only.
                if (pos != 0 || m_lead == 0)
                    return false;
                pos = m_lead;
                break;
            case Tok::Text: {
                // The shortest text that lets the rest match; at the end, all that is left.
                if (ti + 1 == m_tokens.size()) {
                    // Nothing comes after this text, so there is no end to search for, and the
                    // match is complete because it takes the whole rest.
                    const std::string_view rest = trimmed(std::string_view(m_text).substr(pos));
                    if (rest.size() < token.minLength)
                        return false;
                    m_captures.put(token.field, rest);
                    return true;
                }
                // Ends are tried from the nearest outward. If a literal " (" follows, "a (b) (c)"
                // is first cut before "(b)", and before "(c)" only when the rest fails there.
                // Several texts in one pattern nest these searches, so the cost grows with the
                // product of their lengths.
                for (std::size_t end = pos + token.minLength; end <= m_text.size(); ++end) {
                    if (!couldStart(ti + 1, end))
                        continue;
                    const std::string_view piece = trimmed(std::string_view(m_text).substr(pos, end - pos));
                    // end was counted with spaces; trimming may leave less than the minimum, and
                    // then a farther end is tried.
                    if (piece.size() < token.minLength)
                        continue;
                    m_captures.put(token.field, piece);
                    if (from(ti + 1, end))
                        return true;
                }
                return false;
            }
            }
        }
        // The whole line must be used up. A pattern that should allow more words after its last
        // token has to end in a text such as {*}.
        return pos == m_text.size();
    }

    const std::vector<Token>& m_tokens;
    const std::string& m_text;
    const std::string& m_lower;
    bool m_exactCase;
    std::size_t m_lead;
    Captures& m_captures;
};

// ---- From captures to a record ---------------------------------------------------------------

std::optional<std::string> utf8Text(std::string_view text) {
    // No value rather than an empty one, so callers can take a missing name as a reason to reject
    // the match.
    if (text.empty())
        return std::nullopt;
    return bytesAsUtf8(text);
}

// The tail must be given lowered. Bytes outside ASCII are compared as they are, since lowerAscii()
// does not change them.
bool endsWithLowered(std::string_view text, std::string_view loweredTail) {
    if (text.size() < loweredTail.size())
        return false;
    const std::string_view end = text.substr(text.size() - loweredTail.size());
    for (std::size_t i = 0; i < end.size(); ++i) {
        if (lowerAscii(end[i]) != loweredTail[i])
            return false;
    }
    return true;
}

// "2024-03-01 17:05", the date dinoex prints before a name, as ISO 8601.
std::optional<std::string> leadingDate(std::string_view& text) {
    constexpr std::string_view shape = "dddd-dd-dd dd:dd";
    if (text.size() < shape.size())
        return std::nullopt;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == 'd' ? !isAsciiDigit(text[i]) : text[i] != shape[i])
            return std::nullopt;
    }
    // The date must end there: a seventeenth byte other than a space makes it part of a longer
    // word.
    if (text.size() > shape.size() && text[shape.size()] != ' ')
        return std::nullopt;
    std::string iso(text.substr(0, shape.size()));
    // Byte 10 is the space between day and hour, which gives "2024-03-01T17:05".
    iso[10] = 'T';
    text = trimmed(text.substr(shape.size()));
    return iso;
}

// dinoex prints a pack's own limits after its name: " [12.0K Min]", " [3 of 5 DL left]", in
// each language's words.
bool dropLimit(std::string_view& name) {
    if (name.empty() || name.back() != ']')
        return false;
    // The last " [" is the one that belongs to the closing bracket. A limit starts with a digit,
    // so "[Min]" stays in the name, and "[720p]" stays because none of the tails fits it.
    const std::size_t open = name.rfind(" [");
    if (open == std::string_view::npos || open + 2 >= name.size() || !isAsciiDigit(name[open + 2]))
        return false;
    // Leaves out " [" and "]": in "a [5K Min]" open is 1, so six bytes from 3 on give "5K Min".
    const std::string_view inner = name.substr(open + 2, name.size() - open - 3);
    constexpr std::array<std::string_view, 8> tails = {
        "k min",         "k max",        "k asgari", "k azami", "dl left", "téléchargements finis",
        "dl al termine", "indirme kaldı"};
    for (std::string_view tail : tails) {
        // The k of "k min" is the size's unit, so a bracket that ends in "min" without it is kept
        // as part of the name.
        if (endsWithLowered(inner, tail)) {
            name = trimmed(name.substr(0, open));
            return true;
        }
    }
    return false;
}

// Takes the date off the front and limits off the back, and what is left is the name. False when
// nothing is left, which makes build() give up the match.
bool readOffer(std::string_view body, BotLine& line) {
    body = trimmed(body);
    line.date = leadingDate(body);
    // A pack may have several limits one after another. Each true shortens the name, so the loop
    // ends.
    while (dropLimit(body)) {
    }
    line.name = utf8Text(body);
    return line.name.has_value();
}

// Does for an announcement what readOffer() does for a list line, from the outside in: separator,
// date, bracketed size, name. False when no name remains.
bool readAnnouncement(std::string_view body, BotLine& line) {
    body = trimmed(body);
    // proffer's separator before the command; dinoex's is its configured one, a space by default.
    if (body.size() > 2 && body.ends_with(" -"))
        body = trimmed(body.substr(0, body.size() - 2));
    // The date is taken off so that it does not become part of the name; its value is dropped,
    // since an added line carries no date.
    leadingDate(body);
    if (body.size() > 2 && body.front() == '[') {
        const std::size_t close = body.find(']');
        if (close != std::string_view::npos) {
            const auto size = readPrintedSize(body.substr(1, close - 1));
            // The size must fill the bracket. "[350M] a.mkv" closes at 5 and the size takes 4
            // bytes, so it is cut off; a bracket holding other words stays in the name.
            if (size && size->length == close - 1) {
                line.bytes = size->bytes;
                line.bytesRange = size->range;
                body = trimmed(body.substr(close + 1));
            }
        }
    }
    line.name = utf8Text(body);
    return line.name.has_value();
}

// What follows "N of M slots open" in a list header: ", Queue: 1/5", ", Record: 12.3kB/s", and
// others that are not kept, in each language's words.
void readStatusTail(std::string_view tail, BotLine& line) {
    // For ", Queue: 1/5, Record: 12.3kB/s" the parts are an empty one, the queue and the record.
    // Parts without a colon are passed over, and a part that cannot be read leaves its field as it
    // was.
    while (!tail.empty()) {
        const std::size_t comma = tail.find(',');
        const std::string_view part = trimmed(tail.substr(0, comma));
        tail = comma == std::string_view::npos ? std::string_view() : tail.substr(comma + 1);
        const std::size_t colon = part.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string key(trimmed(part.substr(0, colon)));
        std::transform(key.begin(), key.end(), key.begin(), lowerAscii);
        const std::string_view value = trimmed(part.substr(colon + 1));
        if (key == "queue" || key == "attente" || key == "coda" || key == "kuyruk") {
            const std::size_t slash = value.find('/');
            if (slash == std::string_view::npos)
                continue;
            const auto taken = readPrintedSize(value.substr(0, slash));
            const auto all = readPrintedSize(value.substr(slash + 1));
            // Both halves must be read to their last byte and stand for exact counts, where low
            // equals high, not for rounded figures. Queue and total are then set together or not
            // at all.
            if (taken && all && taken->length == slash && all->length == value.size() - slash - 1 &&
                taken->range.low == taken->range.high && all->range.low == all->range.high &&
                all->range.low <= UINT32_MAX && taken->range.low <= UINT32_MAX) {
                line.queue = static_cast<std::uint32_t>(taken->range.low);
                line.queueTotal = static_cast<std::uint32_t>(all->range.low);
            }
        } else if (key == "record" || key == "rekor") {
            const auto rate = readPrintedSize(value);
            // The rate must be followed by "/s" and nothing else, so a plain size under the same
            // key is not taken for a speed.
            if (rate && rate->bytes && value.substr(rate->length) == "/s")
                line.record = rate->bytes;
        }
    }
}

std::optional<std::uint32_t> small(std::uint64_t value) {
    // Too large is no value, never a wrapped one: 4294967297 would otherwise come out as pack 1.
    if (value > UINT32_MAX)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// Whether a found line's name holds a second hit: "a,1.2M #6:b" is two packs, not one name.
bool holdsMoreHits(std::string_view name) {
    // Looks for " #", digits and a colon. In "a,1.2M #6:b" the mark is at 6 and the colon at 9, so
    // there is a second hit; "Show #6" has no colon and stays one name.
    for (std::size_t at = name.find(" #"); at != std::string_view::npos; at = name.find(" #", at + 1)) {
        std::size_t i = at + 2;
        while (i < name.size() && isAsciiDigit(name[i]))
            ++i;
        if (i > at + 2 && i < name.size() && name[i] == ':')
            return true;
    }
    return false;
}

// The fields each kind carries, as a bit set over the order of `packhound-cli parse`.
enum Bit : std::uint32_t {
    // Besides the record's fields these bits drive the printing: keepKindsFields() and
    // formatBotLine() both take them from fieldsOf(), so a field that a kind should carry has to
    // be added there for either to let it through.
    PackBit = 1u << 0,
    GetsBit = 1u << 1,
    BytesBit = 1u << 2,
    NameBit = 1u << 3,
    DateBit = 1u << 4,
    GroupBit = 1u << 5,
    SlotsBit = 1u << 6,
    SlotsTotalBit = 1u << 7,
    QueueBit = 1u << 8,
    QueueTotalBit = 1u << 9,
    RecordBit = 1u << 10,
    PositionBit = 1u << 11,
    OfBit = 1u << 12,
    WaitBit = 1u << 13,
    ReasonBit = 1u << 14,
    ChannelBit = 1u << 15,
    Md5Bit = 1u << 16,
    Crc32Bit = 1u << 17,
    BotBit = 1u << 18,
};

std::uint32_t fieldsOf(BotLineKind kind) {
    // There is no default case, so a compiler that warns about unhandled enumerators points out a
    // new kind here. Until it is given fields, it would carry none.
    switch (kind) {
    case BotLineKind::None:
        return 0;
    case BotLineKind::Offer:
        return PackBit | GetsBit | BytesBit | NameBit | DateBit | GroupBit;
    case BotLineKind::Status:
        return SlotsBit | SlotsTotalBit | QueueBit | QueueTotalBit | RecordBit;
    case BotLineKind::Sending:
        return PackBit | NameBit | BytesBit;
    case BotLineKind::Queued:
        return PackBit | PositionBit | OfBit | NameBit;
    case BotLineKind::Retry:
        return WaitBit | ReasonBit;
    case BotLineKind::Refused:
        return ReasonBit | ChannelBit;
    case BotLineKind::ListRefused:
        return WaitBit;
    case BotLineKind::Closed:
        return ReasonBit | ChannelBit;
    case BotLineKind::Completed:
        return BytesBit | Md5Bit;
    case BotLineKind::Removed:
        return NameBit;
    case BotLineKind::Pending:
    case BotLineKind::Ignored:
        return WaitBit;
    case BotLineKind::Info:
        return PackBit | NameBit | BytesBit | GetsBit | Md5Bit | Crc32Bit;
    case BotLineKind::Found:
        return PackBit | NameBit | BytesBit | BotBit;
    case BotLineKind::Added:
        return PackBit | NameBit | BytesBit;
    }
    return 0;
}

template <typename T> void keepIf(std::uint32_t fields, std::uint32_t bit, std::optional<T>& value) {
    if ((fields & bit) == 0)
        value.reset();
}

// Leaves only the fields that the kind carries.
void keepKindsFields(BotLine& line) {
    // A pattern may capture more than its kind has fields for, and this cuts that away, so a
    // caller does not find a value under a kind that does not define it.
    const std::uint32_t fields = fieldsOf(line.kind);
    keepIf(fields, PackBit, line.pack);
    keepIf(fields, GetsBit, line.gets);
    keepIf(fields, BytesBit, line.bytes);
    // The range goes with the size under the same bit: one without the other would be half a
    // value.
    keepIf(fields, BytesBit, line.bytesRange);
    keepIf(fields, NameBit, line.name);
    keepIf(fields, DateBit, line.date);
    keepIf(fields, GroupBit, line.group);
    keepIf(fields, SlotsBit, line.slots);
    keepIf(fields, SlotsTotalBit, line.slotsTotal);
    keepIf(fields, QueueBit, line.queue);
    keepIf(fields, QueueTotalBit, line.queueTotal);
    keepIf(fields, RecordBit, line.record);
    keepIf(fields, PositionBit, line.position);
    keepIf(fields, OfBit, line.of);
    keepIf(fields, WaitBit, line.wait);
    // For a refusal the reason is the Refusal value, which formatBotLine() prints under "reason",
    // so the free text is dropped although the kind has ReasonBit.
    if (line.kind == BotLineKind::Refused)
        line.reason.reset();
    else
        keepIf(fields, ReasonBit, line.reason);
    if (line.kind != BotLineKind::Refused)
        line.refusal.reset();
    keepIf(fields, ChannelBit, line.channel);
    keepIf(fields, Md5Bit, line.md5);
    keepIf(fields, Crc32Bit, line.crc32);
    keepIf(fields, BotBit, line.bot);
}

// The bot's own words, without iroffer's "**" around them.
std::string_view ownWords(std::string_view text) {
    // Trimmed before and after: the first lets the stars be seen at the ends, the second takes the
    // spaces inside them. "** Try later **" gives "Try later", and a text of stars alone gives an
    // empty view.
    text = trimmed(text);
    while (text.starts_with("*"))
        text.remove_prefix(1);
    while (text.ends_with("*"))
        text.remove_suffix(1);
    return trimmed(text);
}

// The record that a match gives, or nothing when its fields do not hold up.
std::optional<BotLine> build(const Format& format, const Captures& c, const CleanLine& clean) {
    // Starts from what the table says of the text: its kind, and a refusal or wait that its words
    // imply. Captured values come after and replace the table's wait when the line prints one.
    BotLine line;
    line.kind = format.text->kind;
    line.refusal = format.text->refusal;
    line.wait = format.text->wait;

    // A number too large for its field counts as absent here; the switch below decides for which
    // kinds that spoils the match.
    auto number = [&c](Field field) { return c.has(field) ? small(c.numberOf(field)) : std::nullopt; };
    line.pack = number(Field::Pack);
    line.gets = number(Field::Gets);
    line.slotsTotal = number(Field::SlotsTotal);
    line.slots = number(Field::Slots);
    // The total must already be read here, since free slots are the total less the used ones: 3
    // used of 10 leaves 7. More used than there are gives 0, because the unsigned difference would
    // wrap.
    if (c.has(Field::SlotsUsed) && line.slotsTotal) {
        const std::uint64_t used = c.numberOf(Field::SlotsUsed);
        line.slots = used >= *line.slotsTotal ? 0 : static_cast<std::uint32_t>(*line.slotsTotal - used);
    }
    line.queue = number(Field::Queue);
    line.queueTotal = number(Field::QueueTotal);
    line.position = number(Field::Position);
    line.of = number(Field::Of);
    if (c.has(Field::WaitSeconds))
        line.wait = c.numberOf(Field::WaitSeconds);
    if (c.has(Field::WaitMinutes))
        line.wait = c.numberOf(Field::WaitMinutes) * 60;
    if (c.bytes) {
        line.bytes = c.bytes->bytes;
        line.bytesRange = c.bytes->range;
    }
    // Comes after the printed size so that an exact count in the same line replaces the rounded
    // one; its range is that single value.
    if (c.has(Field::ExactBytes)) {
        line.bytes = c.numberOf(Field::ExactBytes);
        line.bytesRange = ByteRange{*line.bytes, *line.bytes};
    }
    if (c.has(Field::KiloBytes)) {
        // Whole kB, cut down: the bytes lie in the next 1024.
        line.bytes = c.numberOf(Field::KiloBytes) * 1024;
        // 5 kB becomes 5120, with a range from 5120 to 6143.
        line.bytesRange = ByteRange{*line.bytes, *line.bytes + 1023};
    }
    if (c.record)
        line.record = c.record->bytes;
    if (c.has(Field::Name)) {
        line.name = utf8Text(c.textOf(Field::Name));
        if (!line.name)
            return std::nullopt;
    }
    if (c.has(Field::Reason))
        line.reason = utf8Text(ownWords(c.textOf(Field::Reason)));
    if (c.has(Field::Bot))
        line.bot = utf8Text(c.textOf(Field::Bot));
    if (c.has(Field::Md5)) {
        std::string md5(c.textOf(Field::Md5));
        // Stored lowered whatever case the bot used, so equal checksums compare equal as strings.
        std::transform(md5.begin(), md5.end(), md5.begin(), lowerAscii);
        line.md5 = std::move(md5);
    }
    if (c.has(Field::Crc32)) {
        std::string crc(c.textOf(Field::Crc32));
        std::transform(crc.begin(), crc.end(), crc.begin(), lowerAscii);
        line.crc32 = std::move(crc);
    }
    // The bodies come last because they fill several fields of the record themselves. A bracketed
    // size found by readAnnouncement() replaces one set above.
    if (c.has(Field::OfferBody) && !readOffer(c.textOf(Field::OfferBody), line))
        return std::nullopt;
    if (c.has(Field::AnnounceBody) && !readAnnouncement(c.textOf(Field::AnnounceBody), line))
        return std::nullopt;
    if (c.has(Field::StatusBody))
        readStatusTail(c.textOf(Field::StatusBody), line);

    switch (line.kind) {
    case BotLineKind::Offer:
    case BotLineKind::Sending:
    case BotLineKind::Found:
    case BotLineKind::Added:
        // Pack 0 and a number past 32 bits are refused, but a pattern that has no pack number is
        // let through. Returning nothing here does not end the reading: parseBotLine() goes on to
        // the next text.
        if (c.has(Field::Pack) && (!line.pack || *line.pack == 0))
            return std::nullopt;
        break;
    case BotLineKind::Status:
        // A status is of use only with both numbers, and used slots without a total have set
        // neither.
        if (!line.slots || !line.slotsTotal)
            return std::nullopt;
        break;
    case BotLineKind::Retry:
    case BotLineKind::Closed:
        // When the pattern caught no reason, the bot's whole line without its stars serves as one.
        if (!line.reason)
            line.reason = utf8Text(ownWords(clean.text));
        break;
    default:
        break;
    }
    if (line.kind == BotLineKind::Found && line.name && holdsMoreHits(*line.name))
        return std::nullopt;
    // Runs last, after the checks above have seen the fields as they were captured.
    keepKindsFields(line);
    return line;
}

// Writes a TAB, the key, "=" and the value. The TAB comes first, so the fields can follow the
// kind's name directly and no separator is left at the end.
void putNumber(std::string& out, std::string_view key, std::uint64_t value) {
    out.push_back('\t');
    out.append(key);
    out.push_back('=');
    out.append(std::to_string(value));
}

// The value is written without escaping. Names and reasons cannot hold a TAB because clean() has
// replaced them; they may hold "=", so a reader must split at the first one.
void putText(std::string& out, std::string_view key, std::string_view value) {
    out.push_back('\t');
    out.append(key);
    out.push_back('=');
    out.append(value);
}

} // namespace

// Tries the texts in the order of the table and returns the first that both matches and builds, so
// a narrow text has to stand before a wider one that would take its lines. A line that none fits
// gives a BotLine as constructed. The result owns its strings and does not point into the buffers
// used here.
BotLine parseBotLine(std::string_view raw) {
    // One buffer a thread: the intake calls this for every line, and most lines are short.
    thread_local CleanLine line;
    // An IRC line holds at most 512 bytes; anything far longer is no bot's line, and the matcher's
    // search for where a text ends must not meet one.
    if (raw.size() > kLongestLine)
        return {};
    clean(raw, line);
    // A line of codes and spaces alone is empty by now; the front() below needs at least one byte.
    if (line.text.empty())
        return {};
    const KnownFormats& known = knownFormats();
    // The first byte of the line's second word, for the texts that start with two words.
    const std::size_t firstSpace = line.lower.find(' ');
    // With no space in the line firstSpace is npos, the search from there finds nothing either,
    // and second becomes 0. Patterns that ask for a second word are then passed over.
    const std::size_t secondWord = line.lower.find_first_not_of(' ', firstSpace);
    const char second = secondWord == std::string::npos ? '\0' : line.lower[secondWord];
    // Still holds the pairs of the thread's last line, so pairsFilled must start false on each
    // call. The pairs are worked out when the first floating text asks for them.
    thread_local BytePairs pairs;
    bool pairsFilled = false;

    Captures captures;
    const auto& starting = known.byFirst[static_cast<unsigned char>(line.lower.front())];
    const auto& floating = known.floating;
    std::size_t s = 0;
    std::size_t f = 0;
    while (s < starting.size() || f < floating.size()) {
        // Merges the two rising lists back into the order of the table. With starting texts 2 and
        // 9 and floating text 4, the order is 2, 4, 9; taking one list after the other would let a
        // later text win over an earlier one.
        const bool takeStarting = f == floating.size() || (s < starting.size() && starting[s] < floating[f]);
        const Format& format = known.all[takeStarting ? starting[s++] : floating[f++]];
        if (takeStarting) {
            if (format.second != 0 && format.second != second)
                continue;
        } else if (!format.required.empty()) {
            if (!pairsFilled) {
                pairs.fill(line.lower);
                pairsFilled = true;
            }
            // The bit tests come first because they are cheap, but pairs can share a slot, so the
            // search has to confirm the word.
            if (!std::all_of(format.requiredPairs.begin(), format.requiredPairs.end(),
                             [](std::size_t at) { return pairs.has(at); }) ||
                line.lower.find(format.required) == std::string::npos)
                continue;
        }
        if (format.text->indented && !line.indented)
            continue;
        // The last pattern may have left values behind, even one that failed halfway, and build()
        // would take them for this one's.
        captures.reset();
        if (!Matcher(format, line, captures).run())
            continue;
        // A match whose fields do not hold up is treated like no match, and the next text gets its
        // turn.
        if (auto built = build(format, captures, line))
            return std::move(*built);
    }
    return {};
}

// These words open each line that formatBotLine() writes, so changing one changes that output.
std::string_view botLineKindName(BotLineKind kind) {
    switch (kind) {
    case BotLineKind::None:
        return "none";
    case BotLineKind::Offer:
        return "offer";
    case BotLineKind::Status:
        return "status";
    case BotLineKind::Sending:
        return "sending";
    case BotLineKind::Queued:
        return "queued";
    case BotLineKind::Retry:
        return "retry";
    case BotLineKind::Refused:
        return "refused";
    case BotLineKind::ListRefused:
        return "list-refused";
    case BotLineKind::Closed:
        return "closed";
    case BotLineKind::Completed:
        return "completed";
    case BotLineKind::Removed:
        return "removed";
    case BotLineKind::Pending:
        return "pending";
    case BotLineKind::Ignored:
        return "ignored";
    case BotLineKind::Info:
        return "info";
    case BotLineKind::Found:
        return "found";
    case BotLineKind::Added:
        return "added";
    }
    return "none";
}

// Printed as the "reason" of a refused line, in place of the bot's own words.
std::string_view refusalName(Refusal refusal) {
    switch (refusal) {
    case Refusal::NoSuchPack:
        return "no-such-pack";
    case Refusal::Locked:
        return "locked";
    case Refusal::ChannelRequired:
        return "channel-required";
    case Refusal::VoiceRequired:
        return "voice-required";
    case Refusal::Banned:
        return "banned";
    case Refusal::Duplicate:
        return "duplicate";
    case Refusal::Other:
        return "other";
    }
    return "other";
}

// Writes the record as one line, the kind and then key=value fields with a TAB before each, and no
// line end. A queued line may read "queued", "pack=7", "position=2", "of=5", "name=a.zip". Fields
// without a value are left out, and the byte range is not printed.
std::string formatBotLine(const BotLine& line) {
    std::string out(botLineKindName(line.kind));
    const std::uint32_t fields = fieldsOf(line.kind);
    // The order of each kind's fields is the order of this list, which follows the table of kinds.
    auto number = [&](std::uint32_t bit, std::string_view key, const auto& value) {
        // The bits are tested again although parseBotLine() has already cut the record to them,
        // because a caller may pass one that was filled by hand.
        if ((fields & bit) != 0 && value)
            putNumber(out, key, *value);
    };
    auto text = [&](std::uint32_t bit, std::string_view key, const std::optional<std::string>& value) {
        if ((fields & bit) != 0 && value)
            putText(out, key, *value);
    };
    switch (line.kind) {
    case BotLineKind::Info:
        number(PackBit, "pack", line.pack);
        text(NameBit, "name", line.name);
        number(BytesBit, "bytes", line.bytes);
        number(GetsBit, "gets", line.gets);
        text(Md5Bit, "md5", line.md5);
        text(Crc32Bit, "crc32", line.crc32);
        return out;
    case BotLineKind::Queued:
        number(PackBit, "pack", line.pack);
        number(PositionBit, "position", line.position);
        number(OfBit, "of", line.of);
        text(NameBit, "name", line.name);
        return out;
    case BotLineKind::Refused:
        // Takes the refusal and not line.reason, which keepKindsFields() clears for this kind.
        if (line.refusal)
            putText(out, "reason", refusalName(*line.refusal));
        text(ChannelBit, "channel", line.channel);
        return out;
    default:
        break;
    }
    // An offer gives its size before its name, as its line does; sending, found and added give
    // the name first.
    number(PackBit, "pack", line.pack);
    number(GetsBit, "gets", line.gets);
    if (line.kind == BotLineKind::Offer) {
        number(BytesBit, "bytes", line.bytes);
        text(NameBit, "name", line.name);
    } else {
        text(NameBit, "name", line.name);
        number(BytesBit, "bytes", line.bytes);
    }
    text(DateBit, "date", line.date);
    text(GroupBit, "group", line.group);
    number(SlotsBit, "slots", line.slots);
    number(SlotsTotalBit, "slots-total", line.slotsTotal);
    number(QueueBit, "queue", line.queue);
    number(QueueTotalBit, "queue-total", line.queueTotal);
    number(RecordBit, "record", line.record);
    number(WaitBit, "wait", line.wait);
    text(ReasonBit, "reason", line.reason);
    text(ChannelBit, "channel", line.channel);
    text(Md5Bit, "md5", line.md5);
    text(BotBit, "bot", line.bot);
    return out;
}

// Keeps well-formed UTF-8 as it is and turns each other byte above 7f into its Latin-1 character,
// so the result is always valid UTF-8. The choice is made at each position, not for the whole
// text, and a line that mixes both encodings keeps its good parts.
std::string bytesAsUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // The length of a well-formed UTF-8 sequence starting here, or 0.
        std::size_t length = 0;
        // The limits for the second byte. They are narrower after four lead bytes: e0 and f0 would
        // allow overlong forms, ed would allow surrogates, and f4 would go past U+10FFFF.
        unsigned char low = 0x80;
        unsigned char high = 0xbf;
        // c0 and c1 are left out because they could only begin overlong forms of ASCII.
        if (c >= 0xc2 && c <= 0xdf) {
            length = 2;
        } else if (c >= 0xe0 && c <= 0xef) {
            length = 3;
            if (c == 0xe0)
                low = 0xa0;
            else if (c == 0xed)
                high = 0x9f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            length = 4;
            if (c == 0xf0)
                low = 0x90;
            else if (c == 0xf4)
                high = 0x8f;
        }
        // A sequence cut off by the end of the text is not valid, and its bytes are then taken one
        // at a time.
        bool valid = length != 0 && i + length <= bytes.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            valid = k == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xbf);
        }
        if (valid) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            // Latin-1: the byte is the code point.
            out.push_back(static_cast<char>(0xc0 | (c >> 6)));
            // e9 gives c3 and a9, the two bytes of "é". One byte is consumed, so the next is
            // looked at afresh and may begin a sequence of its own.
            out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
            ++i;
        }
    }
    return out;
}

} // namespace packhound
