// Names beyond ASCII: kept beside the normalised line, shown and searched as UTF-8, saved as the
// bytes that came, while classification and merging read only the normalised line.

#include "catalogue/ansitext.h"
#include "catalogue/catalogue.h"
#include "catalogue/cataloguewalk.h"
#include "catalogue/clientevent.h"
#include "catalogue/headlesshost.h"
#include "catalogue/intake.h"
#include "catalogue/offerlistfile.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

using namespace packhound;

namespace {

// Raw lines as bots send them: UTF-8 from newer servers, Latin-1 bytes from older ones.
const std::string kCyrillic =
    "#1 3x [700M] \xd0\xa0\xd0\xb5\xd0\xbc\xd0\xb0\xd1\x81\xd1\x82\xd0\xb5\xd1\x80.mkv";
// The bytes of the name all lie above 127, so normalising drops them together with the space that
// follows, and "[350M] - 01.mkv" is left.
const std::string kJapanese =
    "#2 1x [350M] \xe9\x80\xb2\xe6\x92\x83\xe3\x81\xae\xe5\xb7\xa8\xe4\xba\xba - 01.mkv";
// Here 0xe9 stands before a space, which no UTF-8 sequence allows, so the line can't be read as
// UTF-8 and is shown by its Latin-1 letters.
const std::string kLatin1 = "#3 2x [1.2G] Caf\xe9 Cr\xe8me.avi";

// One catalogue that can be filled by talk or from a file, so that a saved and a loaded state can
// be compared through the same calls.
struct Loaded {
    Loaded() {
        catalogue.setBotTest([](std::string_view) { return true; });
        events.subscribe(catalogue);
    }
    void load(const std::string& bytes) {
        std::istringstream in(bytes);
        readOfferList(in, events, catalogue);
    }
    std::string save() const {
        std::ostringstream out;
        writeOfferList(out, catalogue);
        return out.str();
    }
    // Adds the bot first, because text from a nick outside the catalogue is not kept, and then
    // hands the lines straight to the catalogue without the dispatcher.
    void say(const std::string& nick, const std::vector<std::string>& lines) {
        catalogue.addBot("#chan", nick);
        for (const auto& line : lines)
            catalogue.onChannelText(nick, line);
    }
    // Every line with what a save and a look at it give: number, normalised, kept and shown form.
    std::vector<std::tuple<int, std::string, std::string, std::string>> lines(const std::string& nick) const {
        std::vector<std::tuple<int, std::string, std::string, std::string>> out;
        // An unknown nick gives an empty list, just like a bot without lines.
        if (const Bot* bot = catalogue.find(nick)) {
            for (const auto& p : bot->packs())
                out.emplace_back(p->number, p->text, p->kept(), p->shownText());
        }
        return out;
    }

    HeadlessHost host;
    Catalogue catalogue{host};
    ClientEventDispatcher events;
};

} // namespace

