// The request database: every field comes back, unfinished requests resume as waiting, ids are
// never given twice, and a file it cannot use is put aside or left alone, never a reason not to start.

#include "session/requeststore.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace packhound {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of Request
// and not in the unnamed one below. With it a failed comparison of requests, or of vectors of
// them, prints field values in place of raw bytes.
void PrintTo(const Request& r, std::ostream* os) {
    *os << "{#" << r.id << ' ' << requestStateName(r.state) << ' ' << r.bot << " #" << r.pack << " \""
        << r.name << "\" bytes ";
    // A dash marks an absent range, so that it can be told from a present one of 0..0; position
    // and of are treated the same way further down.
    if (r.bytes)
        *os << r.bytes->low << ".." << r.bytes->high;
    else
        *os << '-';
    *os << " failover " << r.failover << " tried [";
    for (const std::string& bot : r.tried)
        *os << bot << ' ';
    *os << "] queue " << (r.position ? std::to_string(*r.position) : "-") << '/'
        << (r.of ? std::to_string(*r.of) : "-") << ' ' << r.received << '/' << r.total << " \"" << r.reason
        << "\" " << r.createdAt << ' ' << r.changedAt << ' ' << r.notBefore << '}';
}
} // namespace packhound

using namespace packhound;

namespace {

// The 64-bit operand keeps products such as 5 * kGiB, which is 5368709120 and past 32 bits, from
// overflowing.
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// A connection of the test's own, to see a file as SQLite sees it and to make files by hand.
class Peek {
public:
    // Qt registers connections by name, and adding one under a name in use replaces it. The
    // counter gives each Peek a name of its own, so two can be open at once. Only the name is kept
    // as a member, because a stored QSqlDatabase would still hold the connection when the
    // destructor removes it.
    explicit Peek(const QString& file) : m_name(QStringLiteral("peek-") + QString::number(++s_count)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        EXPECT_TRUE(db.open());
    }
    ~Peek() {
        // The handle here is a temporary that is gone by the end of the statement; removeDatabase
        // warns when a handle or query still uses the connection. The false argument keeps Qt from
        // opening a closed connection just to close it.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    Peek(const Peek&) = delete;
    Peek& operator=(const Peek&) = delete;

    /// The first column of the first row; invalid when the statement fails or gives no row.
    QVariant value(const char* sql) {
        // The query lives only for this call, so no half-read SELECT stays active and holds a read
        // lock on the file while a store works on it.
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        if (!query.exec(QString::fromUtf8(sql)) || !query.next())
            return {};
        return query.value(0);
    }
    void run(const char* sql) {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        EXPECT_TRUE(query.exec(QString::fromUtf8(sql))) << sql;
    }

private:
    static inline int s_count = 0;
    QString m_name;
};

// A file that cannot be opened gives the same empty array as a file of no bytes. The moved-aside
// test leans on this: a folder reads as empty, which matches its case's empty bytes.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT leaves only this function, not the test that called it, so callers wrap the call
// in ASSERT_NO_FATAL_FAILURE to stop there as well.
void write(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// One of each kind that a field can hold: names in other scripts, byte counts past 4 GiB and past
// what a signed 64-bit number holds, absent and present optional fields.
std::vector<Request> sampleRequests() {
    // Tests pick samples by index, so the order in the return statement matters: 0 is done, 1
    // failed, 2 given up and 3 waiting. No id is set here; addAll fills it in.
    Request done;
    done.state = RequestState::Done;
    done.bot = "Amy|dcc";
    done.pack = 12;
    done.name = "Фильм.2024.1080p.mkv";
    // kGiB / 1024 is one MiB, so the range runs from 5 GiB to 5 GiB plus 51 MiB, with both ends
    // past 32 bits.
    done.bytes = ByteRange{5 * kGiB, 5 * kGiB + 51 * (kGiB / 1024)};
    done.tried = {"Amy|dcc"};
    done.received = 5 * kGiB + 17;
    done.total = 5 * kGiB + 17;
    done.createdAt = 1'700'000'000;
    done.changedAt = 1'700'003'600;

    Request failed;
    failed.state = RequestState::Failed;
    failed.bot = "Zed|dcc";
    failed.pack = std::numeric_limits<std::uint32_t>::max();
    failed.name = "新しい番組 第01話.mp4";
    failed.failover = false;
    failed.tried = {"Zed|dcc", "Amy|dcc", "Ёж|dcc"};
    failed.position = 3;
    failed.of = 12;
    failed.reason = "the bot said «Отказано»: 満員です";
    failed.createdAt = 1'700'000'100;
    failed.changedAt = 1'700'000'200;
    failed.notBefore = 1'700'000'300;

    Request givenUp;
    givenUp.state = RequestState::GivenUp;
    givenUp.bot = "x";
    // The quotes, the semicolon and the comment dashes would end or change a statement if the name
    // were pasted into SQL text; it has to come back as plain data.
    givenUp.name = "it's a \"name\"; DROP TABLE requests; --";
    givenUp.bytes = ByteRange{0, std::numeric_limits<std::uint64_t>::max()};
    // SQLite integers are signed 64-bit. Read as one, 2^63 + 5 would be -9223372036854775803 and
    // the maximum used for total would be -1, so the round trip shows that neither is clamped or
    // rounded.
    givenUp.received = (std::uint64_t{1} << 63) + 5;
    givenUp.total = std::numeric_limits<std::uint64_t>::max();
    givenUp.createdAt = std::numeric_limits<std::int64_t>::max();
    givenUp.changedAt = -1;

    Request waiting;
    waiting.bot = "B|dcc";
    waiting.pack = 1;
    waiting.notBefore = 1'700'009'999;
    return {done, failed, givenUp, waiting};
}

class RequestStoreTest : public ::testing::Test {
protected:
    // Each call makes a separate store on the path, and they all append to the one log. A test
    // that opens several times clears the log in between when it wants the lines of one opening.
    // The callback holds this, so a store must not outlive the fixture.
    std::unique_ptr<RequestStore> open(const QString& at) {
        return std::make_unique<RequestStore>(at, [this](std::string_view line) { log += line; });
    }
    std::unique_ptr<RequestStore> open() { return open(path); }

    /// Adds each request and gives it the id it was kept under.
    static void addAll(RequestStore& store, std::vector<Request>& requests) {
        // The loop takes references so that the new ids land in the caller's vector, where later
        // saves, removals and comparisons with load() need them. A failed add returns 0, which the
        // check below catches.
        for (Request& request : requests) {
            request.id = store.add(request);
            EXPECT_GT(request.id, 0);
        }
    }

    QTemporaryDir dir;
    // Members are initialised in the order they are declared, so dir has to stay above path. The
    // folders data and packhound do not exist yet, which leaves it to the store to make them.
    QString path = dir.filePath(QStringLiteral("data/packhound/packhound.sqlite"));
    std::string log;
};

TEST_F(RequestStoreTest, TheDefaultIsPackhoundSqliteInTheUsersDataFolder) {
    const QString data = dir.filePath(QStringLiteral("xdg data"));
    // qgetenv gives an empty array both for an unset variable and for one set to nothing, so this
    // flag decides whether to restore or unset it. The environment belongs to the whole process,
    // and a leftover value would reach other tests.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    EXPECT_EQ(defaultRequestStore(), data + QStringLiteral("/packhound/packhound.sqlite"));
    if (wasSet)
        qputenv("XDG_DATA_HOME", before);
    else
        qunsetenv("XDG_DATA_HOME");
}

// Missing folders are made, and a file of no bytes is a database with nothing in it yet.
TEST_F(RequestStoreTest, ANewDatabaseIsMadeInMissingFoldersOrAnEmptyFile) {
    for (const bool emptyFile : {false, true}) {
        SCOPED_TRACE(emptyFile ? "an empty file" : "no folder");
        // Each pass starts from nothing. On the first the folder is not there yet, which
        // removeRecursively counts as success.
        ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("data"))).removeRecursively());
        if (emptyFile) {
            ASSERT_NO_FATAL_FAILURE(write(path, {}));
        }
        {
            const auto store = open();
            EXPECT_TRUE(store->keepsToDisk());
            EXPECT_TRUE(store->load().empty());
            EXPECT_GT(store->add(sampleRequests()[0]), 0);
        }
        EXPECT_EQ(log, "");
        // The store is closed by now. WAL mode and user_version are both recorded in the database
        // file itself, so a fresh connection sees what the store set.
        Peek peek(path);
        EXPECT_EQ(peek.value("PRAGMA journal_mode").toString(), QStringLiteral("wal"));
        EXPECT_EQ(peek.value("PRAGMA user_version").toInt(), RequestStore::kSchemaVersion);
        EXPECT_EQ(peek.value("SELECT count(*) FROM requests").toInt(), 1);
    }
}

