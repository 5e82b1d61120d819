#include "ircclient/dccreceive.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>
#include <QtEndian>

#include <algorithm>
#include <cstdint>

namespace packhound::irc {

namespace {

/// Longer names than this (in UTF-8 bytes) are cut: file systems stop at 255, and a number may
/// still have to go on the end.
constexpr qsizetype kMaxNameBytes = 200;

QString sizeText(quint64 bytes) {
    return QLocale::c().formattedDataSize(static_cast<qint64>(std::min<quint64>(bytes, INT64_MAX)),
                                           1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

std::optional<DccOffer> parseDccSend(const QString& argument, QString* error) {
    QString rest = argument.trimmed();
    const qsizetype space = rest.indexOf(QLatin1Char(' '));
    if (space < 0 || rest.left(space).compare(QLatin1StringView("SEND"), Qt::CaseInsensitive) != 0) {
        *error = QStringLiteral("not a file offer");
        return std::nullopt;
    }
    rest = rest.mid(space + 1).trimmed();
    DccOffer offer;
    if (rest.startsWith(QLatin1Char('"'))) {
        const qsizetype close = rest.indexOf(QLatin1Char('"'), 1);
        if (close < 0) {
            *error = QStringLiteral("the file name has no closing quote");
            return std::nullopt;
        }
        offer.fileName = rest.mid(1, close - 1);
        rest = rest.mid(close + 1);
    } else {
        const qsizetype end = rest.indexOf(QLatin1Char(' '));
        offer.fileName = rest.left(end < 0 ? rest.size() : end);
        rest = end < 0 ? QString() : rest.mid(end);
    }
    const QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 3) {
        *error = QStringLiteral("an address, a port and a size are needed");
        return std::nullopt;
    }
    bool ok = false;
    const quint32 ip = words[0].toUInt(&ok);
    offer.address = ok ? QHostAddress(ip) : QHostAddress(words[0]);
    if (offer.address.isNull() || offer.address == QHostAddress::AnyIPv4 || offer.address.isMulticast() ||
        offer.address.isBroadcast()) {
        *error = QStringLiteral("\"%1\" is not an address to connect to").arg(words[0].left(64));
        return std::nullopt;
    }
    const uint port = words[1].toUInt(&ok);
    if (!ok || port > 65535) {
        *error = QStringLiteral("\"%1\" is not a port").arg(words[1].left(64));
        return std::nullopt;
    }
    if (port == 0) {
        *error = QStringLiteral("passive offers are not taken");
        return std::nullopt;
    }
    offer.port = static_cast<quint16>(port);
    offer.size = words[2].toULongLong(&ok);
    if (!ok) {
        *error = QStringLiteral("\"%1\" is not a size").arg(words[2].left(64));
        return std::nullopt;
    }
    return offer;
}

QString safeFileName(const QString& offered) {
    QString name = offered;
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(slash + 1);
    name.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Format; });
    // No hidden file, no "." or "..": dots and spaces go from the front together.
    while (!name.isEmpty() && (name.front() == QLatin1Char('.') || name.front().isSpace()))
        name.remove(0, 1);
    name = name.trimmed();
    while (name.toUtf8().size() > kMaxNameBytes) {
        // Shorten the stem, keeping an extension that is short enough to be one.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const bool keepExtension = dot > 0 && name.size() - dot <= 16;
        name.remove(keepExtension ? dot - 1 : name.size() - 1, 1);
    }
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("download") : name;
}

std::optional<QString> createUniqueFile(const QString& folder, const QString& name, QString* error) {
    const QDir dir(folder);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 0; n < 1000; ++n) {
        const QString candidate = n == 0 ? name : QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension);
        QFile file(dir.filePath(candidate));
        // NewOnly creates or fails, and never follows a link left under the name.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file.fileName();
        if (!file.exists() && !QFileInfo(file.fileName()).isSymLink()) {
            *error = file.errorString();
            return std::nullopt;
        }
    }
    *error = QStringLiteral("too many files named like %1").arg(name);
    return std::nullopt;
}

DccReceive::DccReceive(DccOffer offer, QString nick, QString folder, Log log, Finished finished)
    : m_offer(std::move(offer)), m_nick(std::move(nick)), m_folder(std::move(folder)), m_log(std::move(log)),
      m_finished(std::move(finished)) {
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        fail(m_socket.state() == QAbstractSocket::ConnectedState ? QStringLiteral("nothing arrived for %1 s")
                                                                        .arg(kStallTimeoutMs / 1000)
                                                                  : QStringLiteral("the sender did not answer"));
    });
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        m_log(QStringLiteral("* DCC %1 from %2: connected to %3:%4")
                  .arg(QFileInfo(m_file).fileName(), m_nick, m_offer.address.toString())
                  .arg(m_offer.port));
        m_started.start();
        m_watchdog.start(kStallTimeoutMs);
        if (m_offer.size == 0)
            succeed();
    });
    connect(&m_socket, &QTcpSocket::readyRead, this, &DccReceive::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, &DccReceive::onDisconnected);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e != QAbstractSocket::RemoteHostClosedError)
            fail(m_socket.errorString());
    });
}

