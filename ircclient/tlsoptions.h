#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>

#include <optional>

namespace packhound::irc {

/// The SHA-256 digest that a user pins, written as 64 hex digits with or without colons between
/// the pairs; none when the text is not one.
std::optional<QByteArray> parseFingerprint(const QString& text);

/// A certificate's SHA-256 fingerprint as users compare it: upper-case hex pairs with colons.
QString fingerprintText(const QSslCertificate& certificate);

/// The certificates of a CA file, PEM (one or more) or DER; none with the reason in error when the
/// file cannot be read or holds no certificate.
std::optional<QList<QSslCertificate>> readCaCertificates(const QString& path, QString* error);

} // namespace packhound::irc