TEST_F(RequestStoreTest, EveryFieldComesBackAsSavedInThisRunAndTheNext) {
    std::vector<Request> requests = sampleRequests();
    {
        const auto store = open();
        addAll(*store, requests);
        EXPECT_EQ(store->load(), requests);

        // A save writes over every field, and a present field may become absent and back.
        requests[0].bytes.reset();
        requests[0].tried.clear();
        requests[1].position.reset();
        requests[1].of = 99;
        requests[1].failover = true;
        requests[1].name = "another name";
        requests[3].state = RequestState::Done;
        requests[3].bytes = ByteRange{7 * kGiB, 7 * kGiB};
        requests[3].tried = {"B|dcc", "C|dcc"};
        requests[3].received = 7 * kGiB;
        requests[3].total = 7 * kGiB;
        requests[3].reason = "done";
        for (const Request& request : requests)
            EXPECT_TRUE(store->save(request));
        EXPECT_EQ(store->load(), requests);
    }
    // The first store was closed at the end of its block, so these values can only come from the
    // file.
    const auto again = open();
    EXPECT_EQ(again->load(), requests);
    EXPECT_EQ(log, "");
}

TEST_F(RequestStoreTest, ASaveUnderAnIdNotKeptAddsItAndAnIdBelowOneIsRefused) {
    const auto store = open();
    Request request = sampleRequests()[1];
    request.id = 40;
    EXPECT_TRUE(store->save(request));
    EXPECT_EQ(store->load(), std::vector<Request>{request});
    // The request still carries id 40 here, yet add gives it a new one, higher than the highest in
    // use.
    EXPECT_GT(store->add(request), 40) << "a later add does not take an id below one in use";
    // 0 is what add returns on failure, so it must never name a kept request. The final count of
    // two shows that the refused saves left nothing behind.
    for (const std::int64_t id : {0, -1}) {
        request.id = id;
        EXPECT_FALSE(store->save(request));
    }
    EXPECT_EQ(store->load().size(), 2u);
}

