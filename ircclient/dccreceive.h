#pragma once

#include "ircclient/dccoffer.h"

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

/// One incoming DCC transfer: connects to the sender, writes what arrives into the partial file
/// of the download folder (partialFileName), acknowledges every chunk with the file's position
/// (four bytes, network order, modulo 2^32, as DCC does) and ends when the offered size has
/// arrived; only then does the file take its own name. A sender that closes early or goes quiet
/// for too long fails the transfer and the partial stays; one that sends more than it offered
/// leaves nothing. When a partial smaller than the offer is there, it first asks the sender to
/// resume at the partial's size and continues it once the sender accepts; an offer the partial
/// does not fit, or a sender that does not answer in time, starts anew. Once it has reported its
/// end, it deletes itself.
class DccReceive final : public QObject {
public:
    static constexpr int kConnectTimeoutMs = 30000;
    static constexpr int kStallTimeoutMs = 120000;
    /// How long a resume request waits for the sender's accept before the get starts anew:
    /// bots listen for some three minutes, and the request and its answer may wait in send queues.
    static constexpr int kResumeTimeoutMs = 60000;

    /// What became of it: the file's path on success, the reason otherwise.
    using Finished = std::function<void(bool ok, const QString& pathOrReason)>;
    using Log = std::function<void(const QString&)>;
    /// Sends a CTCP request (the text without the \x01 marks) to the sender.
    using Ask = std::function<void(const QString& ctcp)>;

    /// Without `ask` it never resumes.
    DccReceive(DccOffer offer, QString nick, QString folder, Log log, Finished finished, Ask ask = {});
    ~DccReceive() override;

    /// Opens the partial file and connects, or asks to resume; false (and finished already
    /// called) when it cannot start.
    bool start();
    /// The sender's accept of a resume request; false when it is not one for this transfer (none
    /// asked, or another port). An accept at another position than asked, or one that comes after
    /// the get started anew, is this transfer's and fails it: the sender would send from where
    /// this file does not stand.
    bool accept(const DccAccept& accept);
    /// For tests: a shorter wait for the accept.
    void setResumeTimeout(int ms) { m_resumeTimeoutMs = ms; }

    const QString& nick() const { return m_nick; }
    const QString& partialPath() const { return m_partialPath; }
    bool isActive() const { return !m_done; }

private:
    void startAnew();
    void connectToSender();
    void onReadyRead();
    void onDisconnected();
    void fail(const QString& why, bool keepPartial = true);
    void closePartial(bool keep);
    void succeed();
    void progress(bool force);

    DccOffer m_offer;
    QString m_nick;
    QString m_folder;
    QString m_name;
    QString m_partialPath;
    Log m_log;
    Finished m_finished;
    Ask m_ask;
    QTcpSocket m_socket;
    QFile m_file;
    QTimer m_watchdog;
    QElapsedTimer m_started;
    qint64 m_lastReportMs = 0;
    /// The file's position: what the partial held plus what arrived.
    quint64 m_received = 0;
    /// Where the resume was asked to start; 0 when none is awaited.
    quint64 m_resumeAt = 0;
    int m_resumeTimeoutMs = kResumeTimeoutMs;
    /// A resume was asked and not yet accepted, also after the wait for it ended.
    bool m_resumeAsked = false;
    bool m_done = false;
};

} // namespace packhound::irc
