#include "session/requeststore.h"

#include "session/brokenfile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <span>
#include <string>

namespace packhound {

namespace {

// Step n takes a database of schema version n to n + 1, all in one transaction with the new
// version number. What later versions add (watches, their history, the timeline) comes as further
// steps at the end; a step that has been released is never changed, as databases made by it exist.
constexpr const char* kToVersion1[] = {
    // AUTOINCREMENT: the id of a removed request, even the highest, is never given again, so an id
    // in the log or a script's hands always means the one request.
    "CREATE TABLE requests ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " state TEXT NOT NULL,"
    " bot TEXT NOT NULL,"
    " pack INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " bytes_low INTEGER,"
    " bytes_high INTEGER,"
    " failover INTEGER NOT NULL,"
    " tried TEXT NOT NULL," // a JSON array of nicks, first one first
    " queue_position INTEGER,"
    " queue_length INTEGER,"
    " received INTEGER NOT NULL,"
    " total INTEGER NOT NULL,"
    " reason TEXT NOT NULL,"
    " created_at INTEGER NOT NULL,"
    " changed_at INTEGER NOT NULL,"
    " not_before INTEGER NOT NULL)",
};
constexpr std::span<const char* const> kMigrations[] = {kToVersion1};
static_assert(std::size(kMigrations) == RequestStore::kSchemaVersion);

// The columns of a request after its id, in the order they are bound and read.
constexpr const char* kColumns[] = {"state",          "bot",          "pack",       "name",
                                    "bytes_low",      "bytes_high",   "failover",   "tried",
                                    "queue_position", "queue_length", "received",   "total",
                                    "reason",         "created_at",   "changed_at", "not_before"};

// "a, b, c" with `each` filled in for every column: "%1" stands for the column's name.
QString forEachColumn(const char* each) {
    QStringList parts;
    for (const char* column : kColumns)
        parts.append(QString::fromUtf8(each).replace(QStringLiteral("%1"), QLatin1String(column)));
    return parts.join(QStringLiteral(", "));
}

QString driver() {
    return QStringLiteral("QSQLITE");
}

// The primary SQLite result codes that say the file could not be reached or written, as opposed
// to what it holds being wrong: such a file is left where it is.
bool isAccessFault(const QSqlError& error) {
    switch (error.nativeErrorCode().toInt() & 0xff) {
    case 3:  // SQLITE_PERM
    case 5:  // SQLITE_BUSY
    case 6:  // SQLITE_LOCKED
    case 7:  // SQLITE_NOMEM
    case 8:  // SQLITE_READONLY
    case 10: // SQLITE_IOERR
    case 13: // SQLITE_FULL
    case 14: // SQLITE_CANTOPEN
    case 15: // SQLITE_PROTOCOL
    case 23: // SQLITE_AUTH
        return true;
    default:
        return false;
    }
}

std::string said(const QSqlError& error) {
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.toStdString();
}

QVariant orNull(const std::optional<std::uint32_t>& value) {
    return value ? QVariant(static_cast<qint64>(*value)) : QVariant();
}

std::optional<std::uint32_t> optionalNumber(const QSqlQuery& row, int column) {
    if (row.isNull(column))
        return std::nullopt;
    return static_cast<std::uint32_t>(row.value(column).toLongLong());
}

// SQLite's integers are signed 64-bit; byte counts keep every bit through the cast.
qint64 asStored(std::uint64_t value) {
    return static_cast<qint64>(value);
}
std::uint64_t asBytes(const QVariant& value) {
    return static_cast<std::uint64_t>(value.toLongLong());
}

QString triedText(const std::vector<std::string>& tried) {
    QJsonArray nicks;
    for (const std::string& nick : tried)
        nicks.append(QString::fromStdString(nick));
    return QString::fromUtf8(QJsonDocument(nicks).toJson(QJsonDocument::Compact));
}

std::vector<std::string> triedList(const QString& text) {
    std::vector<std::string> tried;
    for (const QJsonValue& nick : QJsonDocument::fromJson(text.toUtf8()).array())
        tried.push_back(nick.toString().toStdString());
    return tried;
}

void bindFields(QSqlQuery& query, const Request& request) {
    query.addBindValue(QString::fromUtf8(requestStateName(request.state)));
    query.addBindValue(QString::fromStdString(request.bot));
    query.addBindValue(static_cast<qint64>(request.pack));
    query.addBindValue(QString::fromStdString(request.name));
    query.addBindValue(request.bytes ? QVariant(asStored(request.bytes->low)) : QVariant());
    query.addBindValue(request.bytes ? QVariant(asStored(request.bytes->high)) : QVariant());
    query.addBindValue(request.failover ? 1 : 0);
    query.addBindValue(triedText(request.tried));
    query.addBindValue(orNull(request.position));
    query.addBindValue(orNull(request.of));
    query.addBindValue(asStored(request.received));
    query.addBindValue(asStored(request.total));
    query.addBindValue(QString::fromStdString(request.reason));
    query.addBindValue(static_cast<qint64>(request.createdAt));
    query.addBindValue(static_cast<qint64>(request.changedAt));
    query.addBindValue(static_cast<qint64>(request.notBefore));
}

Request readRow(const QSqlQuery& row) {
    Request request;
    request.id = row.value(0).toLongLong();
    // A state this program does not know can only be one it cannot finish: it goes on as waiting.
    request.state =
        requestStateFromName(row.value(1).toString().toStdString()).value_or(RequestState::Waiting);
    request.bot = row.value(2).toString().toStdString();
    request.pack = static_cast<std::uint32_t>(row.value(3).toLongLong());
    request.name = row.value(4).toString().toStdString();
    if (!row.isNull(5) && !row.isNull(6))
        request.bytes = ByteRange{asBytes(row.value(5)), asBytes(row.value(6))};
    request.failover = row.value(7).toLongLong() != 0;
    request.tried = triedList(row.value(8).toString());
    request.position = optionalNumber(row, 9);
    request.of = optionalNumber(row, 10);
    request.received = asBytes(row.value(11));
    request.total = asBytes(row.value(12));
    request.reason = row.value(13).toString().toStdString();
    request.createdAt = row.value(14).toLongLong();
    request.changedAt = row.value(15).toLongLong();
    request.notBefore = row.value(16).toLongLong();
    return request;
}

QString uniqueConnectionName() {
    static std::atomic<unsigned> count{0};
    return QStringLiteral("packhound-requests-") + QString::number(++count);
}

} // namespace

QString defaultRequestStore() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/packhound/packhound.sqlite");
}