DccReceive::~DccReceive() {
    if (!m_done) {
        m_done = true;
        m_socket.abort();
        if (m_file.isOpen()) {
            m_file.close();
            m_file.remove();
        }
    }
}

bool DccReceive::start() {
    const QString name = safeFileName(m_offer.fileName);
    m_log(QStringLiteral("* DCC offer from %1: \"%2\" (%3) saved as \"%4\"")
              .arg(m_nick, m_offer.fileName.left(300), sizeText(m_offer.size), name));
    if (!QDir().mkpath(m_folder)) {
        fail(QStringLiteral("cannot create the download folder %1").arg(m_folder));
        return false;
    }
    const QStorageInfo storage(m_folder);
    if (storage.isValid() && m_offer.size > static_cast<quint64>(std::max<qint64>(storage.bytesAvailable(), 0))) {
        fail(QStringLiteral("%1 offered, but only %2 are free in %3")
                 .arg(sizeText(m_offer.size), sizeText(static_cast<quint64>(storage.bytesAvailable())), m_folder));
        return false;
    }
    QString error;
    const std::optional<QString> path = createUniqueFile(m_folder, name, &error);
    if (!path) {
        fail(QStringLiteral("cannot create the file: ") + error);
        return false;
    }
    m_file.setFileName(*path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        fail(QStringLiteral("cannot write %1: %2").arg(*path, m_file.errorString()));
        return false;
    }
    m_watchdog.start(kConnectTimeoutMs);
    m_socket.connectToHost(m_offer.address, m_offer.port);
    return true;
}

void DccReceive::onReadyRead() {
    if (m_done)
        return;
    const QByteArray data = m_socket.readAll();
    if (data.isEmpty())
        return;
    m_watchdog.start(kStallTimeoutMs);
    if (static_cast<quint64>(data.size()) > m_offer.size - m_received)
        return fail(QStringLiteral("the sender sent more than the %1 it offered").arg(sizeText(m_offer.size)));
    if (m_file.write(data) != data.size())
        return fail(QStringLiteral("cannot write %1: %2").arg(m_file.fileName(), m_file.errorString()));
    m_received += static_cast<quint64>(data.size());
    uchar ack[4];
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
    if (!m_done)
        fail(QStringLiteral("the sender closed after %1 of %2").arg(sizeText(m_received), sizeText(m_offer.size)));
}

void DccReceive::progress(bool force) {
    const qint64 now = m_started.isValid() ? m_started.elapsed() : 0;
    if (!force && now - m_lastReportMs < 1000)
        return;
    m_lastReportMs = now;
    const int percent = m_offer.size == 0 ? 100 : static_cast<int>(m_received * 100 / m_offer.size);
    m_log(QStringLiteral("* DCC %1 from %2: %3% (%4 of %5)")
              .arg(QFileInfo(m_file).fileName(), m_nick)
              .arg(percent)
              .arg(sizeText(m_received), sizeText(m_offer.size)));
}

void DccReceive::succeed() {
    m_done = true;
    m_watchdog.stop();
    m_file.close();
    m_socket.flush();
    m_socket.disconnectFromHost();
    const double seconds = std::max<qint64>(m_started.elapsed(), 1) / 1000.0;
    m_log(QStringLiteral("* DCC %1 from %2: received %3 in %4 s into %5")
              .arg(QFileInfo(m_file).fileName(), m_nick, sizeText(m_received))
              .arg(seconds, 0, 'f', 1)
              .arg(m_file.fileName()));
    if (m_finished)
        std::exchange(m_finished, {})(true, m_file.fileName());
    deleteLater();
}

void DccReceive::fail(const QString& why) {
    if (m_done)
        return;
    m_done = true;
    m_watchdog.stop();
    m_socket.abort();
    if (m_file.isOpen()) {
        m_file.close();
        m_file.remove();
    }
    m_log(QStringLiteral("* DCC \"%1\" from %2 failed: %3").arg(m_offer.fileName.left(300), m_nick, why));
    if (m_finished)
        std::exchange(m_finished, {})(false, why);
    deleteLater();
}

} // namespace packhound::irc
