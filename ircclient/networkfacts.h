#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace packhound::irc {

/// What a server says of itself in its ISUPPORT lines (numeric 005): its mode prefixes, channel
/// types, channel modes and case mapping, with the usual values until it does. Names compare as
/// its case mapping says, rfc1459 unless told.
class NetworkFacts {
public:
    /// Takes the tokens of one ISUPPORT line; true when the case mapping was among them, after
    /// which names folded before may fold otherwise.
    bool take(const QStringList& tokens);

    /// The name in the server's lower case.
    QString lower(const QString& name) const;
    bool sameName(const QString& a, const QString& b) const { return lower(a) == lower(b); }
    bool isChannelName(const QString& name) const;

    bool isPrefix(QChar c) const { return m_prefixChars.contains(c); }
    /// The prefix that a mode gives a member ('o' gives '@'); none for a mode that gives none.
    std::optional<QChar> prefixOf(QChar mode) const;
    /// Puts prefix characters in order, highest first.
    void sortPrefixes(QString& prefixes) const;
    /// Whether a channel mode that gives no prefix takes an argument, being set or unset.
    bool takesArgument(QChar mode, bool adding) const;

private:
    QString m_prefixModes = QStringLiteral("ov");
    QString m_prefixChars = QStringLiteral("@+");
    QString m_chanTypes = QStringLiteral("#&");
    QString m_listModes = QStringLiteral("beI");
    QString m_paramModes = QStringLiteral("k");
    QString m_setParamModes = QStringLiteral("l");
    bool m_asciiCase = false;
};

} // namespace packhound::irc