RequestStore::RequestStore(const QString& path, const Log& log) : m_connection(uniqueConnectionName()) {
    const auto say = [&log](const std::string& line) {
        if (log)
            log(line);
    };
    const std::string keptUntilExit = ", so the requests are kept only until Packhound exits.\r\n";
    if (!QSqlDatabase::isDriverAvailable(driver())) {
        if (!path.isEmpty())
            say("The database " + quotedPath(path) + " cannot be opened (Qt's SQLite driver is missing)" +
                keptUntilExit);
        return;
    }
    if (!path.isEmpty()) {
        Outcome outcome = open(path);
        bool told = false;
        if (outcome.opened == Opened::Broken || outcome.opened == Opened::Newer) {
            // The connection closes first: the file and its write-ahead log go aside whole.
            close();
            const MovedAside moved = moveAside(path, {u"-wal", u"-shm", u"-journal"});
            const std::string what = outcome.opened == Opened::Newer
                                         ? " was made by a newer Packhound (schema version " +
                                               std::to_string(outcome.version) + "; this one knows up to " +
                                               std::to_string(kSchemaVersion) + ")"
                                         : " cannot be read (" + outcome.why + ")";
            say("The database " + quotedPath(path) + what + movedAsideWords(moved) +
                (moved.error.empty() ? ", and Packhound starts a new one.\r\n" : keptUntilExit));
            told = !moved.error.empty();
            if (!told)
                outcome = open(path);
        }
        m_onDisk = outcome.opened == Opened::Ready;
        if (m_onDisk)
            return;
        if (!told)
            say("The database " + quotedPath(path) + " cannot be opened (" + outcome.why + ")" +
                keptUntilExit);
        close();
    }
    m_open = open(QStringLiteral(":memory:")).opened == Opened::Ready;
}

RequestStore::~RequestStore() {
    close();
}

