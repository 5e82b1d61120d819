/*
 * Converts between text or files a user supplies and Qt's TLS values, with no shared state; what
 * fingerprintText writes, parseFingerprint reads back, since it drops colons and takes either
 * case.
 */
#include "ircclient/tlsoptions.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

namespace packhound::irc {

std::optional<QByteArray> parseFingerprint(const QString& text) {
    static const QRegularExpression sha256(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    const QString hex = text.trimmed().remove(QLatin1Char(':'));
    // fromHex skips characters that are not hex digits instead of failing, so the text is checked
    // first; 64 digits then give 32 bytes.
    if (!sha256.match(hex).hasMatch())
        return std::nullopt;
    return QByteArray::fromHex(hex.toLatin1());
}

QString fingerprintText(const QSslCertificate& certificate) {
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

std::optional<QList<QSslCertificate>> readCaCertificates(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    // A CA file is far smaller than this; anything bigger is not one.
    const QByteArray data = file.read(4 << 20);
    QList<QSslCertificate> certificates = QSslCertificate::fromData(data, QSsl::Pem);
    // DER is tried only when the PEM reading found nothing, so a file with any PEM certificate is
    // never read as DER.
    if (certificates.isEmpty())
        certificates = QSslCertificate::fromData(data, QSsl::Der);
    certificates.removeIf([](const QSslCertificate& c) { return c.isNull(); });
    if (certificates.isEmpty()) {
        *error = path + QStringLiteral(": no certificate in it (PEM or DER expected)");
        return std::nullopt;
    }
    return certificates;
}

} // namespace packhound::irc
