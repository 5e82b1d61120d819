// Bot lines as the programs send them, read into records. Every line names where its words come
// from; the expected text is what `packhound-cli parse` prints for it.

#include "botline/botline.h"
#include "botline/printedsize.h"

#include <gtest/gtest.h>
#include <span>
#include <string>
#include <string_view>

using namespace packhound;

namespace {

// Holds the bot line reader to exact results by running raw IRC lines through the parser and the
// formatter and comparing the whole printed record with the expected text. Table tests hand their
// rows to one shared check, which labels a mismatch with the row's origin, so a new reply form
// usually needs just a new row. Where text cannot show a value, such as the range behind a rounded
// size or a reason left unset, tests look at the parsed record directly. The size reader and the
// byte-to-UTF-8 conversion are also called on their own, so a fault in them can be told apart from
// one in the line patterns. The tests share no changing state and can run in any order.
struct LineCase {
    // Only labels a failure. The parser never sees it, so the language codes in the dinoex table
    // do not tell it which language to try: it has to recognise each message from the raw bytes
    // alone.
    std::string_view source;
    // The case within that source, also printed only on failure. It need not be unique: two rows
    // for local iroffer are both "search hit", and the raw line in the message tells them apart.
    std::string_view what;
    // The line as it arrives, with formatting bytes such as \x02 (bold) and \x03 (colour) and with
    // its leading spaces, which matter: " Gets           12" is a detail of a pack, while "Gets
    // 12" is chat. A row cannot hold a NUL byte, because a view made from a literal ends at the
    // first one.
    std::string_view raw;
    // The kind, then key=value fields separated by TABs, or the kind alone when nothing else was
    // read. The comparison covers the full string, so a field too many, a missing one or a changed
    // order fails the row just as a wrong value does. Field order depends on the kind: an offer
    // prints bytes before name, a sending line prints name before bytes.
    std::string_view expected;
};

// Runs parser and formatter as one step, so the tables pin both together. A failing row may
// therefore come from either side; the tests on the record's own fields help to tell which. The
// result is a new string, which stays valid after the raw line is gone.
std::string parsed(std::string_view raw) {
    return formatBotLine(parseBotLine(raw));
}

// Takes a view of the rows, so tables of any length pass without a template or a copy. The rows
// hold views too, into string literals that live for the whole run, which is why nothing here has
// to own text.
void expectEach(std::span<const LineCase> cases) {
    // Each row is checked with EXPECT rather than ASSERT, so one misread line does not hide the
    // ones after it. A change to a shared pattern then shows its full effect in a single run.
    for (const LineCase& c : cases)
        EXPECT_EQ(parsed(c.raw), c.expected) << c.source << ", " << c.what << ": \u00ab" << c.raw << "\u00bb";
}

// iroffer 1.4.b03 as Debian ships it, run by scripts/local-network with one bot, one slot and one
// queue place: what it sent to three users of one host (tests/catalogue/fixtures/bot-exchanges.txt
// holds the whole exchange), and to one that asked for XDCC INFO, took a pack and searched. Then
// texts of the same binary that the local network does not provoke.
TEST(BotLineIroffer, ReadsWhatTheLocalNetworksIrofferSends) {
    // Several rows differ only late in the line. "You can only have 1 transfer at a time" opens a
    // queued, a retry and a refused reply, so the kind must come from what follows it. The "**"
    // marker does not decide either, since the bandwidth and instruction lines carry it and are
    // none. Printed sizes are multiplied out, 7K to 7 * 1024 = 7168, but "7168 [  7KB]" takes the
    // exact number before the bracket. "Last Modified" yields a bare info: recognised as part of a
    // pack's details, with no field for the date.
    constexpr LineCase cases[] = {
        {"local iroffer", "header", "\x02**\x02 3 packs \x02**\x02  1 of 1 slot open",
         "status\tslots=1\tslots-total=1"},
        {"local iroffer", "header, busy", "\x02**\x02 3 packs \x02**\x02  0 of 1 slot open, Queue: 1/1",
         "status\tslots=0\tslots-total=1\tqueue=1\tqueue-total=1"},
        {"local iroffer", "bandwidth", "\x02**\x02 Bandwidth Usage \x02**\x02 Current: 0.0KB/s,", "none"},
        {"local iroffer", "instructions",
         "\x02**\x02 To request a file, type \"/msg Alpha|dcc xdcc send #x\" \x02**\x02", "none"},
        {"local iroffer", "instructions",
         "\x02**\x02 To request details, type \"/msg Alpha|dcc xdcc info #x\" \x02**\x02", "none"},
        {"local iroffer", "pack", "\x02#1 \x02 0x [  7K] alpha-data.bin",
         "offer\tpack=1\tgets=0\tbytes=7168\tname=alpha-data.bin"},
        {"local iroffer", "summary", "Total Offered: 0.0 MB  Total Transferred: 0.00 MB", "none"},
        {"local iroffer", "get",
         "** Sending you pack #1 (\"alpha-data.bin\"), which is 7KB (resume supported)",
         "sending\tpack=1\tname=alpha-data.bin\tbytes=7168"},
        {"local iroffer", "second get",
         "** You can only have 1 transfer at a time, Added you to the main queue in position 1. To Remove "
         "youself "
         "at a later time type \"/msg Alpha|dcc xdcc remove\".",
         "queued\tposition=1"},
        {"local iroffer", "third get",
         "** You can only have 1 transfer at a time, Main queue of size 1 is Full, Try Again Later",
         "retry\treason=You can only have 1 transfer at a time, Main queue of size 1 is Full, Try Again "
         "Later"},
        {"local iroffer", "get again",
         "** You can only have 1 transfer at a time, Denied, You already have that item queued.",
         "refused\treason=duplicate"},
        {"local iroffer", "reminder",
         "** You have a DCC pending, Set your client to receive the transfer. (150 seconds remaining until "
         "timeout)",
         "pending\twait=150"},
        {"local iroffer", "unknown pack", "** Invalid Pack Number, Try Again",
         "refused\treason=no-such-pack"},
        {"local iroffer", "queued get sent",
         "** Sending You Your Queued Pack Which Is 3KB. (Resume Supported)", "sending\tbytes=3072"},
        {"local iroffer", "info", "Pack Info for Pack #1:", "info\tpack=1"},
        {"local iroffer", "info", " Filename       alpha-data.bin", "info\tname=alpha-data.bin"},
        {"local iroffer", "info", " Filesize       7168 [  7KB]", "info\tbytes=7168"},
        {"local iroffer", "info", " Last Modified  2026-12-17-07:11:12", "info"},
        {"local iroffer", "info", " Gets           0", "info\tgets=0"},
        {"local iroffer", "info", " md5sum         7b441f115f18f3330ac6fdc501c28ab1",
         "info\tmd5=7b441f115f18f3330ac6fdc501c28ab1"},
        {"local iroffer", "done",
         "** Transfer Completed (7 KB, 0.001 sec, 7000.0 KB/sec, md5sum: 7b441f115f18f3330ac6fdc501c28ab1)",
         "completed\tbytes=7168\tmd5=7b441f115f18f3330ac6fdc501c28ab1"},
        {"local iroffer", "search", "Searching for \"alpha\"...", "none"},
        {"local iroffer", "search hit", " - Pack #1 matches, \"alpha-data.bin\"",
         "found\tpack=1\tname=alpha-data.bin"},
        {"local iroffer", "search hit", " - Pack #3 matches, \"alpha-readme.txt\"",
         "found\tpack=3\tname=alpha-readme.txt"},
        {"local iroffer", "remove when not queued", "You Don't Appear To Be In A Queue", "none"},
        {"iroffer 1.4 binary", "timeout", "** Closing Connection: DCC Timeout (180 Sec Timeout)",
         "closed\treason=DCC Timeout (180 Sec Timeout)"},
        {"iroffer 1.4 binary", "shutdown", "** Shutting Down. Closing Connection. (Resume Supported)",
         "closed\treason=Shutting Down. Closing Connection. (Resume Supported)"},
        {"iroffer 1.4 binary", "day's limit",
         "** Sorry, I have exceeded my transfer limit for today.  Try again tomorrow.",
         "retry\twait=86400\treason=Sorry, I have exceeded my transfer limit for today.  Try again "
         "tomorrow."},
        {"iroffer 1.4 binary", "info off channel",
         "** XDCC INFO denied, you must be on a known channel to request pack info",
         "refused\treason=channel-required"},
        {"iroffer 1.4 binary", "no new transfers",
         "** The Owner Has Requested That No New Connections Are Made In The Next 1 Minute",
         "retry\twait=60\treason=The Owner Has Requested That No New Connections Are Made In The Next 1 "
         "Minute"},
        {"iroffer 1.4 binary", "queue reminder",
         "Queued 0h12m for \"alpha-data.bin\", in position 2 of 4. 0h30m or 7KB remaining.",
         "queued\tposition=2\tof=4\tname=alpha-data.bin"},
    };
    // The array turns into a span here and keeps its length, so a row added above is checked
    // without touching a count.
    expectEach(cases);
}

// iroffer-dinoex: its sources' English and the four languages it ships. Each line is a message of
// en.txt, de.txt, fr.txt, it.txt or tr.txt (joined and filled in as src/dinoex_user.c,
// src/dinoex_queue.c, src/dinoex_transfer.c, src/iroffer_transfer.c, src/iroffer_admin.c and
// src/dinoex_irc.c join and fill them), with the same pack, sizes and times in every language, so
// every language must give the same fields.
TEST(BotLineDinoex, ReadsEveryKindInEachLanguage) {
    // The languages put the same facts in different places, so fields cannot be taken by position
    // alone. Turkish names the total after "2 üzerinden 3" and puts the quoted name between pack 5
    // and position 3. French writes no-break spaces (\xc2\xa0) before units and colons, quotes
    // names in guillemets and may end a line in "**"; in a printed reason those spaces become
    // plain ones and the trailing stars go. Literals are broken after some escapes because \x
    // takes every hex digit that follows: "\x9fe" would be one escape, not a byte and an "e".
    constexpr LineCase cases[] = {
        // en.txt
        {"en", "status", "\x02**\x02 24 packs \x02**\x02  2 of 3 slots open, Queue: 4/10, Record: 812.5kB/s",
         "status\tslots=2\tslots-total=3\tqueue=4\tqueue-total=10\trecord=832000"},
        {"en", "sending", "** Sending you pack #5 (\"Film.mkv\"), which is 700MB. (resume supported)",
         "sending\tpack=5\tname=Film.mkv\tbytes=734003200"},
        {"en", "sending queued",
         "** Sending you queued pack #5 (\"Film.mkv\"), which is 1.2GB. (resume supported)",
         "sending\tpack=5\tname=Film.mkv\tbytes=1288490188"},
        {"en", "queued",
         "** All Slots Full, Added you to the main queue for pack 5 (\"Film.mkv\") in position 3. To Remove "
         "yourself at a later time type \"/MSG Bot XDCC REMOVE 5\".",
         "queued\tpack=5\tposition=3\tname=Film.mkv"},
        {"en", "queued reminder",
         "Queued 0h12m for \"Film.mkv\", in position 2 of 4. 0h30m or 1.2GB remaining. (at 17:05)",
         "queued\tposition=2\tof=4\tname=Film.mkv"},
        {"en", "retry, queue full", "** All Slots Full, Main queue of size 10 is Full, Try Again Later",
         "retry\treason=All Slots Full, Main queue of size 10 is Full, Try Again Later"},
        {"en", "retry, no new transfers",
         "** The Owner Has Requested That No New Connections Are Made In The Next 15 Minutes",
         "retry\twait=900\treason=The Owner Has Requested That No New Connections Are Made In The Next 15 "
         "Minutes"},
        {"en", "retry, tomorrow",
         "** Sorry, This Pack is over download limit for today.  Try again tomorrow.",
         "retry\twait=86400\treason=Sorry, This Pack is over download limit for today.  Try again tomorrow."},
        {"en", "refused, requested before", "** You already requested that pack",
         "refused\treason=duplicate"},
        {"en", "refused, queued before",
         "** You can only have 1 transfer at a time, Denied, You already have that item queued.",
         "refused\treason=duplicate"},
        {"en", "refused, no such pack", "** Invalid Pack Number, Try Again", "refused\treason=no-such-pack"},
        {"en", "refused, locked", "** XDCC SEND denied, this pack is locked", "refused\treason=locked"},
        {"en", "refused, channel", "** XDCC SEND denied, you must be on a known channel to request a pack",
         "refused\treason=channel-required"},
        {"en", "refused, voice",
         "** XDCC SEND denied, you must have voice on a known channel to request a pack",
         "refused\treason=voice-required"},
        {"en", "refused, host", "** XDCC SEND denied, I don't send transfers to *!*@bad.host",
         "refused\treason=banned"},
        {"en", "refused, owner away", "** XDCC SEND denied, owner of this bot is not online",
         "refused\treason=other"},
        {"en", "list refused", "** XDCC LIST Denied. Wait for the public list in the channel.",
         "list-refused"},
        {"en", "closed", "** Closing Connection: Transfer canceled by user",
         "closed\treason=Transfer canceled by user"},
        {"en", "completed",
         "** Transfer Completed (716800 kB, 1 min 2.345 sec, 11458.3 kB/sec, md5sum: "
         "d41d8cd98f00b204e9800998ecf8427e)",
         "completed\tbytes=734003200\tmd5=d41d8cd98f00b204e9800998ecf8427e"},
        {"en", "removed", "** Removed From Queue: Pack removed", "removed"},
        {"en", "removed on request", "Removed you from the queue for \"Film.mkv\", you waited 12 minutes.",
         "removed\tname=Film.mkv"},
        {"en", "pending",
         "** You have a DCC pending, Set your client to receive the transfer. Type \"/MSG Bot XDCC CANCEL\" "
         "to abort the transfer. (150 seconds remaining until timeout)",
         "pending\twait=150"},
        {"en", "ignored, punished", "Punish-ignore activated for joe (*!*@slow.host) 10 minutes",
         "ignored\twait=600"},
        {"en", "ignored, flooding",
         "Auto-ignore activated for joe (*!*@host) lasting 5m30s. Further messages will increase duration.",
         "ignored\twait=330"},
        {"en", "info, pack", "Pack Info for Pack #5:", "info\tpack=5"},
        {"en", "info, file", " Filename       Film.mkv", "info\tname=Film.mkv"},
        {"en", "info, size", " Filesize       734003200 [700MB]", "info\tbytes=734003200"},
        {"en", "info, gets", " Gets           12", "info\tgets=12"},
        {"en", "info, md5", " md5sum         d41d8cd98f00b204e9800998ecf8427e",
         "info\tmd5=d41d8cd98f00b204e9800998ecf8427e"},
        {"en", "info, crc32", " crc32          1A2B3C4D", "info\tcrc32=1a2b3c4d"},
        {"en", "search hit", " - Pack #5 matches, \"Film.mkv\"", "found\tpack=5\tname=Film.mkv"},
        // de.txt
        {"de", "status", "\x02**\x02 24 packs \x02**\x02  2 of 3 slots frei, Queue: 4/10, Record: 812.5kB/s",
         "status\tslots=2\tslots-total=3\tqueue=4\tqueue-total=10\trecord=832000"},
        {"de", "sending",
         "** Sende dir jetzt die Datei #5 (\"Film.mkv\"), die Gr\xc3\xb6\xc3\x9f"
         "e ist 700MB. (Resume wird unterst\xc3\xbctzt)",
         "sending\tpack=5\tname=Film.mkv\tbytes=734003200"},
        {"de", "sending queued",
         "** Sende dir jetzt die Datei #5 aus der Warteschlange (\"Film.mkv\"), die Gr\xc3\xb6\xc3\x9f"
         "e ist 1.2GB. (Resume wird unterst\xc3\xbctzt)",
         "sending\tpack=5\tname=Film.mkv\tbytes=1288490188"},
        {"de", "queued",
         "** Es laufen bereits genug \xc3\x9c"
         "bertragungen, Du bist jetzt in der Warteschlange f\xc3\xbcr Datei 5 (\"Film.mkv\") in Position 3. "
         "Wenn Du sp\xc3\xa4ter Abbrechen willst schreibe \"/MSG Bot XDCC REMOVE 5\".",
         "queued\tpack=5\tposition=3\tname=Film.mkv"},
        {"de", "queued reminder",
         "In der Warteschlange seit  0h12m f\xc3\xbcr \"Film.mkv\", in Position 2 von 4. Ungef\xc3\xa4hr "
         "0h30m oder 1.2GB sind noch abzuwarten. (um 17:05)",
         "queued\tposition=2\tof=4\tname=Film.mkv"},
        {"de", "retry, queue full",
         "** Es laufen bereits genug \xc3\x9c"
         "bertragungen, abgewiesen, die Warteschlange ist voll, max. 10 Dateien, Versuche es sp\xc3\xa4ter "
         "nochmal",
         "retry\treason=Es laufen bereits genug \xc3\x9c"
         "bertragungen, abgewiesen, die Warteschlange ist voll, max. 10 Dateien, Versuche es sp\xc3\xa4ter "
         "nochmal"},
        {"de", "retry, no new transfers",
         "** Keine neuen Verbindungen in den n\xc3\xa4"
         "chsten 15 Minuten",
         "retry\twait=900\treason=Keine neuen Verbindungen in den n\xc3\xa4"
         "chsten 15 Minuten"},
        {"de", "retry, tomorrow",
         "** Leider hat diese Datei das max. \xc3\x9c"
         "bertragungsvolumen erreicht. Versuche es morgen nochmal.",
         "retry\twait=86400\treason=Leider hat diese Datei das max. \xc3\x9c"
         "bertragungsvolumen erreicht. Versuche es morgen nochmal."},
        {"de", "refused, requested before", "** Du hast diese Datei bereits angefordert",
         "refused\treason=duplicate"},
        {"de", "refused, queued before",
         "** Du hast max. 1 Transfer auf einmal, abgewiesen, Du hast diese Datei bereits in der "
         "Warteschlange.",
         "refused\treason=duplicate"},
        {"de", "refused, no such pack", "** Die Nummer der Datei ist ung\xc3\xbcltig",
         "refused\treason=no-such-pack"},
        {"de", "refused, locked", "** XDCC SEND gesperrt, du brauchst dazu ein Passwort",
         "refused\treason=locked"},
        {"de", "refused, channel", "** XDCC SEND verboten, du musst im Channel sein um eine Datei bekommen",
         "refused\treason=channel-required"},
        {"de", "refused, voice",
         "** XDCC SEND verboten, du brauchst voice-Status im Channel um eine Datei bekommen",
         "refused\treason=voice-required"},
        {"de", "refused, host", "** XDCC SEND verboten, dein Rechner *!*@bad.host ist nicht erlaubt",
         "refused\treason=banned"},
        {"de", "refused, owner away", "** XDCC SEND abgewiesen, der Meister ist gerade weg",
         "refused\treason=other"},
        {"de", "list refused", "** XDCC LIST abgewiesen. Bitte warte auf die Meldung im Channel",
         "list-refused"},
        {"de", "closed",
         "** Closing Connection: Du hast deine \xc3\x9c"
         "bertragung abgebrochen",
         "closed\treason=Du hast deine \xc3\x9c"
         "bertragung abgebrochen"},
        {"de", "completed",
         "** \xc3\x9c"
         "bertragung vollst\xc3\xa4ndig (716800 kB, 1 min 2.345 sec, 11458.3 kB/sec, md5sum: "
         "d41d8cd98f00b204e9800998ecf8427e)",
         "completed\tbytes=734003200\tmd5=d41d8cd98f00b204e9800998ecf8427e"},
        {"de", "removed", "** Du wurdest aus der Warteschlange entfernt: Die Datei wurde gel\xc3\xb6scht",
         "removed"},
        {"de", "removed on request",
         "Du wurdest aus der Warteschlange f\xc3\xbcr \"Film.mkv\" entfernt, du hast 12 minutes gewartet.",
         "removed\tname=Film.mkv"},
        {"de", "pending",
         "** Du hast eine \xc3\x9c"
         "bertragung schwebend, Du mu\xc3\x9ft den Download jetzt annehmen. Schreibe \"/MSG Bot XDCC "
         "CANCEL\" an den Bot um die \xc3\x9c"
         "bertragung abzubrechen. (150 Sekunden bis zum Abbruch)",
         "pending\twait=150"},
        {"de", "ignored, punished",
         "Zur Strafe wirst du joe (*!*@slow.host) f\xc3\xbcr 10 Minuten ignoriert.", "ignored\twait=600"},
        {"de", "ignored, flooding",
         "Auto-ignore activated for joe (*!*@host) lasting 5m30s. Further messages will increase duration.",
         "ignored\twait=330"},
        {"de", "info, pack", "Paket Info f\xc3\xbcr Paket #5:", "info\tpack=5"},
        {"de", "info, file", " Filename       Film.mkv", "info\tname=Film.mkv"},
        {"de", "info, size", " Filesize       734003200 [700MB]", "info\tbytes=734003200"},
        {"de", "info, gets", " Gets           12", "info\tgets=12"},
        {"de", "info, md5", " md5sum         d41d8cd98f00b204e9800998ecf8427e",
         "info\tmd5=d41d8cd98f00b204e9800998ecf8427e"},
        {"de", "info, crc32", " crc32          1A2B3C4D", "info\tcrc32=1a2b3c4d"},
        {"de", "search hit", " - Paket #5 gefunden, \"Film.mkv\"", "found\tpack=5\tname=Film.mkv"},
        // fr.txt
        {"fr", "status",
         "\x02**\x02 24 packs \x02**\x02  2 sur 3 slots ouverts, attente\xc2\xa0: 4/10, record\xc2\xa0: "
         "812.5\xc2\xa0Kio/s",
         "status\tslots=2\tslots-total=3\tqueue=4\tqueue-total=10\trecord=832000"},
        {"fr", "sending",
         "** Envoi du paquet #5 (\xc2\xab\xc2\xa0"
         "Film.mkv\xc2\xa0\xc2\xbb), sa taille est de 700M\xc2\xa0octets. (reprise prise en charge)",
         "sending\tpack=5\tname=Film.mkv\tbytes=734003200"},
        {"fr", "sending queued",
         "** Envoi de votre paquet en attente #5 (\"Film.mkv\") **, sa taille est de 1.2G\xc2\xa0octets. "
         "(reprise prise en charge)",
         "sending\tpack=5\tname=Film.mkv\tbytes=1288490188"},
        {"fr", "queued",
         "** Tous les cr\xc3\xa9neaux d'envoi sont occup\xc3\xa9s, Vous \xc3\xaates ajout\xc3\xa9 en file "
         "d'attente pour le paquet 5 (\"Film.mkv\") en position 3. Pour annuler plus tard tapez "
         "\xc2\xab\xc2\xa0/MSG Bot XDCC REMOVE 5\xc2\xa0\xc2\xbb. **",
         "queued\tpack=5\tposition=3\tname=Film.mkv"},
        {"fr", "queued reminder",
         "En attente depuis 0\xc2\xa0h 12\xc2\xa0min pour \xc2\xab\xc2\xa0"
         "Film.mkv\xc2\xa0\xc2\xbb, en position 2 sur 4. 0\xc2\xa0h 30\xc2\xa0min ou 1.2GB\xc2\xa0restant "
         "(\xc3\xa0 17:05).",
         "queued\tposition=2\tof=4\tname=Film.mkv"},
        {"fr", "retry, queue full",
         "** Tous les cr\xc3\xa9neaux d'envoi sont occup\xc3\xa9s, La file d'attente de 10 paquets est "
         "pleine. R\xc3\xa9"
         "essayez plus tard **",
         "retry\treason=Tous les cr\xc3\xa9neaux d'envoi sont occup\xc3\xa9s, La file d'attente de 10 "
         "paquets est pleine. R\xc3\xa9"
         "essayez plus tard"},
        {"fr", "retry, no new transfers",
         "** Le propri\xc3\xa9taire a demand\xc3\xa9 de refuser toute nouvelle connexion pendant les "
         "15\xc2\xa0prochaines\xc2\xa0minutes  **",
         "retry\twait=900\treason=Le propri\xc3\xa9taire a demand\xc3\xa9 de refuser toute nouvelle "
         "connexion pendant les 15 prochaines minutes"},
        {"fr", "retry, tomorrow",
         "** D\xc3\xa9sol\xc3\xa9, ce paquet a \xc3\xa9t\xc3\xa9 au-del\xc3\xa0 de sa limite "
         "journali\xc3\xa8re. R\xc3\xa9"
         "essayez demain. **",
         "retry\twait=86400\treason=D\xc3\xa9sol\xc3\xa9, ce paquet a \xc3\xa9t\xc3\xa9 au-del\xc3\xa0 de sa "
         "limite journali\xc3\xa8re. R\xc3\xa9"
         "essayez demain."},
        {"fr", "refused, requested before", "** Vous demandez d\xc3\xa9j\xc3\xa0 ce paquet **",
         "refused\treason=duplicate"},
        {"fr", "refused, queued before",
         "** Vous ne pouvez avoir que 1 transfert en m\xc3\xaame temps, Interdit, vous avez "
         "d\xc3\xa9j\xc3\xa0 ce fichier en attente. **",
         "refused\treason=duplicate"},
        {"fr", "refused, no such pack", "** Num\xc3\xa9ro de paquet invalide, essayez encore **",
         "refused\treason=no-such-pack"},
        {"fr", "refused, locked", "** XDCC SEND refus\xc3\xa9, ce paquet est prot\xc3\xa9g\xc3\xa9 **",
         "refused\treason=locked"},
        {"fr", "refused, channel",
         "** XDCC SEND interdit, vous devez \xc3\xaatre sur un salon connu pour demander un paquet",
         "refused\treason=channel-required"},
        {"fr", "refused, voice",
         "** XDCC SEND interdit, vous devez avoir voice sur un salon connu pour demander un paquet",
         "refused\treason=voice-required"},
        {"fr", "refused, host", "** XDCC SEND interdit, je n'envoie rien \xc3\xa0 '*!*@bad.host",
         "refused\treason=banned"},
        {"fr", "refused, owner away",
         "** XDCC SEND interdit, le propri\xc3\xa9taire de ce robot n'est pas en ligne",
         "refused\treason=other"},
        {"fr", "list refused", "** XDCC LIST refus\xc3\xa9. Attendre la liste public sur le salon. ** **",
         "list-refused"},
        {"fr", "closed", "** Fermeture connexion\xc2\xa0: Transfert annul\xc3\xa9 par l'utilisateur **",
         "closed\treason=Transfert annul\xc3\xa9 par l'utilisateur"},
        {"fr", "completed",
         "** Transfert termin\xc3\xa9 (716800\xc2\xa0Kio,  1 min 2.345 sec, 11458.3\xc2\xa0Kio/s, "
         "md5sum\xc2\xa0: d41d8cd98f00b204e9800998ecf8427e)",
         "completed\tbytes=734003200\tmd5=d41d8cd98f00b204e9800998ecf8427e"},
        {"fr", "removed", "** Retir\xc3\xa9 de la file d'attente\xc2\xa0: paquet enlev\xc3\xa9", "removed"},
        {"fr", "removed on request",
         "Vous \xc3\xaates retir\xc3\xa9 de la file d'attente \xc2\xab\xc2\xa0"
         "Film.mkv\xc2\xa0\xc2\xbb, vous avez attendu 12 minutes.",
         "removed\tname=Film.mkv"},
        {"fr", "pending",
         "** Vous avez un transfert DCC en attente, configurer votre client pour recevoir le transfert. "
         "**Taper \xc2\xab\xc2\xa0/MSG Bot XDCC CANCEL\xc2\xa0\xc2\xbb pour annuler le transfert. "
         "(150\xc2\xa0secondes restantes avant l'annulation)",
         "pending\twait=150"},
        {"fr", "ignored, punished", "Ignore pour joe (*!*@slow.host) 10 minutes", "ignored\twait=600"},
        {"fr", "ignored, flooding",
         "Ignoration  de joe (*!*@host) pendant 5m30s. Les futurs messages vont augmenter cette dur\xc3\xa9"
         "e.",
         "ignored\twait=330"},
        {"fr", "info, pack", "Information du paquet #5\xc2\xa0:", "info\tpack=5"},
        {"fr", "info, file", " Nom du fichier\xc2\xa0: Film.mkv", "info\tname=Film.mkv"},
        {"fr", "info, size", " Taille        \xc2\xa0: 734003200 [700MB]", "info\tbytes=734003200"},
        {"fr", "info, gets", " Envois        \xc2\xa0: 12", "info\tgets=12"},
        {"fr", "info, md5", " md5sum        \xc2\xa0: d41d8cd98f00b204e9800998ecf8427e",
         "info\tmd5=d41d8cd98f00b204e9800998ecf8427e"},
        {"fr", "info, crc32", " CRC32         \xc2\xa0: 1A2B3C4D", "info\tcrc32=1a2b3c4d"},
        {"fr", "search hit",
         " - Paquet #5 correspond, \xc2\xab\xc2\xa0"
         "Film.mkv\xc2\xa0\xc2\xbb",
         "found\tpack=5\tname=Film.mkv"},
        // it.txt
        {"it", "status", "\x02**\x02 24 packs \x02**\x02  2 di 3 slots aperti, Coda: 4/10, Record: 812.5kB/s",
         "status\tslots=2\tslots-total=3\tqueue=4\tqueue-total=10\trecord=832000"},
        {"it", "sending",
         "** Ti sto inviando il pack #5 (\"Film.mkv\"), che ha grandezza 700MB. (ripresa download "
         "supportata)",
         "sending\tpack=5\tname=Film.mkv\tbytes=734003200"},
        {"it", "sending queued",
         "** Ti sto inviando il pack #5 per il quale eri in coda (\"Film.mkv\"), che ha grandezza 1.2GB. "
         "(ripresa download supportata)",
         "sending\tpack=5\tname=Film.mkv\tbytes=1288490188"},
        {"it", "queued",
         "** Tutti gli slots sono occupati, Aggiunto alla coda principale per il pack 5 (\"Film.mkv\") in "
         "posizione 3. Per rimuoverti dalla coda invia \"/MSG Bot XDCC REMOVE 5\".",
         "queued\tpack=5\tposition=3\tname=Film.mkv"},
        {"it", "queued reminder",
         "In coda 0h12m per \"Film.mkv\", in posizione 2 di 4. 0h30m o 1.2GB rimanenti. (a 17:05)",
         "queued\tposition=2\tof=4\tname=Film.mkv"},
        {"it", "retry, queue full",
         "** Tutti gli slots sono occupati, La coda principale di grandezza 10 \xc3\xa8 piena. Riprova dopo",
         "retry\treason=Tutti gli slots sono occupati, La coda principale di grandezza 10 \xc3\xa8 piena. "
         "Riprova dopo"},
        {"it", "retry, no new transfers",
         "** L'amministratore ha richiesto che nessun file venga inviato per i prossimi 15 Minuti",
         "retry\twait=900\treason=L'amministratore ha richiesto che nessun file venga inviato per i prossimi "
         "15 Minuti"},
        {"it", "retry, tomorrow",
         "** Mi spiace, questo pack ha superato il limite di downloads disponibili per oggi. Riprova domani "
         "o su un altro bot.",
         "retry\twait=86400\treason=Mi spiace, questo pack ha superato il limite di downloads disponibili "
         "per oggi. Riprova domani o su un altro bot."},
        {"it", "refused, requested before", "** Hai gi\xc3\xa0 richiesto questo pack!",
         "refused\treason=duplicate"},
        {"it", "refused, queued before",
         "** Rifiutato. Puoi avere soltanto 1 Trasferimento alla volta, Negato. Sei gi\xc3\xa0 in coda per "
         "questo pack.",
         "refused\treason=duplicate"},
        {"it", "refused, no such pack", "** Numero pack errato, riprova", "refused\treason=no-such-pack"},
        {"it", "refused, locked", "** XDCC SEND negato, questo pack \xc3\xa8 protetto da password",
         "refused\treason=locked"},
        {"it", "refused, channel",
         "** XDCC SEND negato, per richiedere questo pack, devi essere un un chan in cui ci sia anche io",
         "refused\treason=channel-required"},
        {"it", "refused, voice",
         "** XDCC SEND negato, per richiedere un pack, devi avere almeno privilegi voice",
         "refused\treason=voice-required"},
        {"it", "refused, host", "** XDCC SEND Negato, non effettuo trasferimenti a *!*@bad.host al momento",
         "refused\treason=banned"},
        {"it", "refused, owner away", "** XDCC SEND Negato, l'admin di questo bot non \xc3\xa8 online",
         "refused\treason=other"},
        {"it", "list refused", "** XDCC LIST negata. Attendi il listing pubblico in chan.", "list-refused"},
        {"it", "closed", "** Chiusura Connessione: Trasferimento annullato dall'utente",
         "closed\treason=Trasferimento annullato dall'utente"},
        {"it", "completed",
         "** Trasferimento Completato (716800 kB, 1 min 2.345 sec, 11458.3 kB/sec, md5sum: "
         "d41d8cd98f00b204e9800998ecf8427e)",
         "completed\tbytes=734003200\tmd5=d41d8cd98f00b204e9800998ecf8427e"},
        {"it", "removed", "** Rimosso dalla coda: Pack rimosso", "removed"},
        {"it", "removed on request",
         "Ti ho rimosso dalla coda per \"Film.mkv\", hai atteso in totale 12 minutes.",
         "removed\tname=Film.mkv"},
        {"it", "pending",
         "** Hai un trasferimento DCC in attesa, setta il tuo client per ricevere il trasferimento. Digita "
         "\"/MSG Bot XDCC CANCEL\" per cancellare il trasferimento. (150 secondi rimanenti prima del "
         "timeout)",
         "pending\twait=150"},
        {"it", "ignored, punished", "Punish-ignore attivato per joe (*!*@slow.host) 10 minuti",
         "ignored\twait=600"},
        {"it", "ignored, flooding",
         "Auto-ignore attivato per joe (*!*@host) per i prossimi 5m30s. Ulteriori messaggi ricevuti ne "
         "incrementeranno la durata.",
         "ignored\twait=330"},
        {"it", "info, pack", "Informazioni per il Pack #5:", "info\tpack=5"},
        {"it", "info, file", " NomeFile        Film.mkv", "info\tname=Film.mkv"},
        {"it", "info, size", " GrandezzaFile   734003200 [700MB]", "info\tbytes=734003200"},
        {"it", "info, gets", " Presi           12", "info\tgets=12"},
        {"it", "info, md5", " md5sum          d41d8cd98f00b204e9800998ecf8427e",
         "info\tmd5=d41d8cd98f00b204e9800998ecf8427e"},
        {"it", "info, crc32", " crc32           1A2B3C4D", "info\tcrc32=1a2b3c4d"},
        {"it", "search hit", " - Pack #5 matches, \"Film.mkv\"", "found\tpack=5\tname=Film.mkv"},
        // tr.txt
        {"tr", "status",
         "\x02**\x02 24 packs \x02**\x02  2 \xc3\xbczerinden 3 slots a\xc3\xa7\xc4\xb1k, Kuyruk: 4/10, "
         "Rekor: 812.5kB/s",
         "status\tslots=2\tslots-total=3\tqueue=4\tqueue-total=10\trecord=832000"},
        {"tr", "sending",
         "** Size #5 paketi g\xc3\xb6nderiliyor (\"Film.mkv\"), boyutu 700MB. (devam etme desteklenir)",
         "sending\tpack=5\tname=Film.mkv\tbytes=734003200"},
        {"tr", "sending queued",
         "** Size kuyruktaki #5 (\"Film.mkv\") paketi g\xc3\xb6nderiliyor, boyutu 1.2GB. (devam etme "
         "desteklenir)",
         "sending\tpack=5\tname=Film.mkv\tbytes=1288490188"},
        {"tr", "queued",
         "** T\xc3\xbcm Oluklar Dolu,  5 (\"Film.mkv\") paketi i\xc3\xa7in 3 konumunda ana kuyru\xc4\x9f"
         "a eklendiniz. Kendinizi daha sonra kald\xc4\xb1rmak i\xc3\xa7in \xc5\x9fu komutu kullan\xc4\xb1n: "
         "\"/MSG Bot XDCC REMOVE 5\".",
         "queued\tpack=5\tposition=3\tname=Film.mkv"},
        {"tr", "queued reminder",
         "0s12d'dan beri \"Film.mkv\" i\xc3\xa7in kuyrukta, konum 2 toplam 4 \xc3\xbczerinden. 0s30d veya "
         "1.2GB kald\xc4\xb1. (17:05 unsurunda)",
         "queued\tposition=2\tof=4\tname=Film.mkv"},
        {"tr", "retry, queue full",
         "** T\xc3\xbcm Oluklar Dolu, 10 Boyutlu Ana Kuyruk Dolu, Daha Sonra Tekrar Deneyin",
         "retry\treason=T\xc3\xbcm Oluklar Dolu, 10 Boyutlu Ana Kuyruk Dolu, Daha Sonra Tekrar Deneyin"},
        {"tr", "retry, no new transfers",
         "** Sahibi, Gelecek 15 Dakika Boyunca Yeni Ba\xc4\x9flant\xc4\xb1 Kurulmamas\xc4\xb1n\xc4\xb1 Talep "
         "Etti",
         "retry\twait=900\treason=Sahibi, Gelecek 15 Dakika Boyunca Yeni Ba\xc4\x9flant\xc4\xb1 "
         "Kurulmamas\xc4\xb1n\xc4\xb1 Talep Etti"},
        {"tr", "retry, tomorrow",
         "** \xc3\x96z\xc3\xbcr dilerim, bu paket bug\xc3\xbcn i\xc3\xa7in aktar\xc4\xb1m "
         "s\xc4\xb1n\xc4\xb1r\xc4\xb1n\xc4\xb1n \xc3\xbczerinde. Yar\xc4\xb1n tekrar deneyin.",
         "retry\twait=86400\treason=\xc3\x96z\xc3\xbcr dilerim, bu paket bug\xc3\xbcn i\xc3\xa7in "
         "aktar\xc4\xb1m s\xc4\xb1n\xc4\xb1r\xc4\xb1n\xc4\xb1n \xc3\xbczerinde. Yar\xc4\xb1n tekrar "
         "deneyin."},
        {"tr", "refused, requested before", "** Zaten bu paketi talep etmi\xc5\x9ftiniz",
         "refused\treason=duplicate"},
        {"tr", "refused, queued before",
         "** Ayn\xc4\xb1 anda sadece 1 aktarma unsurunuz olabilir, Reddedildi, bu unsur i\xc3\xa7in zaten "
         "kuyruktas\xc4\xb1n\xc4\xb1z.",
         "refused\treason=duplicate"},
        {"tr", "refused, no such pack",
         "** Ge\xc3\xa7"
         "ersiz Paket Numaras\xc4\xb1, Tekrar Deneyin",
         "refused\treason=no-such-pack"},
        {"tr", "refused, locked", "** XDCC SEND reddedildi, bu paket kilitli", "refused\treason=locked"},
        {"tr", "refused, channel",
         "** XDCC SEND reddedildi, bir paket talep etmek i\xc3\xa7in bilinen bir kanalda olman\xc4\xb1z "
         "gerekir",
         "refused\treason=channel-required"},
        {"tr", "refused, voice",
         "** XDCC SEND reddedildi, bir paket talep etmek i\xc3\xa7in voice unsurunun bilinen bir kanalda "
         "olmas\xc4\xb1 gerekir",
         "refused\treason=voice-required"},
        {"tr", "refused, host", "** XDCC SEND reddedildi, *!*@bad.host unsuruna aktarma g\xc3\xb6ndermiyorum",
         "refused\treason=banned"},
        {"tr", "refused, owner away",
         "** XDCC SEND reddedildi, bu robotun sahibi \xc3\xa7"
         "evrimi\xc3\xa7i de\xc4\x9fil",
         "refused\treason=other"},
        {"tr", "list refused",
         "** XDCC LIST Reddedildi. Kanalda herkese a\xc3\xa7\xc4\xb1k listeyi bekleyin.", "list-refused"},
        {"tr", "closed",
         "** Ba\xc4\x9flant\xc4\xb1 Kesiliyor: Aktarma kullan\xc4\xb1"
         "c\xc4\xb1 taraf\xc4\xb1ndan iptal edildi",
         "closed\treason=Aktarma kullan\xc4\xb1"
         "c\xc4\xb1 taraf\xc4\xb1ndan iptal edildi"},
        {"tr", "completed",
         "** Aktarma Tamamland\xc4\xb1 (716800 kB, 1 min 2.345 sec, 11458.3 kB/san, md5sum: "
         "d41d8cd98f00b204e9800998ecf8427e)",
         "completed\tbytes=734003200\tmd5=d41d8cd98f00b204e9800998ecf8427e"},
        {"tr", "removed",
         "** Kuyruktan Kald\xc4\xb1r\xc4\xb1ld\xc4\xb1: Paket Kald\xc4\xb1r\xc4\xb1ld\xc4\xb1", "removed"},
        {"tr", "removed on request",
         "\"Film.mkv\" kuyru\xc4\x9fundan kald\xc4\xb1r\xc4\xb1ld\xc4\xb1n\xc4\xb1z, 12 minutes beklediniz.",
         "removed\tname=Film.mkv"},
        {"tr", "pending",
         "** Beklemede bir DCC'niz var, istemcinizi aktarmay\xc4\xb1 alacak \xc5\x9f"
         "ekilde ayarlay\xc4\xb1n. Aktarmay\xc4\xb1 iptal etmek i\xc3\xa7in \"/MSG Bot XDCC CANCEL\" "
         "yaz\xc4\xb1n. (zaman a\xc5\x9f\xc4\xb1m\xc4\xb1ndan evvel 150 saniye kald\xc4\xb1)",
         "pending\twait=150"},
        {"tr", "ignored, punished",
         "Ceza-dikkate almama \xc5\x9funun i\xc3\xa7in etkinle\xc5\x9ftirildi: joe (*!*@slow.host) 10 dakika",
         "ignored\twait=600"},
        {"tr", "ignored, flooding",
         "joe (*!*@host) i\xc3\xa7in otomatik dikkate almama etkinle\xc5\x9ftirildi, 5m30s boyunca. Daha "
         "fazla mesaj s\xc3\xbcreyi uzatacakt\xc4\xb1r.",
         "ignored\twait=330"},
        {"tr", "info, pack", "Paket #5 i\xc3\xa7in Paket Bilgisi:", "info\tpack=5"},
        {"tr", "info, file", " Dosya ismi       Film.mkv", "info\tname=Film.mkv"},
        {"tr", "info, size", " Dosya boyutu      734003200 [700MB]", "info\tbytes=734003200"},
        {"tr", "info, gets", " G\xc3\xb6ndermeler       12", "info\tgets=12"},
        {"tr", "info, md5", " md5sum         d41d8cd98f00b204e9800998ecf8427e",
         "info\tmd5=d41d8cd98f00b204e9800998ecf8427e"},
        {"tr", "info, crc32", " crc32          1A2B3C4D", "info\tcrc32=1a2b3c4d"},
        {"tr", "search hit", " - #5 paketi e\xc5\x9fle\xc5\x9fiyor, \"Film.mkv\"",
         "found\tpack=5\tname=Film.mkv"},
    };
    // Derived values must agree across the languages: 812.5 * 1024 = 832000 for the record speed,
    // 716800 * 1024 = 734003200 for the finished transfer, 15 minutes = 900, 5m30s = 5 * 60 + 30 =
    // 330, and "tomorrow" as one day, 86400 seconds. A refusal whose cause has no value of its
    // own, such as an absent owner, comes out as "other" in each language.
    expectEach(cases);
}

// dinoex's lists beyond the plain pack line, its channel answers and its announcements
// (src/dinoex_admin.c a_xdl_pack and a_announce_msg, src/dinoex_user.c).
TEST(BotLineDinoex, ReadsDatesLimitsChannelAnswersAndAnnouncements) {
    // Trailing brackets need care: "[12.0K Min] [2 of 5 DL left]" are limits and leave the name,
    // while "notes [draft]" keeps its bracket. The "!list" answer counts sends in use, so "1/3"
    // means 3 - 1 = 2 open slots, unlike the "2 of 3 slots open" header, which already counts open
    // ones. Announcements have no pack number in front; it comes from the request command at the
    // end, which must also be cut from the name. A date ahead of an announced file is removed from
    // the name but not reported, whereas an offer reports it.
    constexpr LineCase cases[] = {
        {"dinoex", "pack with date and limits",
         "\x02#12\x02  5x [700M] 2024-03-01 17:05 Film.mkv [12.0K Min] [2 of 5 DL left]",
         "offer\tpack=12\tgets=5\tbytes=734003200\tname=Film.mkv\tdate=2024-03-01T17:05"},
        {"dinoex", "pack with French limits",
         "\x02#3\x02 0x [1.2G] Film.mkv [3 sur 5 t\xc3\xa9l\xc3\xa9"
         "chargements finis]",
         "offer\tpack=3\tgets=0\tbytes=1288490188\tname=Film.mkv"},
        {"dinoex", "a name that merely ends in brackets", "\x02#4\x02 0x [3K] notes [draft]",
         "offer\tpack=4\tgets=0\tbytes=3072\tname=notes [draft]"},
        {"dinoex", "pack below a kilobyte", "\x02#5\x02 0x [<1k] tiny.txt",
         "offer\tpack=5\tgets=0\tname=tiny.txt"},
        {"dinoex", "note", " \x02^-\x02    the director's cut", "none"},
        {"dinoex", "group line", "group: movies Films of the week", "none"},
        {"dinoex", "!list in a channel",
         "\x02(\x02XDCC\x02)\x02 Packs:\x02(\x02"
         "24\x02)\x02 Trigger:\x02(\x02/MSG Bot XDCC LIST\x02)\x02 "
         "Sends:\x02(\x02"
         "1/3\x02)\x02 Queues:\x02(\x02"
         "0/10\x02)\x02 Record:\x02(\x02"
         "812.5kB/s\x02)\x02 "
         "\x02=\x02"
         "iroffer\x02=\x02",
         "status\tslots=2\tslots-total=3\tqueue=0\tqueue-total=10\trecord=832000"},
        {"dinoex", "@find, one hit",
         "XDCC SERVER - slots:[2/3], Queue:[0/10] - /MSG Bot XDCC SEND x - Found: #5:Film.mkv,700M",
         "found\tpack=5\tname=Film.mkv\tbytes=734003200\tbot=Bot"},
        {"dinoex", "search without hits", "Sorry, nothing was found, try a XDCC LIST", "none"},
        {"dinoex", "search cut short", "Search limit exceeded, please check the packlist for more results.",
         "none"},
        {"dinoex", "announcement",
         "\x02"
         "added\x02 [700M] Film.mkv \x03"
         "04/MSG Bot XDCC SEND 5\x03",
         "added\tpack=5\tname=Film.mkv\tbytes=734003200"},
        {"dinoex", "announcement with date",
         "\x02new\x02 2024-03-01 17:05 [1.2G] Film Two.mkv /MSG Bot XDCC SEND 6",
         "added\tpack=6\tname=Film Two.mkv\tbytes=1288490188"},
        {"dinoex", "announcement without size",
         "\x02"
         "added\x02 Film.mkv /MSG Bot XDCC SEND 7",
         "added\tpack=7\tname=Film.mkv"},
        {"dinoex", "upload finished", "** Upload Completed (12 kB, 1.000 sec, 12.0 kB/sec)", "none"},
    };
    // The "<1k" row passes only if no bytes field is printed, since the exact size is unknown. The
    // "@find" answer is the one row here with a bot field, which is taken from the request command
    // inside the line.
    expectEach(cases);
}

// XDCC servers that run inside IRC clients, and an eggdrop script.
TEST(BotLineScripts, ReadsIrcClientAndEggdropServers) {
    // These servers share few words with iroffer, and the rows show what is kept and what is
    // dropped. A retry or closed reason keeps the server's own prefix, such as "[XDCC]" or the
    // logo, with formatting codes and outer spaces removed. HexChat's description after " - " is
    // not part of the name, and its "[3 dl]" gives gets=3. The eggdrop status counts sends in use,
    // so "(1/2)" leaves 2 - 1 = 1 slot open. "734 meg's" is 734 * 1048576 = 769654784 bytes, and
    // "12 kb's" is 12 * 1024 = 12288.
    constexpr LineCase cases[] = {
        // proffer.pl (github pink-mist/proffer), an irssi script: return_list, do_queue, pack_info, ...
        {"proffer", "header", "**  3 packs  **  1 of 2 slots open, Record: 1.5MB/s",
         "status\tslots=1\tslots-total=2\trecord=1572864"},
        {"proffer", "bandwidth", "**  Bandwidth usage  **  Current: 0B/s, Record: 1.5MB/s", "none"},
        {"proffer", "instructions", "**  To request a file, type \"/msg Proffer xdcc send #x\"  **", "none"},
        {"proffer", "pack", "#1       0x [ 12k] some.file.zip",
         "offer\tpack=1\tgets=0\tbytes=12288\tname=some.file.zip"},
        {"proffer", "summary", "Total offered: 1.5MB  Total transferred: 0B", "none"},
        {"proffer", "short list", "#1: some.file.zip(12k) - #2: other.zip(3M)", "none"},
        {"proffer", "queued", "Added you to the main queue for pack #2 in position 3.",
         "queued\tpack=2\tposition=3"},
        {"proffer", "queued again", "You already queued pack #2.", "refused\treason=duplicate"},
        {"proffer", "unknown pack", "Invalid pack number. Try again.", "refused\treason=no-such-pack"},
        {"proffer", "sending", "Sending you file some.file.zip. Resume supported.",
         "sending\tname=some.file.zip"},
        {"proffer", "no queue place", "No more queues available for you.",
         "retry\treason=No more queues available for you."},
        {"proffer", "removed", "Removed you from 2 queues.", "removed"},
        {"proffer", "pack deleted", "A pack you were waiting for was deleted: 2.", "removed"},
        {"proffer", "not queued", "You don't appear to be in a queue.", "none"},
        {"proffer", "list refused", "XDCC LIST DENIED. Lists are posted in the channel", "list-refused"},
        {"proffer", "announcement",
         "[\x02"
         "added\x02] some.file.zip - /msg Proffer xdcc send #1",
         "added\tpack=1\tname=some.file.zip"},
        {"proffer", "info", "Pack info for pack #1:", "info\tpack=1"},
        {"proffer", "info size", " Filesize       12345 [12.05kB]", "info\tbytes=12345"},
        // xdcc.pl (github julescarbon/xdcc.pl), an irssi script: its $messages.
        {"xdcc.pl", "pack", "[\x02XDCC\x02] [1] sally.gif ... Jollo in his native habitat :)",
         "offer\tpack=1\tname=sally.gif"},
        {"xdcc.pl", "count", "[\x02XDCC\x02] 2 files", "none"},
        {"xdcc.pl", "help", "[\x02XDCC\x02] Type \x02/ctcp Jules xdcc get N\x02 to request a file", "none"},
        {"xdcc.pl", "queued", "[\x02XDCC\x02] You are #2 in queue. Requested [1] sally.gif",
         "queued\tpack=1\tposition=2\tname=sally.gif"},
        {"xdcc.pl", "queue length", "[\x02XDCC\x02] 3 requests in queue", "none"},
        {"xdcc.pl", "sending", "[\x02XDCC\x02] Sending you sally.gif ...!", "sending\tname=sally.gif"},
        {"xdcc.pl", "queue full", "[\x02XDCC\x02] The XDCC queue is currently full.",
         "retry\treason=[XDCC] The XDCC queue is currently full."},
        {"xdcc.pl", "removed", "[\x02XDCC\x02] Your request has been removed.", "removed"},
        {"xdcc.pl", "file removed", "[\x02XDCC\x02] The file you requested [2] has been removed.", "removed"},
        {"xdcc.pl", "inactive", "[\x02XDCC\x02] The DCC transfer has been cancelled for inactivity.",
         "closed\treason=[XDCC] The DCC transfer has been cancelled for inactivity."},
        {"xdcc.pl", "nothing offered", "[\x02XDCC\x02] Sorry, there's no warez today", "none"},
        // HexChat's XDCC plugin (github hexchat/hexchat, plugins/xdcc/xdcc.c).
        {"hexchat", "list head", "XDCC List:", "none"},
        {"hexchat", "pack", "[#1] Film.mkv - my holiday film [3 dl]", "offer\tpack=1\tgets=3\tname=Film.mkv"},
        {"hexchat", "count", "2 files listed.", "none"},
        {"hexchat", "unknown pack", "No such file number #9!", "refused\treason=no-such-pack"},
        {"hexchat", "slots full", "All slots full. Try again later.",
         "retry\treason=All slots full. Try again later."},
        {"hexchat", "sending", "Sending offer #1 Film.mkv", "sending\tpack=1\tname=Film.mkv"},
        {"hexchat", "off", "XDCC is turned OFF!", "none"},
        // "XDCC Server for Eggdrops v1.0" by RaPhiuS / PaRaSiTe, an eggdrop Tcl script, with the
        // server logo of the copy read ("-= jancrot =-"): xctcpmonitor, showxdcc, pushqueue, ...
        {"eggdrop", "list head", " -= jancrot =- package(s) list", "none"},
        {"eggdrop", "pack, asked", " (Pack #1) : Holiday film (734 meg's) | Gets : (3)X",
         "offer\tpack=1\tgets=3\tbytes=769654784\tname=Holiday film"},
        {"eggdrop", "pack, in the channel", " (Pack #2) : Readme | 12 kb's | Gets : (0)X",
         "offer\tpack=2\tgets=0\tbytes=12288\tname=Readme"},
        {"eggdrop", "count", " -= jancrot =- Serving 2 package(s)", "none"},
        {"eggdrop", "status", " |STATUS| Sends : (1/2) | Queues : (0/20000)",
         "status\tslots=1\tslots-total=2\tqueue=0\tqueue-total=20000"},
        {"eggdrop", "instructions", " To get a package just type : /ctcp Egg XDCC send #<packnumber>",
         "none"},
        {"eggdrop", "queued", " -= jancrot =- Your demand has been placed on queue 3/20000",
         "queued\tposition=3\tof=20000"},
        {"eggdrop", "queue advice",
         " You'll receive your pack when a send is available. Stay in the channel or your queue will be "
         "removed !",
         "none"},
        {"eggdrop", "queue full",
         " -= jancrot =- Sorry maximum number of queues reached ! Retry when queue is not full thx =)",
         "retry\treason=-= jancrot =- Sorry maximum number of queues reached ! Retry when queue is not full "
         "thx =)"},
        {"eggdrop", "unknown pack",
         " -= jancrot =- Sorry but the specified package doesn't exist ! Please retry with a valid package "
         "number",
         "refused\treason=no-such-pack"},
        {"eggdrop", "sending",
         " -= jancrot =- |Joe| Now sending you your requested package -|RESUME SUPPORTED|-", "sending"},
        {"eggdrop", "sent", " -= jancrot =- Successfully sent Pack #1 : Holiday film", "completed"},
        {"eggdrop", "timed out", " -= jancrot =- Your request for Pack #1 : Holiday film was timed out !!",
         "closed\treason=-= jancrot =- Your request for Pack #1 : Holiday film was timed out !!"},
        {"eggdrop", "where it stopped",
         " For information the transfer was timed out at position : 1024 of 734003200", "none"},
    };
    // Some replies name a pack that the record leaves out: "You already queued pack #2." gives
    // just the duplicate refusal, and "Successfully sent Pack #1" a bare completed. Code that uses
    // such a record cannot count on a pack number being there.
    expectEach(cases);
}

// A line that could be read two ways, or that only talks about packs, queues and sends, is none.
TEST(BotLineCare, LinesThatAreNoReplyAreNone) {
    // Most rows are near misses of a line that another table accepts, and they mark how far a
    // pattern may be loosened. "Added you to the main queue" counts at the start of a reply but
    // not after "he said". "Gets 12" lacks the leading space of a detail line. "** Closing
    // Connection:" without words gives no closed record, though with a cause it does. A single
    // "@find" hit is found, while two hits in one answer give none rather than the first. Pack 0
    // and an eleven-digit pack number reject the whole line, not just the field.
    constexpr LineCase cases[] = {
        {"greeting", "sending in other words", "Sending lists on request only", "none"},
        {"chat", "a queue mentioned", "is the queue moving? I'm in position 3", "none"},
        {"chat", "a queue phrase inside chat", "he said Added you to the main queue yesterday", "none"},
        {"chat", "words that start a detail of XDCC INFO", "Description of the film, anyone?", "none"},
        {"chat", "words that start a detail of XDCC INFO", "Gets 12", "none"},
        {"chat", "a pack number", "#1 is the best pack", "none"},
        {"chat", "a request retold", "type /msg Bot xdcc send 5 to get it", "none"},
        {"chat", "a request retold in bold", "\x02hey\x02 type /msg Bot xdcc send 5", "none"},
        {"list", "pack zero", "#0 0x [1K] zero.bin", "none"},
        {"dinoex", "two hits in one answer",
         "XDCC SERVER - slots:[1/2] - /MSG Bot XDCC SEND x - Found: #5:a,1.2M #6:b,3M", "none"},
        {"iroffer", "instructions with a send",
         "\x02**\x02 To request a file, type \"/MSG Bot XDCC SEND x\" \x02**\x02", "none"},
        {"iroffer", "a slot line without its numbers", "\x02**\x02 3 packs \x02**\x02  some slots open",
         "none"},
        {"iroffer", "a closing without words", "** Closing Connection:", "none"},
        {"empty", "nothing", "", "none"},
        {"empty", "spaces and codes",
         "   \x02\x03"
         "04  \x0f",
         "none"},
        {"long", "a number too big for a pack", "#99999999999 1x [1K] a.bin", "none"},
    };
    // A false match matters more than a missed one here: were chat about position 3 read as
    // queued, it would look like a bot's answer. When a new pattern makes a row fail, narrow the
    // pattern rather than drop the row.
    expectEach(cases);
}

// These lines are built at run time because they need a repeat count or an embedded NUL, which the
// literal tables cannot express.
TEST(BotLineCare, OverlongAndBinaryLinesAreNone) {
    // 100000 marks with no digit after any of them. The line must come back as none, and the
    // parser has to cope with an input far longer than an IRC message without failing on it.
    EXPECT_EQ(parsed(std::string(100000, '#')), "none");
    // Apart from its length this is a well-formed offer: pack 1, one get, 1K and then a name. The
    // same shape with a short name is accepted two lines below, so it is the 5000-letter name that
    // makes this one none, not its pattern.
    EXPECT_EQ(parsed("#1 1x [1K] " + std::string(5000, 'a')), "none");
    // The length 14 is needed, because a constructor given only the pointer would stop at the NUL
    // and keep "#1 1x [1K] a", 12 characters. The count is 11 up to and including the space before
    // the name, then "a", the NUL and "b". Change it together with the text: a larger number would
    // read past the literal.
    const std::string zeros("#1 1x [1K] a\0b", 14);
    // The NUL is dropped and the text on both sides joins to "ab". The line is still an offer, so
    // one stray control byte neither cuts the name short nor costs the record.
    EXPECT_EQ(parsed(zeros), "offer\tpack=1\tgets=1\tbytes=1024\tname=ab");
}

// Names come out as UTF-8 with no formatting codes and no TAB, whatever the bytes were.
TEST(BotLineFormatting, CodesAreDroppedAndNamesAreUtf8) {
    // Removing colour codes must take just the digits that belong to them. A \x03 code takes at
    // most two digits for a colour, so \x03 followed by "125x" is colour 12 and then "5x", five
    // gets, and \x03 before "0412.txt" leaves the name "12.txt". A \x04 code takes six hex digits,
    // "ff0000", and leaves "#2". Taking more would eat into gets counts and names; taking fewer
    // would put colour digits into them. The literals are split so that C++ does not read those
    // digits as part of the \x escape.
    constexpr LineCase cases[] = {
        {"colours", "fore and background",
         "\x03"
         "04,01#1\x03 \x03"
         "12"
         "5x\x03 [\x1f"
         "1.2M\x1f] \x16some\x0f.file.zip",
         "offer\tpack=1\tgets=5\tbytes=1258291\tname=some.file.zip"},
        {"colours", "hex colour and italics",
         "\x04"
         "ff0000#2\x04 1x [3K] \x1dred\x1d.txt",
         "offer\tpack=2\tgets=1\tbytes=3072\tname=red.txt"},
        {"colours", "a colour code before a digit of the name",
         "#3 1x [3K] \x03"
         "0412.txt",
         "offer\tpack=3\tgets=1\tbytes=3072\tname=12.txt"},
        {"tab", "inside a name", "#4 1x [3K] some\tname.txt",
         "offer\tpack=4\tgets=1\tbytes=3072\tname=some name.txt"},
        {"utf-8", "Cyrillic",
         "#5 12x [700M] \xd0\xa0\xd0\xb5\xd0\xbc\xd0\xb0\xd1\x81\xd1\x82\xd0\xb5\xd1\x80.mkv",
         "offer\tpack=5\tgets=12\tbytes=734003200\tname="
         "\xd0\xa0\xd0\xb5\xd0\xbc\xd0\xb0\xd1\x81\xd1\x82\xd0\xb5\xd1\x80.mkv"},
        {"utf-8", "Japanese",
         "** Sending you pack #6 (\"\xe9\x80\xb2\xe6\x92\x83\xe3\x81\xae\xe5\xb7\xa8\xe4\xba\xba - "
         "01.mkv\"), which is 350MB. (resume supported)",
         "sending\tpack=6\tname=\xe9\x80\xb2\xe6\x92\x83\xe3\x81\xae\xe5\xb7\xa8\xe4\xba\xba - "
         "01.mkv\tbytes=367001600"},
        {"latin-1", "a bot writing Latin-1", "#7 1x [1M] caf\xe9 cr\xe8me.txt",
         "offer\tpack=7\tgets=1\tbytes=1048576\tname=caf\xc3\xa9 cr\xc3\xa8me.txt"},
    };
    // The Cyrillic and Japanese names must come through byte for byte, while the Latin-1 bytes
    // \xe9 and \xe8 each become two bytes. A TAB in a name turns into a space because TAB
    // separates the fields of the printed form; left in, it would split the name into two fields.
    expectEach(cases);
}

// The record itself: typed fields for the catalogue and the request engine, and the range a
// printed size stands for.
TEST(BotLineRecord, CarriesTypedFieldsAndTheSizesRange) {
    // The bold codes around "#12" must be gone before the number is read, as the pack is checked
    // below as a number and not as text.
    const BotLine offer = parseBotLine("\x02#12\x02  5x [1.2G] Film.mkv");
    // The kind comes first because it tells which other fields can be expected; the checks that
    // follow rest on this line being an offer.
    EXPECT_EQ(offer.kind, BotLineKind::Offer);
    // Compared with an unsigned literal so that the test does not mix signed and unsigned numbers.
    EXPECT_EQ(offer.pack, 12u);
    // 1.2 * 1073741824 is 1288490188.8, and the fraction is cut, not rounded up to ...189. It is
    // the middle of what "1.2G" can mean, so it should not be taken as the file's true length; the
    // range is there for that.
    EXPECT_EQ(offer.bytes, 1288490188u);
    // A stop rather than a mere report, because the next check dereferences the optional, which is
    // undefined when it is empty.
    ASSERT_TRUE(offer.bytesRange.has_value());
    // A rounded size stands for half a step of its last digit either way, here 0.05G. The lower
    // end is 1234803097.6 cut to a whole number, and the upper end is exact and belongs to the
    // range. Two bots that print the same file as "1.2G" and as 1300000000 bytes would therefore
    // still agree.
    EXPECT_EQ(*offer.bytesRange, (ByteRange{1234803097u, 1342177280u})); // 1.15G to 1.25G
    // An offer has no explanatory text, so the field must be unset and not an empty string, which
    // would be a different answer to has_value().
    EXPECT_FALSE(offer.reason.has_value());

    // "<1k" gives an upper limit and no number, the one printed form here where a range exists
    // without a size.
    const BotLine tiny = parseBotLine("#1 0x [<1k] tiny.txt");
    // No bytes rather than 0 or 1024: either would claim a size that the bot did not state, and 0
    // already has a meaning of its own, a file printed as "0".
    EXPECT_FALSE(tiny.bytes.has_value());
    // Less than 1024 bytes, so the last possible value is 1023 and both ends are included.
    // Comparing an optional directly with a value is simply false when it is empty, so no ASSERT
    // is needed first.
    EXPECT_EQ(tiny.bytesRange, (ByteRange{0, 1023}));

    // The same line as the English "locked" row, looked at here as a record to show where its
    // printed reason comes from.
    const BotLine refused = parseBotLine("** XDCC SEND denied, this pack is locked");
    // The refusal field has meaning only together with this kind, so both are checked.
    EXPECT_EQ(refused.kind, BotLineKind::Refused);
    // The cause is an enum value, which lets a caller branch on it without comparing words that
    // change with the bot's language.
    EXPECT_EQ(refused.refusal, Refusal::Locked);
    // The printed form of this line is "refused" with reason=locked, yet the text field is unset:
    // for a refusal the word is made from the enum. Code that needs the cause must read refusal,
    // since reason is filled for kinds such as retry and closed, which carry the bot's own words.
    EXPECT_FALSE(refused.reason.has_value());

    // The same completion line as in the tables but without the md5sum part, so the checksum has
    // to be optional in the pattern.
    const BotLine done = parseBotLine("** Transfer Completed (716800 kB, 1 min 2.345 sec, 11458.3 kB/sec)");
    // The low end is 716800 * 1024 = 734003200 and the high end adds 1023, the most that cutting
    // to whole kB can hide. Treated as a rounded size, the range would start 512 bytes too low and
    // end 511 too low, and a file of 734004000 bytes would wrongly seem not to match.
    EXPECT_EQ(done.bytesRange, (ByteRange{734003200u, 734004223u})); // whole kB, cut down

    // One byte more than exactly 700MB, so a parser that took the bracketed size would give
    // 734003200 and be caught; with 734003200 in both places the two readings would look alike.
    const BotLine info = parseBotLine(" Filesize       734003201 [700MB]");
    // An exact count gives a range of one value, so callers can compare ranges in every case and
    // need no separate path for exact sizes.
    EXPECT_EQ(info.bytesRange, (ByteRange{734003201u, 734003201u}));
}

// One text for the size reader with everything it reports. The size reader is tried here without a
// bot line around it, so units and rounding can be checked in forms that no table above contains.
struct SizeCase {
    // May go on after the size, as it does within a bot line; the reader works from the start of
    // the text and does not need it to end there.
    std::string_view text;
    // Empty where the text only limits the size, as with "<1k". That is still a successful read,
    // different from the reader returning nothing.
    std::optional<std::uint64_t> bytes;
    // Both ends are included. For a plain number they are equal, and for a rounded one they lie
    // half a step of the last printed digit to each side.
    ByteRange range;
    // How many characters the size took, counted from the start of the text with leading spaces
    // included, so a caller can go on reading right after it.
    std::size_t length;
};

// Units are binary and in either letter case, and both the value and the range ends are cut down
// to whole bytes. The second half of the test lists texts that must not count as a size at all.
TEST(PrintedSize, ReadsSizesAsBotsPrintThem) {
    // The step depends on the digits printed: "7K" spans 6.5 to 7.5 times 1024, 6656 to 7680,
    // while "1.5 GiB" spans 1.45G to 1.55G. The length shows where the unit ends: "12 kb's" takes
    // all 7 characters and "3 Kio/s" stops at 5, before the slash. "12 files" has no unit, so it
    // is 12 bytes with length 2 and the space is left unread. "700M octets" stops after the M.
    // "2E" is 2 * 2^60 and checks that large values stay exact, which a double would not promise
    // for every number of that size.
    const SizeCase cases[] = {
        {"1.2G", 1288490188u, {1234803097u, 1342177280u}, 4},
        {"  7K", 7168u, {6656u, 7680u}, 4},
        {"7KB (resume supported)", 7168u, {6656u, 7680u}, 3},
        {"700M octets", 734003200u, {733478912u, 734527488u}, 4},
        {"<1k", std::nullopt, {0u, 1023u}, 3},
        {"0", 0u, {0u, 0u}, 1},
        {"12345", 12345u, {12345u, 12345u}, 5},
        {"12 kb's", 12288u, {11776u, 12800u}, 7},
        {"3 Kio/s", 3072u, {2560u, 3584u}, 5},
        {"1.5 GiB", 1610612736u, {1556925644u, 1664299827u}, 7},
        {"12 files", 12u, {12u, 12u}, 2},
        {"2E", 2305843009213693952u, {1729382256910270464u, 2882303761517117440u}, 2},
    };
    // The rows carry no label of their own, so each check prints the text that it was reading.
    for (const SizeCase& c : cases) {
        // Returns an optional as a whole: empty means that no size starts the text, whereas a size
        // with empty bytes means that only its range is known.
        const auto size = readPrintedSize(c.text);
        // Must stop the test, since the lines below reach into the result. This also ends the
        // loop, so later rows and the rejected texts stay unchecked until the failing row is
        // mended.
        ASSERT_TRUE(size.has_value()) << c.text;
        // Compares two optionals, so the "<1k" row demands that no size is given instead of
        // skipping the check.
        EXPECT_EQ(size->bytes, c.bytes) << c.text;
        // Checked apart from the size because the two are cut separately: for "1.2G" the size
        // loses 0.8 of a byte and the low end 0.6, and an error in one need not show in the other.
        EXPECT_EQ(size->range, c.range) << c.text;
        // An error here would not change the size but would shift whatever the caller reads next,
        // so a length one too short could leave part of the unit in front of a name.
        EXPECT_EQ(size->length, c.length) << c.text;
    }
    // A size needs a digit first, which rules out "", "x", "K" and ".5G". Twenty nines exceed the
    // largest unsigned 64-bit number, 18446744073709551615, and must be refused rather than wrap
    // round. "9E" would fit in an unsigned value but is above the signed 64-bit maximum, and it is
    // refused as well while "2E" is accepted. "1.1234567G" has seven decimals, more than the
    // reader takes, and gives nothing rather than a shortened number.
    for (std::string_view wrong : {"", "x", "K", ".5G", "99999999999999999999", "9E", "1.1234567G"})
        EXPECT_FALSE(readPrintedSize(wrong).has_value()) << wrong;
}

// The choice between UTF-8 and Latin-1 is made for each sequence and not for the whole text, so a
// name that mixes both keeps its valid characters. The result is valid UTF-8 for each row,
// whatever bytes came in.
TEST(BytesAsUtf8, KeepsUtf8AndReadsEveryOtherByteAsLatin1) {
    // Latin-1 bytes from \x80 to \xbf become \xc2 and the same byte; those from \xc0 up become
    // \xc3 and the byte less 0x40, so \xe9 gives \xc3\xa9. The row with "and" shows both rules in
    // one text: the Cyrillic letter stays and the lone \xe9 is converted. A sequence that looks
    // like UTF-8 but is not valid is taken apart byte by byte: \xed\xa0\x80 would be U+D800, and
    // its three bytes turn into six. A check for lead and continuation bytes alone would let the
    // last four rows through unchanged.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"plain", "plain"},
        {"caf\xe9", "caf\xc3\xa9"},
        {"\xd0\xa0\xd0\xb5\xd0\xbc", "\xd0\xa0\xd0\xb5\xd0\xbc"},
        {"\xf0\x9f\x8e\xac", "\xf0\x9f\x8e\xac"},
        {"\xd0\xa0 and \xe9", "\xd0\xa0 and \xc3\xa9"},
        {"\xc0\x80", "\xc3\x80\xc2\x80"},                         // an overlong NUL is two Latin-1 bytes
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},             // a UTF-16 surrogate is no character
        {"\xe6\x97", "\xc3\xa6\xc2\x97"},                         // cut short
        {"\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"}, // beyond U+10FFFF
    };
    // Compares bytes, not displayed characters, so two encodings that look the same on screen
    // still count as different. The rows have no label; a failure shows the bytes of both sides,
    // which is enough to find the row.
    for (const auto& [bytes, utf8] : cases)
        EXPECT_EQ(bytesAsUtf8(bytes), utf8);
}

} // namespace
