/*
 * Keeps the server's ISUPPORT values and answers questions about names, prefixes and channel modes
 * from them. take() replaces just the values its tokens carry, so several lines add up and the
 * defaults serve until then. The prefix modes and prefix characters are parallel strings: the same
 * position means the same rank, highest first.
 */
#include "ircclient/networkfacts.h"

#include <algorithm>

namespace packhound::irc {

bool NetworkFacts::take(const QStringList& tokens) {
    bool caseMapping = false;
    for (const QString& token : tokens) {
        const qsizetype equals = token.indexOf(QLatin1Char('='));
        const QString key = token.left(equals < 0 ? token.size() : equals).toUpper();
        const QString value = equals < 0 ? QString() : token.mid(equals + 1);
        if (key == QLatin1StringView("PREFIX")) {
            const qsizetype close = value.indexOf(QLatin1Char(')'));
            // "(ov)@+" has its bracket at 3, leaving two modes and two characters. Unequal halves
            // are ignored whole, since they would break the pairing that prefixOf() relies on.
            if (value.startsWith(QLatin1Char('(')) && close > 0 && value.size() - close - 1 == close - 1) {
                m_prefixModes = value.mid(1, close - 1);
                m_prefixChars = value.mid(close + 1);
            }
        } else if (key == QLatin1StringView("CHANTYPES") && !value.isEmpty()) {
            m_chanTypes = value;
        } else if (key == QLatin1StringView("CHANMODES")) {
            const QStringList groups = value.split(QLatin1Char(','));
            // "b,k,l,imn" fills the three groups; modes of the fourth take no argument and need no
            // record.
            if (groups.size() >= 3) {
                m_listModes = groups[0];
                m_paramModes = groups[1];
                m_setParamModes = groups[2];
            }
        } else if (key == QLatin1StringView("CASEMAPPING")) {
            // Any value but ascii, even an unknown one, selects the rfc1459 folding.
            m_asciiCase = value.compare(QLatin1StringView("ascii"), Qt::CaseInsensitive) == 0;
            caseMapping = true;
        }
    }
    return caseMapping;
}

QString NetworkFacts::lower(const QString& name) const {
    QString folded = name;
    for (QChar& c : folded) {
        const char16_t u = c.unicode();
        // Letters outside ASCII stay as they are, which QString::toLower() would not ensure.
        // "Bot[1]" becomes "bot{1}" under rfc1459 and "bot[1]" under ascii.
        if (u >= 'A' && u <= 'Z')
            c = QChar(u + 32);
        else if (!m_asciiCase && (u == '[' || u == ']' || u == '\\' || u == '~'))
            c = QChar(u + 32); // rfc1459: []\~ are the upper case of {}|^
    }
    return folded;
}

bool NetworkFacts::isChannelName(const QString& name) const {
    return !name.isEmpty() && m_chanTypes.contains(name[0]);
}

std::optional<QChar> NetworkFacts::prefixOf(QChar mode) const {
    const qsizetype rank = m_prefixModes.indexOf(mode);
    if (rank < 0 || rank >= m_prefixChars.size())
        return std::nullopt;
    return m_prefixChars[rank];
}

// "+@" becomes "@+". A character that is no prefix has index -1 and would sort first.
void NetworkFacts::sortPrefixes(QString& prefixes) const {
    std::sort(prefixes.begin(), prefixes.end(),
              [&](QChar a, QChar b) { return m_prefixChars.indexOf(a) < m_prefixChars.indexOf(b); });
}

// With the defaults, 'k' takes an argument both ways and 'l' only when set. Prefix modes such as
// 'o' give false here, so callers must ask prefixOf() about them.
bool NetworkFacts::takesArgument(QChar mode, bool adding) const {
    return m_listModes.contains(mode) || m_paramModes.contains(mode) ||
           (adding && m_setParamModes.contains(mode));
}

} // namespace packhound::irc