// Compares the three forms of a stored line. In the row for pack 5, the normalised form loses the
// two bytes of the accented letter and the spaces around them shrink to one, while the kept form
// has the letter with one space on each side; the colour code is gone from both.
TEST(KeptNamesTest, EachLineKeepsItsBytesBeyondAsciiBesideTheNormalisedLine) {
    struct Case {
        const char* what;
        std::string raw;
        int number;
        std::string text; // normalised: what classification and merging read
        std::string kept;
        std::string shown;
    } cases[] = {
        {"an all-ASCII line is one form", "#4 1x [1M] \x02plain\x02.zip", 4, "#4 1x [1M] plain.zip",
         "#4 1x [1M] plain.zip", "#4 1x [1M] plain.zip"},
        {"Cyrillic in UTF-8 shows as it came", kCyrillic, 1, "#1 3x [700M] .mkv", kCyrillic, kCyrillic},
        {"Japanese in UTF-8 shows as it came; a space after it stays", kJapanese, 2, "#2 1x [350M] - 01.mkv",
         kJapanese, kJapanese},
        {"Latin-1 is kept as bytes and shown as its letters", kLatin1, 3, "#3 2x [1.2G] CafCrme.avi", kLatin1,
         "#3 2x [1.2G] Caf\xc3\xa9 Cr\xc3\xa8me.avi"},
        {"spaces shrink in the kept form as in the normalised one",
         "#5 1x [1M]  \xc3\xa9  \x03"
         "4 x.zip",
         5, "#5 1x [1M] 4 x.zip", "#5 1x [1M] \xc3\xa9 4 x.zip", "#5 1x [1M] \xc3\xa9 4 x.zip"},
        {"a line that is all beyond ASCII is a note kept whole",
         "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82", LineCode::NotOffer, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded source;
        source.say("Zed|dcc", {c.raw});
        const auto lines = source.lines("Zed|dcc");
        // NotOffer marks the row where nothing is stored: all its bytes lie above 127, so the
        // normalised line is empty, and an empty line is no offer.
        if (c.number == LineCode::NotOffer) {
            EXPECT_TRUE(lines.empty()) << "no offer words, no line: classification is as before";
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], std::make_tuple(c.number, c.text, c.kept, c.shown));
        EXPECT_EQ(normaliseLine(c.raw), c.text);
        // Calls the two functions directly as well, to show that number and text come from the
        // normalised line alone and the kept bytes have no say in them.
        EXPECT_EQ(classifyLine(normaliseLine(c.raw)), c.number);
    }
}

// The three lines share pack number 1, so each replaces the one before. The kept form must change
// together with the text, or a save would write the old name under the new line.
TEST(KeptNamesTest, ALineThatMergesTakesTheKeptFormOfTheNewLine) {
    Loaded source;
    source.say("Zed|dcc", {"#1 1x [1M] old.zip", "#1 2x [1M] \xd0\xbd\xd0\xbe\xd0\xb2\xd1\x8b\xd0\xb9.zip"});
    const auto lines = source.lines("Zed|dcc");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(std::get<2>(lines[0]), "#1 2x [1M] \xd0\xbd\xd0\xbe\xd0\xb2\xd1\x8b\xd0\xb9.zip");
    source.say("Zed|dcc", {"#1 2x [1M] plain.zip"});
    // The new line needs no separate kept form, so this fails if the Cyrillic one is left behind.
    EXPECT_EQ(std::get<2>(source.lines("Zed|dcc")[0]), "#1 2x [1M] plain.zip")
        << "an ASCII line drops the old kept form";
}

// Goes from talk to file, to a second catalogue and back to a file. The lines include a header and
// a note with a Latin-1 byte, so more than offers is covered.
TEST(KeptNamesTest, AFileKeepsTheBytesAndLoadsThemBack) {
    Loaded source;
    // Bots come in nick order, as a file lists them.
    source.say("Ann|xdcc", {"#7 1x [1M] plain.zip"});
    source.say("Zed|dcc",
               {"** 3 packs ** 1 of 2 slots open", kCyrillic, kJapanese, kLatin1, "-= caf\xe9 =-"});
    const std::string file = source.save();
    // The record puts the pack number before the line, which has its own: "#1 #1 3x [700M] ...".
    // substr(1, 1) takes the single digit after "#", so this works for numbers below 10 only.
    for (const std::string& kept : {kCyrillic, kJapanese, kLatin1})
        EXPECT_NE(file.find("\r\n#" + kept.substr(1, 1) + " " + kept + "\r\n"), std::string::npos) << kept;

    Loaded loaded;
    loaded.load(file);
    EXPECT_EQ(loaded.lines("Zed|dcc"), source.lines("Zed|dcc"));
    EXPECT_EQ(loaded.lines("Ann|xdcc"), source.lines("Ann|xdcc"));
    EXPECT_EQ(formatTree(loaded.catalogue), formatTree(source.catalogue));
    // Equal bytes on the second save show that loading neither converted the Latin-1 names to
    // UTF-8 nor dropped anything.
    EXPECT_EQ(loaded.save(), file);
}

