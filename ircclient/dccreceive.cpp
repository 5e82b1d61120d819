/*
 * Receives one offered file over TCP into a partial file and moves it to its final name once
 * complete. start either asks the sender to resume an earlier partial, and waits for accept, or
 * goes through startAnew; both ways lead to connectToSender. From there the socket's signals drive
 * the get, and onReadyRead counts the bytes up to the offered size. A single watchdog times the
 * resume answer, the connecting and the silence between data in turn. succeed and fail end the
 * get: they set m_done, which makes later signals harmless, call the finished callback and
 * schedule the deletion.
 */
#include "ircclient/dccreceive.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>
#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace packhound::irc {

namespace {

QString sizeText(quint64 bytes) {
    // The size comes from the sender and may exceed what the signed parameter holds, so it is
    // capped first. The C locale keeps the text the same for every user: 1536 gives "1.5 kB".
    return QLocale::c().formattedDataSize(static_cast<qint64>(std::min<quint64>(bytes, INT64_MAX)), 1,
                                          QLocale::DataSizeTraditionalFormat);
}

} // namespace

DccReceive::DccReceive(DccOffer offer, QString nick, QString folder, Log log, Finished finished, Ask ask)
    : m_offer(std::move(offer)), m_nick(std::move(nick)), m_folder(std::move(folder)),
      m_name(safeFileName(m_offer.fileName)),
      m_partialPath(QDir(m_folder).filePath(partialFileName(m_offer.fileName, m_nick))),
      m_log(std::move(log)), m_finished(std::move(finished)), m_ask(std::move(ask)) {
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        // m_resumeAt is above 0 only while the resume answer is awaited, so it tells which wait
        // has run out.
        if (m_resumeAt > 0) {
            m_log(
                QStringLiteral("* DCC %1 from %2: no answer to the resume request within %3 s, starting anew")
                    .arg(m_name, m_nick)
                    .arg(m_resumeTimeoutMs / 1000));
            return startAnew();
        }
        fail(m_socket.state() == QAbstractSocket::ConnectedState
                 ? QStringLiteral("nothing arrived for %1 s").arg(kStallTimeoutMs / 1000)
                 : QStringLiteral("the sender did not answer"));
    });
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        m_log(QStringLiteral("* DCC %1 from %2: connected to %3:%4")
                  .arg(m_name, m_nick, m_offer.address.toString())
                  .arg(m_offer.port));
        m_started.start();
        m_watchdog.start(kStallTimeoutMs);
        // An empty file is complete at once; no data would ever arrive to end it.
        if (m_received == m_offer.size)
            succeed();
    });
    connect(&m_socket, &QTcpSocket::readyRead, this, &DccReceive::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, &DccReceive::onDisconnected);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // A close by the sender is left to onDisconnected, which first reads what is still
        // buffered. Failing here would abort the socket and lose it.
        if (e != QAbstractSocket::RemoteHostClosedError)
            fail(m_socket.errorString());
    });
}

DccReceive::~DccReceive() {
    if (!m_done) {
        // Ended with the program: what arrived stays for a resume.
        m_done = true;
        // abort can emit disconnected, which does nothing now that m_done is set. The callbacks
        // must not run here: when the owner is being destroyed, its members are gone before its
        // children are deleted.
        m_socket.abort();
        closePartial(true);
    }
}

