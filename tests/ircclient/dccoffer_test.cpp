// DCC offers and resume accepts as bots send them, and the names their files are kept under.

#include "ircclient/dccoffer.h"
#include "tests/ircclient/textlines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace packhound::irc;
using namespace packhound::irc::test;

namespace {

TEST(DccOfferTest, ReadsOffersAndRefusesWhatItCannotTake) {
    struct Case {
        const char* argument;
        const char* name; // nullptr: refused
        const char* address;
        quint16 port;
        quint64 size;
    } cases[] = {
        {"SEND a.zip 2130706433 5000 1024", "a.zip", "127.0.0.1", 5000, 1024},
        {"send \"two words.zip\" 2130706433 5000 7 token", "two words.zip", "127.0.0.1", 5000, 7},
        {"SEND b.bin ::1 6000 0", "b.bin", "::1", 6000, 0},
        {"SEND b.bin 2130706433 6000 18446744073709551615", "b.bin", "127.0.0.1", 6000,
         18446744073709551615ull},
        {"CHAT chat 2130706433 5000", nullptr, "", 0, 0},
        {"SEND a.zip 2130706433 0 1024 77", nullptr, "", 0, 0},
        {"SEND a.zip 2130706433 70000 1024", nullptr, "", 0, 0},
        {"SEND a.zip 0 5000 1024", nullptr, "", 0, 0},
        {"SEND a.zip 4294967295 5000 1024", nullptr, "", 0, 0},
        {"SEND a.zip nowhere 5000 1024", nullptr, "", 0, 0},
        {"SEND a.zip 2130706433 5000 -1", nullptr, "", 0, 0},
        {"SEND a.zip 2130706433 5000 99999999999999999999", nullptr, "", 0, 0},
        {"SEND \"unclosed 2130706433 5000 1", nullptr, "", 0, 0},
        {"SEND a.zip 2130706433", nullptr, "", 0, 0},
        {"SEND", nullptr, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        QString error;
        const std::optional<DccOffer> offer = parseDccSend(QString::fromLatin1(c.argument), &error);
        // This has to stop the test on a mismatch, because the checks below read the offer and
        // compare with a name that is null in refused rows.
        ASSERT_EQ(offer.has_value(), c.name != nullptr) << str(error);
        if (!offer) {
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        EXPECT_EQ(str(offer->fileName), c.name);
        EXPECT_EQ(str(offer->address.toString()), c.address);
        EXPECT_EQ(offer->port, c.port);
        EXPECT_EQ(offer->size, c.size);
    }
}

TEST(DccOfferTest, OfferedNamesBecomePlainFileNames) {
    // The name is what follows the last slash of either kind, without leading dots and spaces and
    // without control characters. Of an escape sequence just the escape character goes, so "[31m"
    // stays as plain text. U+202E goes too, since it reverses the text shown after it and can
    // disguise an extension. When nothing is left, the name is "download".
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("movie.avi"), QStringLiteral("movie.avi")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("/etc/cron.d/job"), QStringLiteral("job")},
        {QStringLiteral("C:\\Windows\\evil.exe"), QStringLiteral("evil.exe")},
        {QStringLiteral(".bashrc"), QStringLiteral("bashrc")},
        {QStringLiteral(". . .hidden"), QStringLiteral("hidden")},
        {QStringLiteral(".."), QStringLiteral("download")},
        {QStringLiteral("dir/"), QStringLiteral("download")},
        {QStringLiteral(""), QStringLiteral("download")},
        {QStringLiteral("  a\x01\x1b[31mb\ncd.txt "), QStringLiteral("a[31mbcd.txt")},
        {QStringLiteral(u"ma\u202Etxt.exe"), QStringLiteral("matxt.exe")},
    };
    for (const auto& [offered, expected] : cases)
        EXPECT_EQ(safeFileName(offered), expected) << str(offered);

    // The base is cut and the extension kept: 304 bytes shrink to at most 200 and still end in
    // "n.zip".
    const QString longName = safeFileName(QString(300, QLatin1Char('n')) + QStringLiteral(".zip"));
    EXPECT_LE(longName.toUtf8().size(), 200);
    EXPECT_TRUE(longName.endsWith(QStringLiteral("n.zip")));
    // The limit counts UTF-8 bytes, not characters: 300 of these letters take 600 bytes, and a cut
    // at 200 characters would still leave 400.
    EXPECT_LE(safeFileName(QString(300, QChar(0x00e9))).toUtf8().size(), 200);
}

TEST(DccOfferTest, ACompleteFileNeverReplacesAFileOrALinkUnderItsName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile kept(dir.filePath(QStringLiteral("a.zip")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("keep me");
    kept.close();
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    // The link dangles, as its target is not created. QFile::exists follows links and calls such a
    // name free, so a check by that alone would pick "a (1).zip".
    ASSERT_TRUE(QFile::link(target, dir.filePath(QStringLiteral("a (1).zip"))));
    // Writes a fresh partial holding the wanted name, moves it and returns the path it got, or the
    // error as text so that a failed comparison shows the reason. The partial must be gone
    // afterwards, so every call starts from the same state.
    const auto complete = [&](const QString& name) {
        const QString from = dir.filePath(QStringLiteral("partial"));
        QFile file(from);
        file.open(QIODevice::WriteOnly);
        file.write(name.toUtf8());
        file.close();
        QString error;
        const std::optional<QString> path = moveToUniqueName(from, dir.path(), name, &error);
        EXPECT_FALSE(QFile::exists(from));
        return path.value_or(QStringLiteral("failed: ") + error);
    };

    // The name itself is a file and number 1 is the link, so the first free number is 2 and the
    // next call gets 3. The number goes before the extension, or at the end when there is none.
    EXPECT_EQ(complete(QStringLiteral("a.zip")), dir.filePath(QStringLiteral("a (2).zip")));
    EXPECT_EQ(complete(QStringLiteral("a.zip")), dir.filePath(QStringLiteral("a (3).zip")));
    EXPECT_EQ(complete(QStringLiteral("noext")), dir.filePath(QStringLiteral("noext")));
    EXPECT_EQ(complete(QStringLiteral("noext")), dir.filePath(QStringLiteral("noext (1)")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep me");
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("a (1).zip"))).isSymLink());
    EXPECT_FALSE(QFile::exists(target)) << "the link was followed";

    QString error;
    // The source exists here, so the missing folder is what makes the move fail; it must give no
    // path and a reason.
    EXPECT_FALSE(moveToUniqueName(dir.filePath(QStringLiteral("noext")),
                                  dir.filePath(QStringLiteral("missing")), QStringLiteral("x"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(DccOfferTest, ReadsResumeAcceptsAndRefusesPassiveOrBrokenOnes) {
    // Accepts are read more strictly than offers: a fourth word is refused even beside a real
    // port. The position uses the full 64 bits, like the size of an offer, and RESUME is refused
    // because it is the request and not its answer. Port and position of refused rows are not
    // compared.
    struct Case {
        const char* argument;
        bool valid;
        quint16 port;
        quint64 position;
    } cases[] = {
        {"ACCEPT file.bin 5000 150000", true, 5000, 150000},
        {"accept \"two words.bin\" 5000 7", true, 5000, 7},
        {"ACCEPT file.ext 6000 18446744073709551615", true, 6000, 18446744073709551615ull},
        // Passive: port 0 and the token of the passive offer.
        {"ACCEPT file.bin 0 150000 77", false, 0, 0},
        {"ACCEPT file.bin 0 150000", false, 0, 0},
        {"ACCEPT file.bin 5000 150000 77", false, 0, 0},
        {"ACCEPT file.bin 5000", false, 0, 0},
        {"ACCEPT file.bin 70000 1", false, 0, 0},
        {"ACCEPT file.bin port 1", false, 0, 0},
        {"ACCEPT file.bin 5000 -1", false, 0, 0},
        {"ACCEPT \"file.bin 5000 1", false, 0, 0},
        {"ACCEPT", false, 0, 0},
        {"RESUME file.bin 5000 1", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        QString error;
        const std::optional<DccAccept> accept = parseDccAccept(QString::fromLatin1(c.argument), &error);
        ASSERT_EQ(accept.has_value(), c.valid) << str(error);
        if (!accept) {
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        EXPECT_EQ(accept->port, c.port);
        EXPECT_EQ(accept->position, c.position);
    }
}

} // namespace