TEST(KeptNamesTest, AFileOfAnEarlierVersionLoadsAsItDid) {
    // Earlier versions saved the normalised line: no byte above 127 in any record.
    const std::string file = "IRCJOIN\r\nZed|dcc\r\nUNKNOWN\r\n"
                             "IRCTEXT\r\nZed|dcc\r\n#-2 ** 2 packs **\r\n"
                             "IRCTEXT\r\nZed|dcc\r\n#1 #1 3x [700M] .mkv\r\n"
                             "IRCTEXT\r\nZed|dcc\r\n#-1 -= welcome =-\r\n";
    Loaded loaded;
    loaded.load(file);
    // The tree shows the note before pack 1 although the file lists it after; the save below must
    // still give back the order of the file.
    EXPECT_EQ(formatTree(loaded.catalogue),
              "Zed|dcc\n  -2\t** 2 packs **\n  -1\t-= welcome =-\n  1\t#1 3x [700M] .mkv\n");
    EXPECT_EQ(loaded.save(), file);
}

// Bytes above 127 are allowed in the text only. In the last row 0xa0 stands where the space after
// the number belongs, and the record is refused. The row with \x02 is split in two literals
// because the escape would otherwise take the "b" as another hex digit.
TEST(KeptNamesTest, SavedPackFormTakesBytesAboveAsciiAndStillNoControlBytes) {
    struct Case {
        std::string text;
        bool saved;
    } cases[] = {
        {"#1 \xd0\xa0.mkv", true},
        {"#1 caf\xe9", true},
        {"#-1 \xff", true},
        {"#1 a\x02"
         "b",
         false},
        {"#1 a\tb", false},
        {"#1\xa0x", false},
    };
    for (const Case& c : cases) {
        const auto saved = parseSavedPack(c.text);
        EXPECT_EQ(saved.has_value(), c.saved) << c.text;
    }
}

// The needle is UTF-8 and is compared with the shown form, so a Latin-1 name is found by its
// letters and not by its raw bytes. Case is ignored beyond ASCII too: both small and capital
// Cyrillic letters find pack 1.
TEST(KeptNamesTest, FindLooksAtTheShownFormCaseIgnored) {
    Loaded source;
    source.say("Zed|dcc", {kCyrillic, kJapanese, kLatin1});
    struct Case {
        const char* needle;
        int number; // 0: found nowhere
    } cases[] = {
        {"\xd1\x80\xd0\xb5\xd0\xbc\xd0\xb0\xd1\x81\xd1\x82\xd0\xb5\xd1\x80", 1}, // "ремастер", small letters
        {"\xd0\xa0\xd0\x95\xd0\x9c", 1},                                         // "РЕМ", capitals
        {"\xe5\xb7\xa8\xe4\xba\xba", 2},
        {"CAF\xc3\x89", 3}, // "CAFÉ": a Latin-1 line found by its letters in UTF-8
        {"caf\xe9", 0},     // the needle is UTF-8; Latin-1 bytes are no text of it
        {".mkv", 1},
    };
    for (const Case& c : cases) {
        // Each search starts afresh from an empty position, so ".mkv", which packs 1 and 2 both
        // have, gives the first. Zero can stand for "not found" because no line here has that
        // number.
        const CatalogueEntry found = findNextEntry(source.catalogue, {}, c.needle, false);
        EXPECT_EQ(found.pack != nullptr ? found.pack->number : 0, c.number) << c.needle;
    }
    // The multiplication sign lies among the Latin capitals but has no small form, so it stays.
    // The Cyrillic letter changes its lead byte as well, from 0xd0 to 0xd1. The lone 0xc3 at the
    // end is an unfinished sequence and is copied as it is.
    EXPECT_EQ(lowerUtf8("\xc3\x97\xc3\x80\xd0\x81Z\xe3\x81\xae\xc3"),
              "\xc3\x97\xc3\xa0\xd1\x91z\xe3\x81\xae\xc3");
}