bool DccReceive::start() {
    m_log(QStringLiteral("* DCC offer from %1: \"%2\" (%3) saved as \"%4\"")
              .arg(m_nick, m_offer.fileName.left(300), sizeText(m_offer.size), m_name));
    if (!QDir().mkpath(m_folder)) {
        fail(QStringLiteral("cannot create the download folder %1").arg(m_folder), false);
        return false;
    }

    // A partial left by an earlier get of this file from this bot. Never through a link, and
    // never anything but a plain file: opening a pipe would block.
    const QByteArray partial = QFile::encodeName(m_partialPath);
    // Without O_CREAT a missing partial just gives no descriptor, and the get starts anew.
    // O_APPEND puts the resumed bytes after those already there.
    const int fd = ::open(partial.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info = {};
    // The checks look at the open descriptor, not at the path, so they hold for the very file that
    // is written to.
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
    } else if (fd >= 0 && (info.st_nlink != 1 || info.st_uid != ::geteuid())) {
        // A hard link is another name of a file that may stand anywhere, and a file of another
        // user's was not left by this client: appending would write the bot's bytes into them.
        // Starting anew only takes the name away, and the file behind it stays as it is.
        ::close(fd);
        m_log(QStringLiteral("* DCC %1 from %2: %3 is %4, not resumed; starting anew")
                  .arg(m_name, m_nick, m_partialPath,
                       info.st_nlink != 1 ? QStringLiteral("a hard link")
                                          : QStringLiteral("another user's file")));
    } else if (fd >= 0 &&
               !m_file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
    }
    // Each refusal above leaves m_file closed, so a partial that cannot be used counts as 0 bytes.
    const quint64 have = m_file.isOpen() ? static_cast<quint64>(info.st_size) : 0;

    const QStorageInfo storage(m_folder);
    // Only the missing part needs room: 700 of 1000 here leaves 300. The min keeps a partial
    // larger than the offer from wrapping the subtraction round.
    const quint64 needed = m_offer.size - std::min(have, m_offer.size);
    if (storage.isValid() && needed > static_cast<quint64>(std::max<qint64>(storage.bytesAvailable(), 0))) {
        fail(QStringLiteral("%1 offered, but only %2 are free in %3")
                 .arg(sizeText(m_offer.size), sizeText(static_cast<quint64>(storage.bytesAvailable())),
                      m_folder));
        return false;
    }
    if (have > 0 && have < m_offer.size && m_ask) {
        m_resumeAt = have;
        // This stays set when the wait times out and m_resumeAt returns to 0; that pair is how
        // accept knows an answer that comes too late.
        m_resumeAsked = true;
        // The name goes back as the sender wrote it, not in its cleaned form, so that the sender
        // can recognise its own offer.
        const QString name = m_offer.fileName.contains(QLatin1Char(' '))
                                 ? QLatin1Char('"') + m_offer.fileName + QLatin1Char('"')
                                 : m_offer.fileName;
        m_log(QStringLiteral("* DCC %1 from %2: %3 of %4 are here, asking to resume")
                  .arg(m_name, m_nick, sizeText(have), sizeText(m_offer.size)));
        m_watchdog.start(m_resumeTimeoutMs);
        m_ask(QStringLiteral("DCC RESUME %1 %2 %3").arg(name).arg(m_offer.port).arg(have));
        // No connection yet: the sender must know the position before it starts sending, so accept
        // or the watchdog goes on from here.
        return true;
    }
    if (have > 0)
        m_log(QStringLiteral("* DCC %1 from %2: the %3 here do not fit the %4 offered, starting anew")
                  .arg(m_name, m_nick, sizeText(have), sizeText(m_offer.size)));
    startAnew();
    return !m_done;
}

void DccReceive::startAnew() {
    m_resumeAt = 0;
    m_received = 0;
    // The file may have been opened from a descriptor, without a name. It is closed before it gets
    // one, and the old partial must go or the NewOnly open would fail.
    m_file.close();
    QFile::remove(m_partialPath);
    m_file.setFileName(m_partialPath);
    // NewOnly: what stands under the name now (a link, a folder) is not ours to write through.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(m_partialPath, m_file.errorString()), false);
    connectToSender();
}

void DccReceive::connectToSender() {
    m_watchdog.start(kConnectTimeoutMs);
    m_socket.connectToHost(m_offer.address, m_offer.port);
}

bool DccReceive::accept(const DccAccept& accept) {
    if (m_done || !m_resumeAsked || accept.port != m_offer.port)
        return false;
    // By now the new partial may hold bytes from the middle of the file at its beginning, so it is
    // not kept for a later resume.
    if (m_resumeAt == 0) {
        // Too late: the get started anew, but this sender will send from the middle.
        fail(QStringLiteral("the sender accepted the resume only after the get had started anew"), false);
        return true;
    }
    // The file is open for appending, so only the exact position fits: asked at 700 but sent from
    // 650, 50 bytes would be in it twice.
    if (accept.position != m_resumeAt) {
        fail(QStringLiteral("the sender accepted a resume at %1, not at %2 as asked")
                 .arg(accept.position)
                 .arg(m_resumeAt));
        return true;
    }
    m_log(QStringLiteral("* DCC %1 from %2: resuming at %3").arg(m_name, m_nick, sizeText(m_resumeAt)));
    m_received = m_resumeAt;
    // Cleared so that a second accept is turned away and the next timeout is not taken for a
    // missing resume answer.
    m_resumeAt = 0;
    m_resumeAsked = false;
    connectToSender();
    return true;
}

