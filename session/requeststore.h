#pragma once

#include "session/request.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace packhound {

/// Where the program keeps its requests: packhound.sqlite in the folder "packhound" of the user's
/// data folder ($XDG_DATA_HOME, else ~/.local/share). Empty when the system names no such folder.
QString defaultRequestStore();

/// The requests, kept in Packhound's SQLite database from one run to the next: each change is one
/// transaction of its own, so a crash loses at most the change it was making.
///
/// It never keeps Packhound from starting. A file that is no database, is damaged, or was made by
/// a newer Packhound is moved aside to a ".broken" name and a new one is started in its place;
/// where no file can be kept at all (its folder cannot be made, the disk refuses), the requests
/// live in memory until exit. Either way the log says so. An empty path keeps them in memory.
///
/// Each store has its own connection to the database: use it on the thread that made it.
class RequestStore {
public:
    using Log = std::function<void(std::string_view)>;

    /// The schema version this program writes and reads; a database of a higher one is not used.
    static constexpr int kSchemaVersion = 1;

    /// Opens the database at `path`, making it and its folder when needed, and brings it up to
    /// this program's schema. `log` hears what went wrong, a line ending "\r\n" each.
    explicit RequestStore(const QString& path, const Log& log = {});
    ~RequestStore();
    RequestStore(const RequestStore&) = delete;
    RequestStore& operator=(const RequestStore&) = delete;

    /// False when the requests are kept in memory only, by choice (an empty path) or for a fault.
    bool keepsToDisk() const { return m_onDisk; }

    /// Keeps a new request under a new id and returns it; the request's own id is not looked at.
    /// Ids are positive and never given twice, a removed request's included; 0 when the request
    /// could not be written.
    std::int64_t add(const Request& request);
    /// Writes the request under its id, in place of what was kept under it; false when it could
    /// not be written, or the id is not positive.
    bool save(const Request& request);
    /// Forgets the request; true as well when there was none under the id.
    bool remove(std::int64_t id);
    /// At start, all requests, oldest first. One that was under way when the last run ended comes
    /// back waiting, without its place in a queue; the bytes it received stay, for a resume.
    std::vector<Request> load() const;

private:
    enum class Opened { Ready, Broken, Newer, Unusable };
    struct Outcome {
        Opened opened = Opened::Ready;
        /// What SQLite or the file system said, for the log.
        std::string why;
        int version = 0;
    };
    Outcome open(const QString& file);
    void close();

    QString m_connection;
    bool m_open = false;
    bool m_onDisk = false;
    /// Ids given while no database works at all: Qt's SQLite driver is missing.
    std::int64_t m_lastLooseId = 0;
};

} // namespace packhound