// What was under way when Packhound ended waits for its turn again: the bot's queue and the
// transfer went with the run, and what was received stays for a resume.
TEST_F(RequestStoreTest, UnfinishedRequestsComeBackWaitingWithWhatTheyReceived) {
    const RequestState states[] = {RequestState::Waiting, RequestState::Asked,     RequestState::Queued,
                                   RequestState::Sending, RequestState::Receiving, RequestState::Done,
                                   RequestState::Failed,  RequestState::GivenUp};
    std::vector<Request> requests;
    for (const RequestState state : states) {
        Request request = sampleRequests()[0];
        request.state = state;
        request.position = 2;
        request.of = 9;
        request.received = 3 * kGiB;
        request.reason = std::string(requestStateName(state)) + " when Packhound ended";
        requests.push_back(request);
    }
    // The temporary store lives until the end of this statement, so it is closed before the next
    // line opens the file again as a new run would.
    addAll(*open(), requests);

    const std::vector<Request> loaded = open()->load();
    ASSERT_EQ(loaded.size(), requests.size());
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        SCOPED_TRACE(requestStateName(states[i]));
        Request expected = requests[i];
        // Only the state and the queue place are reset, and only for unfinished requests: one
        // saved as Receiving with place 2 of 9 returns as Waiting with no place, but with its 3
        // GiB and its reason. A finished one keeps even its place.
        if (!isFinished(expected.state)) {
            expected.state = RequestState::Waiting;
            expected.position.reset();
            expected.of.reset();
        }
        EXPECT_EQ(loaded[i], expected);
    }
}