RequestStore::Outcome RequestStore::open(const QString& file) {
    const bool inMemory = file == QStringLiteral(":memory:");
    if (!inMemory) {
        const QFileInfo info(file);
        if (info.exists() && !info.isFile())
            return {Opened::Broken, "it is not a file", 0};
        if (!QDir().mkpath(info.absolutePath()))
            return {Opened::Unusable, "its folder cannot be made", 0};
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(driver(), m_connection);
    db.setDatabaseName(file);
    m_open = db.open();
    if (!m_open)
        return {isAccessFault(db.lastError()) ? Opened::Unusable : Opened::Broken, said(db.lastError()), 0};
    const auto fault = [](const QSqlQuery& query) {
        return Outcome{isAccessFault(query.lastError()) ? Opened::Unusable : Opened::Broken,
                       said(query.lastError()), 0};
    };

    QSqlQuery query(db);
    // SQLite reads a file lazily; the check is what finds out whether it is a database at all.
    if (!query.exec(QStringLiteral("PRAGMA quick_check")))
        return fault(query);
    if (!query.next() || query.value(0).toString() != QStringLiteral("ok"))
        return {Opened::Broken, "it fails SQLite's integrity check", 0};
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return fault(query);
    const int version = query.value(0).toInt();
    if (version > kSchemaVersion || version < 0)
        return {Opened::Newer, {}, version};
    // A file that claims a version but lacks what it brings is not one of ours: it is found out
    // before anything is written into it.
    if (version >= 1 && !query.exec(QStringLiteral("SELECT id, ") + forEachColumn("%1") +
                                    QStringLiteral(" FROM requests LIMIT 0")))
        return {Opened::Broken, said(query.lastError()), 0};

    if (!inMemory) {
        // Writers append to the log and readers go on reading meanwhile. NORMAL syncs at each
        // checkpoint rather than each change: a crash of Packhound loses nothing, a power cut at
        // worst the last changes, and the database stays whole either way.
        if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
            return fault(query);
        if (!query.exec(QStringLiteral("PRAGMA synchronous=NORMAL")))
            return fault(query);
    }
    for (int step = version; step < kSchemaVersion; ++step) {
        if (!db.transaction())
            return {isAccessFault(db.lastError()) ? Opened::Unusable : Opened::Broken, said(db.lastError()),
                    0};
        for (const char* statement : kMigrations[step]) {
            if (!query.exec(QString::fromUtf8(statement))) {
                const Outcome failed = fault(query);
                db.rollback();
                return failed;
            }
        }
        if (!query.exec(QStringLiteral("PRAGMA user_version = ") + QString::number(step + 1)) ||
            !db.commit()) {
            const Outcome failed = fault(query);
            db.rollback();
            return failed;
        }
    }
    return {};
}

void RequestStore::close() {
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
    m_open = false;
}

std::int64_t RequestStore::add(const Request& request) {
    if (!m_open)
        return ++m_lastLooseId;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("INSERT INTO requests (") + forEachColumn("%1") +
                  QStringLiteral(") VALUES (") + forEachColumn("?") + QStringLiteral(")"));
    bindFields(query, request);
    if (!query.exec())
        return 0;
    return query.lastInsertId().toLongLong();
}

bool RequestStore::save(const Request& request) {
    if (!m_open || request.id <= 0)
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // An update in place, never a delete and insert: rows that later versions hang on a request
    // stay with it.
    query.prepare(QStringLiteral("INSERT INTO requests (id, ") + forEachColumn("%1") +
                  QStringLiteral(") VALUES (?, ") + forEachColumn("?") +
                  QStringLiteral(") ON CONFLICT (id) DO UPDATE SET ") + forEachColumn("%1 = excluded.%1"));
    query.addBindValue(static_cast<qint64>(request.id));
    bindFields(query, request);
    return query.exec();
}

bool RequestStore::remove(std::int64_t id) {
    if (!m_open)
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("DELETE FROM requests WHERE id = ?"));
    query.addBindValue(static_cast<qint64>(id));
    return query.exec();
}

std::vector<Request> RequestStore::load() const {
    std::vector<Request> requests;
    if (!m_open)
        return requests;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT id, ") + forEachColumn("%1") +
                    QStringLiteral(" FROM requests ORDER BY id")))
        return requests;
    while (query.next()) {
        Request request = readRow(query);
        // Whatever was under way ended with the last run: the bot's queue and the transfer are
        // gone, and only what was received is still on disk.
        if (!isFinished(request.state)) {
            request.state = RequestState::Waiting;
            request.position.reset();
            request.of.reset();
        }
        requests.push_back(std::move(request));
    }
    return requests;
}

} // namespace packhound
