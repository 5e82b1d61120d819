#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <optional>

namespace packhound::irc {

/// A file offered with "DCC SEND name address port size".
struct DccOffer {
    /// As the sender gave it: not a path to use.
    QString fileName;
    QHostAddress address;
    quint16 port = 0;
    quint64 size = 0;
};

/// Reads the argument of a CTCP DCC request. None, with the reason in error, when it is not a
/// send this client can take: another DCC kind, a passive (port 0) offer, or words that do not
/// make an address, a port and a size.
std::optional<DccOffer> parseDccSend(const QString& argument, QString* error);

/// The offered name reduced to a plain file name: no folders, no control characters, no leading
/// dots, not empty and not too long for a file system.
QString safeFileName(const QString& offered);

/// Creates a new file in the folder for the name, adding " (1)", " (2)", ... before the extension
/// while the name is taken: an existing file is never opened. None when nothing could be created.
std::optional<QString> createUniqueFile(const QString& folder, const QString& name, QString* error);

/// One incoming DCC transfer: connects to the sender, writes what arrives into a new file of the
/// download folder, acknowledges every chunk with the total received so far (four bytes, network
/// order, modulo 2^32, as DCC does) and ends when the offered size has arrived. A sender that
/// closes early, sends more than it offered, or goes quiet for too long fails the transfer, and the
/// partial file is removed. Once it has reported its end, it deletes itself.
class DccReceive final : public QObject {
public:
    static constexpr int kConnectTimeoutMs = 30000;
    static constexpr int kStallTimeoutMs = 120000;

    /// What became of it: the file's path on success, the reason otherwise.
    using Finished = std::function<void(bool ok, const QString& pathOrReason)>;
    using Log = std::function<void(const QString&)>;

    DccReceive(DccOffer offer, QString nick, QString folder, Log log, Finished finished);
    ~DccReceive() override;

    /// Creates the file and connects; false (and finished already called) when it cannot start.
    bool start();

    const QString& nick() const { return m_nick; }

private:
    void onReadyRead();
    void onDisconnected();
    void fail(const QString& why);
    void succeed();
    void progress(bool force);

    DccOffer m_offer;
    QString m_nick;
    QString m_folder;
    Log m_log;
    Finished m_finished;
    QTcpSocket m_socket;
    QFile m_file;
    QTimer m_watchdog;
    QElapsedTimer m_started;
    qint64 m_lastReportMs = 0;
    quint64 m_received = 0;
    bool m_done = false;
};

} // namespace packhound::irc