TEST_F(RequestStoreTest, IdsAreNeverGivenTwiceNotEvenARemovedOnesAfterARestart) {
    std::vector<Request> requests = sampleRequests();
    {
        const auto store = open();
        addAll(*store, requests);
        EXPECT_LT(requests[0].id, requests[1].id);
        EXPECT_LT(requests[2].id, requests[3].id);
        // The newest go, and with them the highest id.
        EXPECT_TRUE(store->remove(requests[3].id));
        // Taking out the highest id is the point. Were the ids 1 to 4, with 4 and 2 removed, a
        // store that took the highest kept id plus one would hand out 4 again after the restart.
        EXPECT_TRUE(store->remove(requests[1].id));
        EXPECT_TRUE(store->remove(requests[1].id)) << "one that is gone is gone";
    }
    const auto store = open();
    EXPECT_EQ(store->load(), (std::vector<Request>{requests[0], requests[2]}));
    EXPECT_GT(store->add(requests[1]), requests[3].id);
}

// The engine and a second program (a script through the command line) may have the database open
// at once; each store's connection is its own and goes with it without a word from Qt.
TEST_F(RequestStoreTest, TwoStoresOnOneFileShareItAndLeaveNoConnectionBehind) {
    // A Qt message handler is a plain function pointer, so the lambda cannot capture anything; a
    // static is what it can reach. It is cleared because it outlives one run of the test.
    static std::vector<std::string> warnings;
    warnings.clear();
    const QtMessageHandler before =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                warnings.push_back(message.toStdString());
        });
    {
        const auto first = open();
        const auto second = open();
        const Request request = sampleRequests()[0];
        const std::int64_t a = first->add(request);
        const std::int64_t b = second->add(request);
        const std::int64_t c = first->add(request);
        EXPECT_TRUE(a > 0 && b > a && c > b);
        EXPECT_EQ(second->load().size(), 3u);
        EXPECT_TRUE(first->remove(b));
        EXPECT_EQ(second->load().size(), 2u);
    }
    // The handler is put back only after both stores are destroyed, since Qt's warning about a
    // connection still in use would come during their destruction.
    qInstallMessageHandler(before);
    EXPECT_EQ(warnings, std::vector<std::string>());
    EXPECT_EQ(QSqlDatabase::connectionNames(), QStringList());
    EXPECT_EQ(log, "");
}

// The bytes of a real database of many pages, so that the loss of some is seen.
QByteArray realDatabase(const QString& at) {
    {
        // The inner block closes the store before the bytes are read. When the last connection
        // closes, SQLite folds the write-ahead log into the main file; read earlier, the file
        // could lack many of the 300 rows.
        RequestStore store(at);
        Request request = sampleRequests()[1];
        for (int n = 0; n < 300; ++n) {
            request.name = "file number " + std::to_string(n) + std::string(100, '.');
            EXPECT_GT(store.add(request), 0);
        }
    }
    return contents(at);
}

