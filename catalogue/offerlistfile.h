#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace packhound {

class Catalogue;
class ClientEventDispatcher;

// An offer list file records the catalogue as the client events that would build it, three lines
// to a record: the event name, a nick and the event's text. Each bot is a join record whose text is
// "^HIGHLIGHT^" or "UNKNOWN", followed by one text record per pack, in creation order, whose text
// is "#", the pack's number (or -1, -2, -3 for its kind), a space and the pack's kept bytes
// (Pack::kept): its normalised text where that is all ASCII, as files of earlier versions hold it.

/// Lines longer than this are cut; the rest of such a line is skipped.
inline constexpr std::size_t kMaxOfferListLine = 1023;

/// How far a line may run before its line end. The writer's lines are about a kilobyte at most; a
/// file with a longer one is taken for no offer list rather than read on through, byte by byte.
inline constexpr std::size_t kMaxOfferListLineSpan = std::size_t{1} << 20;

/// The largest file taken for an offer list, far beyond any catalogue: 5,000 bots with 52 packs
/// each, every one a full IRC line, come to about 140 MB. Reading a larger one would hold the
/// window for seconds.
inline constexpr std::uintmax_t kMaxOfferListFileBytes = std::uintmax_t{256} << 20;

/// Writes every bot of the catalogue and its packs; lines end with CR LF.
void writeOfferList(std::ostream& out, const Catalogue& catalogue);

/// Opens the file at path for reading as an offer list. Only a regular file (or a link to one)
/// opens: a folder reads as empty, which would clear the catalogue, and a FIFO or a device such as
/// /dev/zero would block or never end. False when it is not one or cannot be opened.
bool openOfferListFile(const std::string& path, std::ifstream& in);

/// Whether the stream may be played back as an offer list: it is empty, as the writer leaves an
/// empty catalogue, or at least one of its records names a client event. Anything else (a text
/// file chosen by mistake) would only empty the catalogue. Nor is a stream of more than
/// kMaxOfferListFileBytes, or one with a line that runs past kMaxOfferListLineSpan bytes without
/// its end. Rewinds the stream to its start.
bool isOfferList(std::istream& in);

/// What the user is told when a file holds no offer list; the catalogue stays as it was.
std::string notAnOfferListMessage(std::string_view path);

/// Plays a file back, three lines at a time, as client events through the dispatch to `events`.
/// A text record in the writer's pack form goes straight back to its bot, when the catalogue holds
/// it, as the pack it was: the number, kind and text that were saved. Lines end at LF (a CR before
/// it is dropped), at a NUL, or after kMaxOfferListLine bytes; lines missing at the end read as
/// empty. Reading ends at a line that runs past kMaxOfferListLineSpan bytes. Redrawing of the tree
/// is suspended while the file is read.
void readOfferList(std::istream& in, ClientEventDispatcher& events, Catalogue& catalogue);

/// A pack as a text record of the writer holds it.
struct SavedPack {
    int number;
    std::string_view text;
};

/// The pack in a text record's text when it has the writer's form: "#", a pack number from 1 to
/// 9999 without leading zeros or one of -1, -2, -3, one space, then a non-empty text of the
/// bytes a kept line can hold (32 to 255).
std::optional<SavedPack> parseSavedPack(std::string_view text);

} // namespace packhound