void DccReceive::onReadyRead() {
    if (m_done)
        return;
    const QByteArray data = m_socket.readAll();
    if (data.isEmpty())
        return;
    m_watchdog.start(kStallTimeoutMs);
    // Bytes past the offered size mean the offer or the sender is wrong: none of it is kept.
    if (static_cast<quint64>(data.size()) > m_offer.size - m_received)
        return fail(QStringLiteral("the sender sent more than the %1 it offered").arg(sizeText(m_offer.size)),
                    false);
    if (m_file.write(data) != data.size())
        return fail(QStringLiteral("cannot write %1: %2").arg(m_partialPath, m_file.errorString()));
    m_received += static_cast<quint64>(data.size());
    // The position in the whole file, also after a resume: senders end when it reaches the size.
    uchar ack[4];
    // The acknowledgement has 32 bits, so it wraps past 4 GiB: at 4294968296 bytes it says 1000.
    qToBigEndian(static_cast<quint32>(m_received & 0xffffffffu), ack);
    m_socket.write(reinterpret_cast<const char*>(ack), sizeof ack);
    if (m_received == m_offer.size)
        return succeed();
    progress(false);
}

void DccReceive::onDisconnected() {
    if (m_done)
        return;
    onReadyRead(); // what arrived with the close
    // The last read may itself have completed or failed the get, so m_done is looked at again.
    if (!m_done)
        fail(QStringLiteral("the sender closed after %1 of %2")
                 .arg(sizeText(m_received), sizeText(m_offer.size)));
}

void DccReceive::progress(bool force) {
    const qint64 now = m_started.isValid() ? m_started.elapsed() : 0;
    if (!force && now - m_lastReportMs < 1000)
        return;
    m_lastReportMs = now;
    // Rounded down, so 999 of 1000 shows 99% and 100% means complete. The test for 0 avoids a
    // division by zero.
    const int percent = m_offer.size == 0 ? 100 : static_cast<int>(m_received * 100 / m_offer.size);
    m_log(QStringLiteral("* DCC %1 from %2: %3% (%4 of %5)")
              .arg(m_name, m_nick)
              .arg(percent)
              .arg(sizeText(m_received), sizeText(m_offer.size)));
}

void DccReceive::closePartial(bool keep) {
    // With no file open nothing is removed, even when keep is false. So when startAnew cannot
    // create the partial, whatever stands under that name is left alone.
    if (!m_file.isOpen())
        return;
    // An empty partial gives nothing to resume from, so it goes even when it should be kept.
    const bool empty = m_file.size() == 0;
    m_file.close();
    if (!keep || empty)
        QFile::remove(m_partialPath);
}

void DccReceive::succeed() {
    // Set before the disconnect, whose signal would otherwise run onDisconnected and report a
    // failure.
    m_done = true;
    m_watchdog.stop();
    // Closing writes out buffered bytes before the file gets its final name. The flush after it
    // sends the last acknowledgement on its way.
    m_file.close();
    m_socket.flush();
    m_socket.disconnectFromHost();
    QString error;
    const std::optional<QString> path = moveToUniqueName(m_partialPath, m_folder, m_name, &error);
    if (!path) {
        // The bytes are all there: the partial stays, and says so.
        m_done = false;
        // fail returns at once while m_done is set, which is why it was taken back. The file is
        // already closed, so closePartial does not touch the partial.
        return fail(
            QStringLiteral("cannot name the file %1 (it stays as %2): %3").arg(m_name, m_partialPath, error));
    }
    const double seconds = std::max<qint64>(m_started.elapsed(), 1) / 1000.0;
    m_log(QStringLiteral("* DCC %1 from %2: received %3 in %4 s into %5")
              .arg(m_name, m_nick, sizeText(m_received))
              .arg(seconds, 0, 'f', 1)
              .arg(*path));
    // The callback is taken out of the member before it runs, so it cannot be called a second
    // time.
    if (m_finished)
        std::exchange(m_finished, {})(true, *path);
    deleteLater();
}

void DccReceive::fail(const QString& why, bool keepPartial) {
    if (m_done)
        return;
    m_done = true;
    m_watchdog.stop();
    m_socket.abort();
    closePartial(keepPartial);
    m_log(QStringLiteral("* DCC \"%1\" from %2 failed: %3").arg(m_offer.fileName.left(300), m_nick, why));
    if (m_finished)
        std::exchange(m_finished, {})(false, why);
    // Deleted later, not now: this often runs inside a signal of the socket or the timer, which
    // are members of this object.
    deleteLater();
}

} // namespace packhound::irc