TEST_F(RequestStoreTest, AFileThatIsNoDatabaseOrIsDamagedIsMovedAsideAndANewOneServes) {
    const QByteArray whole = realDatabase(dir.filePath(QStringLiteral("whole.sqlite")));
    // SQLite keeps the page size in header bytes 16 and 17, high byte first: 0x10 and 0x00 give 16
    // * 256 = 4096. The casts stop a byte above 0x7F from turning negative.
    const int pageSize = (static_cast<unsigned char>(whole[16]) << 8) | static_cast<unsigned char>(whole[17]);
    ASSERT_GT(whole.size(), 8 * pageSize);
    QByteArray damaged = whole;
    // This fills the third page and keeps the length. With pages of 4096 bytes it covers offsets
    // 8192 to 12287, so the header on the first page stays valid and the damage shows only when
    // the content is checked.
    damaged.replace(2 * pageSize, pageSize, QByteArray(pageSize, '\x55'));
    QByteArray foreign;
    {
        const QString at = dir.filePath(QStringLiteral("foreign.sqlite"));
        {
            // The file is a sound database with a version number set by hand, so only the lack of
            // the requests table gives it away. The block closes the connection before the bytes
            // are read.
            Peek peek(at);
            peek.run("CREATE TABLE notes (text TEXT)");
            peek.run("PRAGMA user_version = 1");
        }
        foreign = contents(at);
    }

    struct Case {
        const char* what;
        QByteArray bytes; // a folder where there are none
        const char* why;
    } cases[] = {
        {"text", "my notes\nabout bots\n", "file is not a database"},
        {"a folder", {}, "it is not a file"},
        {"a database cut short", whole.left(whole.size() / 2), "database disk image is malformed"},
        {"a database with a page overwritten", damaged, "it fails SQLite's integrity check"},
        {"a database of this version without its tables", foreign, "no such table: requests"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("data"))).removeRecursively());
        if (c.bytes.isEmpty()) {
            // This makes a folder at the database's own path, not just the folders above it.
            ASSERT_TRUE(QDir().mkpath(path));
        } else {
            ASSERT_NO_FATAL_FAILURE(write(path, c.bytes));
        }
        const QString aside = path + QStringLiteral(".broken");
        {
            const auto store = open();
            EXPECT_EQ(log, "The database \"" + path.toStdString() + "\" cannot be read (" + c.why +
                               "); it was moved aside to \"" + aside.toStdString() +
                               "\", and Packhound starts a new one.\r\n");
            EXPECT_TRUE(store->keepsToDisk());
            EXPECT_GT(store->add(sampleRequests()[0]), 0);
        }
        EXPECT_EQ(QFileInfo(aside).isDir(), c.bytes.isEmpty());
        // Comparing inside EXPECT_TRUE keeps a failure from printing a whole database.
        EXPECT_TRUE(contents(aside) == c.bytes) << "it holds what it held";
        log.clear();
        EXPECT_EQ(open()->load().size(), 1u);
        EXPECT_EQ(log, "") << "the new one is sound";
    }
}

// A newer Packhound's database goes aside as that Packhound left it, what it still holds in its
// write-ahead log included: here it is still running and has not folded its log in.
TEST_F(RequestStoreTest, ADatabaseOfANewerPackhoundIsMovedAsideWithAllItHolds) {
    const int newerVersion = RequestStore::kSchemaVersion + 1;
    const QString aside = path + QStringLiteral(".broken");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    // This connection stays open to the end of the test. Closing it would fold the log into the
    // main file, and the test would no longer show that the log moves along with it.
    Peek newer(path);
    newer.run("PRAGMA journal_mode=WAL");
    newer.run("CREATE TABLE watches (pattern TEXT)");
    newer.run("INSERT INTO watches VALUES ('*.mkv')");
    newer.run(("PRAGMA user_version = " + std::to_string(newerVersion)).c_str());

    {
        const auto store = open();
        EXPECT_EQ(log, "The database \"" + path.toStdString() +
                           "\" was made by a newer Packhound (schema version " +
                           std::to_string(newerVersion) + "; this one knows up to " +
                           std::to_string(RequestStore::kSchemaVersion) + "); it was moved aside to \"" +
                           aside.toStdString() + "\", and Packhound starts a new one.\r\n");
        EXPECT_TRUE(store->keepsToDisk());
        EXPECT_TRUE(store->load().empty());
        EXPECT_GT(store->add(sampleRequests()[0]), 0);
    }
    // The row is read through the new name while the first connection is still open, so it is
    // found only if the write-ahead log came along.
    Peek kept(aside);
    EXPECT_EQ(kept.value("PRAGMA user_version").toInt(), newerVersion);
    EXPECT_EQ(kept.value("SELECT pattern FROM watches").toString(), QStringLiteral("*.mkv"));
    EXPECT_EQ(kept.value("SELECT count(*) FROM sqlite_master WHERE name = 'requests'").toInt(), 0)
        << "nothing of this version was written into it";
    log.clear();
    EXPECT_EQ(open()->load().size(), 1u);
    EXPECT_EQ(log, "");
}

