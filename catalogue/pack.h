#pragma once

#include "botline/botline.h"
#include "catalogue/catalogueobserver.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace packhound {

class Bot;

/// What an offer line gives, read once when it came, so that nothing reads it again to show,
/// sort or search. Texts are UTF-8 and empty where the line gives none.
struct OfferFields {
    std::optional<std::uint32_t> pack;
    std::optional<std::uint32_t> gets;
    /// The printed size times its unit, 1024-based.
    std::optional<std::uint64_t> bytes;
    /// Where the true size lies, given how it was printed; set with bytes.
    std::optional<ByteRange> bytesRange;
    std::string name;
    /// ISO 8601.
    std::string date;
    std::string group;
    bool operator==(const OfferFields&) const = default;
};

/// One line of a bot's offer list: a numbered pack, or a note, header or summary line.
class Pack {
public:
    /// A line of that number or kind, normalised and as kept (keepLine); `continues` is the pack it
    /// hangs below as a continuation, null for the bot's direct lines. Its bot places it.
    Pack(Bot& owner, int number, std::string_view line, std::string_view kept, Pack* continues);
    ~Pack() = default;
    Pack(const Pack&) = delete;
    Pack& operator=(const Pack&) = delete;

    bool isNote() const;
    bool isHeader() const;
    bool isSummary() const;
    bool isNumbered() const { return number >= 0; }
    /// The picture it shows with (TreeImage).
    int image() const { return isNumbered() ? TreeImage::NumberedPack : TreeImage::TextLine; }

    /// Takes a new line: normalised, and as kept.
    void setText(std::string_view line, std::string_view kept);
    /// Keeps what the line was read into when it is an offer; anything else keeps no fields.
    void setFields(const BotLine& line);
    /// The offer's fields; null when the line was read as no offer.
    const OfferFields* offer() const { return m_offer ? &*m_offer : nullptr; }
    /// The line with its bytes above 127, as it is saved.
    const std::string& kept() const { return m_kept.empty() ? text : m_kept; }
    /// The kept line as UTF-8, bytes that are not valid UTF-8 read as Latin-1: what is shown and
    /// searched. For an all-ASCII line it is the normalised text.
    const std::string& shownText() const { return m_shown.empty() ? kept() : m_shown; }

    /// The normalised line, which classification and merging read.
    std::string text;
    const int number;
    Bot& owner;
    /// The pack whose entry this continuation note hangs below; null for the bot's direct lines.
    Pack* const continues;
    /// The notes that continue this line, in order of arrival.
    std::vector<Pack*> continuations;
    /// Where it stands among its siblings as shown: the bot's direct lines, or the continuations
    /// of the line it continues.
    int row = 0;

private:
    // Empty while they equal the form before them, as they do for every all-ASCII line.
    std::string m_kept;
    std::string m_shown;
    // In place: a list of thousands of offers is no thousands of allocations more.
    std::optional<OfferFields> m_offer;
};

/// The order of a bot's direct entries: headers, notes, numbered packs by number, summaries.
bool packLess(const Pack& a, const Pack& b);

} // namespace packhound