TEST_F(RequestStoreTest, WhereNoFileCanBeKeptTheRequestsLiveUntilExit) {
    const QString blocker = dir.filePath(QStringLiteral("a file"));
    ASSERT_NO_FATAL_FAILURE(write(blocker, "not a folder"));
    // The path runs through a regular file, so the folders it needs cannot be made.
    const QString below = blocker + QStringLiteral("/packhound/packhound.sqlite");
    const struct {
        const char* what;
        QString path;
        std::string said;
    } cases[] = {
        {"an empty path", QString(), ""},
        {"a file where its folder would be", below,
         "The database \"" + below.toStdString() +
             "\" cannot be opened (its folder cannot be made), so the requests are kept only until "
             "Packhound exits.\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        const auto store = open(c.path);
        EXPECT_EQ(log, c.said);
        EXPECT_FALSE(store->keepsToDisk());
        std::vector<Request> requests = sampleRequests();
        addAll(*store, requests);
        // The local copy gets the same change and the same removal as the store, so that what is
        // left of it is what load() has to return.
        requests[3].state = RequestState::Done;
        EXPECT_TRUE(store->save(requests[3]));
        EXPECT_TRUE(store->remove(requests[0].id));
        requests.erase(requests.begin());
        EXPECT_EQ(store->load(), requests);
        EXPECT_EQ(contents(blocker), "not a folder");
    }
}

// A full disk is no fault of the database: it stays where it is, whole, for when there is room.
TEST_F(RequestStoreTest, AFullDiskFailsWritesAndLeavesTheDatabaseWhole) {
    std::vector<Request> requests = sampleRequests();
    {
        const auto store = open();
        addAll(*store, requests);
        Request changed = requests[3];
        changed.state = RequestState::Failed;
        {
            // The limit holds while this object lives. Writes fail by their return values, 0 or
            // false, while load() still gives the four requests unchanged, so no failed write
            // shows even in part.
            const test::FileSizeLimit full(1000);
            EXPECT_EQ(store->add(requests[0]), 0);
            EXPECT_FALSE(store->save(changed));
            EXPECT_FALSE(store->remove(requests[0].id));
            EXPECT_EQ(store->load(), requests);
        }
        // With room again, writing goes on.
        requests[3] = changed;
        EXPECT_TRUE(store->save(changed));
    }
    {
        const test::FileSizeLimit full(1000);
        // The file holds four requests, but the store falls back to memory and shows none of them.
        // An I/O error must not count as damage, or a full disk would cost the user the database;
        // the check for a .broken file below guards that.
        const auto store = open();
        EXPECT_EQ(log, "The database \"" + path.toStdString() +
                           "\" cannot be opened (disk I/O error), so the requests are kept only until "
                           "Packhound exits.\r\n");
        EXPECT_FALSE(store->keepsToDisk());
        EXPECT_TRUE(store->load().empty());
    }
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".broken")));
    log.clear();
    EXPECT_EQ(open()->load(), requests);
    EXPECT_EQ(log, "");
}

} // namespace
