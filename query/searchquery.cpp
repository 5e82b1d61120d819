/*
 * Reads the search box's text into lists of terms, tests offers against them, and judges whether
 * one query's matches lie within another's. parse() folds words, phrases and nicks up front, so
 * that testing a text is a plain substring search in an already folded name. It returns at the
 * first error with the terms read so far still stored, so callers have to go by isValid() before
 * they look at the terms. The tests compare "found" with `negated`: where the two are equal, the
 * term has failed.
 */
#include "query/searchquery.h"

#include "query/folding.h"
#include "query/offerindex.h"

#include <algorithm>
#include <cmath>

namespace packhound {

namespace {

// Bytes of a size such as "700M" or "1.5g"; none when it is no such size. `roundUp` gives the
// least whole number of bytes not below it, else the greatest not above it, so that a bound on a
// fraction of a byte stays as strict as written.
std::optional<std::uint64_t> parseSize(QStringView text, bool roundUp) {
    int unitPower = 0;
    // A b is dropped only after another letter: 700MB and 700MiB both come down to 700M, while
    // 700b keeps its b and is refused by the digit check below.
    if (text.endsWith(u"ib", Qt::CaseInsensitive))
        text.chop(2);
    else if (text.endsWith(u"b", Qt::CaseInsensitive) && text.size() > 1 && text[text.size() - 2].isLetter())
        text.chop(1);
    if (!text.isEmpty()) {
        static constexpr char16_t kUnits[] = u"KMGT";
        const char16_t last = text.back().toUpper().unicode();
        for (int i = 0; i < 4; ++i) {
            if (last == kUnits[i]) {
                // The place in the list gives the power of 1024: M is at 1, so its power is 2 and
                // 1.5M becomes 1.5 * 1048576 = 1572864 bytes.
                unitPower = i + 1;
                text.chop(1);
                break;
            }
        }
    }
    if (text.isEmpty() ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() || c == u'.'; }))
        return std::nullopt;
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    const long double bytes = static_cast<long double>(number) * std::pow(1024.0L, unitPower);
    // Written as "not below" so that NaN is refused too. The check must come before the cast,
    // which is undefined for a value that does not fit 64 bits.
    if (!(bytes < 18446744073709551615.0L))
        return std::nullopt;
    // 1.0001K is 1024.1024 bytes. As a lower bound it is cut to 1024, and the strict comparison
    // then admits 1025; as an upper bound it is raised to 1025 and still admits 1024.
    return static_cast<std::uint64_t>(roundUp ? std::ceil(bytes) : std::floor(bytes));
}

bool isSpace(QChar c) {
    return c.isSpace();
}

} // namespace

SearchQuery SearchQuery::parse(const QString& text) {
    SearchQuery query;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Each pass takes at most one term and leaves `i` beyond what it read. The order of the tests
    // matters: the minus is taken off first, then quote, slash, size bound and bot: are tried, and
    // what remains is a plain word.
    while (i < n) {
        while (i < n && isSpace(text[i]))
            ++i;
        if (i == n)
            break;
        bool negated = false;
        if (text[i] == u'-') {
            negated = true;
            ++i;
            if (i == n || isSpace(text[i]))
                continue; // a lone "-" excludes nothing yet
        }
        if (text[i] == u'"') {
            const qsizetype close = text.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? n : close;
            const QString phrase = foldForSearch(QStringView(text).mid(i + 1, end - i - 1));
            // An empty text occurs in every name, so a negated one would exclude them all; it is
            // dropped instead.
            if (!phrase.isEmpty())
                query.m_texts.push_back({phrase, negated});
            i = close < 0 ? n : close + 1;
            continue;
        }
        if (text[i] == u'/') {
            qsizetype close = -1;
            for (qsizetype j = i + 1; j < n; ++j) {
                // A backslash takes the next character with it, so the middle slash of /a\/b/ does
                // not close the expression. The backslash stays in the pattern, where \/ simply
                // means a slash.
                if (text[j] == u'\\')
                    ++j;
                else if (text[j] == u'/') {
                    close = j;
                    break;
                }
            }
            if (close >= 0) {
                const QString pattern = text.mid(i + 1, close - i - 1);
                i = close + 1;
                if (pattern.isEmpty())
                    continue;
                QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption |
                                                           QRegularExpression::UseUnicodePropertiesOption);
                if (!expression.isValid()) {
                    query.m_error = QStringLiteral("Bad regular expression /%1/: %2 at offset %3")
                                        .arg(pattern, expression.errorString())
                                        .arg(expression.patternErrorOffset());
                    return query;
                }
                expression.optimize();
                QRegularExpression scanner;
                if (scannable(pattern)) {
                    scanner = QRegularExpression(pattern, expression.patternOptions() |
                                                              QRegularExpression::MultilineOption);
                    scanner.optimize();
                }
                query.m_patterns.push_back({std::move(expression), negated, std::move(scanner)});
                continue;
            }
        }
        // An unclosed slash also arrives here and is read as part of a word that ends at the next
        // space. `i` stands on a character that is no space, so the word is never empty and
        // front() may be called on it.
        qsizetype end = i;
        while (end < n && !isSpace(text[end]))
            ++end;
        const QStringView word = QStringView(text).mid(i, end - i);
        i = end;
        if (word.front() == u'>' || word.front() == u'<') {
            if (word.size() == 1)
                continue; // the number is still to come
            const bool above = word.front() == u'>';
            const std::optional<std::uint64_t> bytes = parseSize(word.mid(1), !above);
            if (negated || !bytes) {
                query.m_error =
                    negated ? QStringLiteral(
                                  "A size bound cannot be excluded: \"-%1\"; turn > or < round instead")
                                  .arg(word)
                            : QStringLiteral(
                                  "Not a size: \"%1\"; write a number with K, M, G or T, such as >700M")
                                  .arg(word);
                return query;
            }
            // Repeated bounds merge into the strictest one: >700M >1G keeps 1G, and so does <2G
            // <1G. Starting the lower bound from 0 changes nothing, as sizes are unsigned.
            if (above)
                query.m_above = std::max(query.m_above.value_or(0), *bytes);
            else
                query.m_below = query.m_below ? std::min(*query.m_below, *bytes) : *bytes;
            continue;
        }
        if (word.startsWith(u"bot:", Qt::CaseInsensitive)) {
            if (word.size() > 4)
                query.m_bots.push_back({foldForSearch(word.mid(4)), negated});
            continue;
        }
        query.m_texts.push_back({foldForSearch(word), negated});
    }
    return query;
}

// A query that failed to parse may hold no terms, yet it matches nothing, so it must not count as
// empty.
bool SearchQuery::isEmpty() const {
    return isValid() && m_texts.empty() && m_bots.empty() && !m_above && !m_below && m_patterns.empty();
}

bool SearchQuery::Pattern::matchesName(QStringView name) const {
    // Names come from valid UTF-8: nothing to check.
    return expression
        .match(name, 0, QRegularExpression::NormalMatch,
               QRegularExpression::DontCheckSubjectStringMatchOption)
        .hasMatch();
}

// Works on the text alone. A backslash takes its partner along, so an escaped bracket does not
// open a group. Of the groups, only plain ones and (?: pass; (?=, (?i) and (?<name> are refused. A
// pair such as (* inside a character class is refused as well, which only means that the
// expression gets no scanner.
bool SearchQuery::scannable(QStringView pattern) {
    for (qsizetype i = 0; i + 1 < pattern.size(); ++i) {
        const QChar next = pattern[i + 1];
        if (pattern[i] == u'\\') {
            if (next == u'A' || next == u'z' || next == u'Z' || next == u'G' || next == u'K')
                return false;
            ++i;
        } else if (pattern[i] == u'(' &&
                   (next == u'*' || (next == u'?' && (i + 2 == pattern.size() || pattern[i + 2] != u':')))) {
            return false;
        }
    }
    return true;
}

// Bots and sizes are tested whatever `wider` holds. Only the terms that have to search the name
// are left out, and only when the wider query has the same term with the same sign.
bool SearchQuery::matchesBeyond(const OfferEntry& entry, const SearchQuery* wider,
                                const Pattern* skip) const {
    // Nicks are compared whole, not as parts, and every term must hold, so bot:a bot:b passes no
    // entry.
    for (const BotTerm& bot : m_bots) {
        if ((entry.botFolded == bot.folded) == bot.negated)
            return false;
    }
    if (!matchesSize(entry.bytes))
        return false;
    for (const Text& text : m_texts) {
        const bool known = wider != nullptr &&
                           std::any_of(wider->m_texts.begin(), wider->m_texts.end(), [&](const Text& theirs) {
                               return theirs.negated == text.negated && theirs.folded == text.folded;
                           });
        if (!known && entry.folded.contains(text.folded) == text.negated)
            return false;
    }
    for (const Pattern& pattern : m_patterns) {
        // Compared by address: `skip` must point into this query's own m_patterns, since an equal
        // copy would not be recognised.
        if (&pattern == skip)
            continue;
        const bool known =
            wider != nullptr &&
            std::any_of(wider->m_patterns.begin(), wider->m_patterns.end(), [&](const Pattern& theirs) {
                return theirs.negated == pattern.negated &&
                       theirs.expression.pattern() == pattern.expression.pattern();
            });
        if (!known && pattern.matchesName(entry.name) == pattern.negated)
            return false;
    }
    return true;
}

bool SearchQuery::matchesSize(const std::optional<std::uint64_t>& bytes) const {
    if (!hasSizeBound())
        return true;
    // The optionals are tested for presence, not value, so >0 is a real bound and refuses a size
    // of 0. With >700 a size of 700 fails and 701 passes.
    return bytes && !(m_above && *bytes <= *m_above) && !(m_below && *bytes >= *m_below);
}

bool SearchQuery::matchesTexts(const QString& folded) const {
    return std::all_of(m_texts.begin(), m_texts.end(),
                       [&](const Text& text) { return folded.contains(text.folded) != text.negated; });
}

// A yes is a proof, a no only means that the terms do not show it: /abc/ is not held against the
// word abc, for example.
bool SearchQuery::narrows(const SearchQuery& wider) const {
    // An invalid query matches nothing, and nothing lies within any other query.
    if (!isValid())
        return true;
    if (!wider.isValid())
        return false;
    // Every term of the wider query must follow from one of ours: a positive text from a longer
    // one holding it, an excluded text from a shorter one it holds.
    for (const Text& theirs : wider.m_texts) {
        // dragonfly narrows dragon, as a name holding the first holds the second. With exclusions
        // it turns round: -dra narrows -dragon, as a name without dra cannot hold dragon.
        const bool implied = std::any_of(m_texts.begin(), m_texts.end(), [&](const Text& ours) {
            return ours.negated == theirs.negated &&
                   (ours.negated ? theirs.folded.contains(ours.folded) : ours.folded.contains(theirs.folded));
        });
        if (!implied)
            return false;
    }
    for (const BotTerm& theirs : wider.m_bots) {
        if (std::none_of(m_bots.begin(), m_bots.end(), [&](const BotTerm& ours) {
                return ours.negated == theirs.negated && ours.folded == theirs.folded;
            }))
            return false;
    }
    // A bound we lack ourselves is not implied. >1G narrows >700M, and an equal bound will do.
    if (wider.m_above && !(m_above && *m_above >= *wider.m_above))
        return false;
    if (wider.m_below && !(m_below && *m_below <= *wider.m_below))
        return false;
    // Comparing the source text is enough because parse() gives every expression the same options.
    for (const Pattern& theirs : wider.m_patterns) {
        if (std::none_of(m_patterns.begin(), m_patterns.end(), [&](const Pattern& ours) {
                return ours.negated == theirs.negated &&
                       ours.expression.pattern() == theirs.expression.pattern();
            }))
            return false;
    }
    return true;
}

QString SearchQuery::placeholderText() {
    return QStringLiteral("Search: words -exclude \"a phrase\" >700M <2G bot:nick /regex/");
}

QString SearchQuery::syntaxHelp() {
    return QStringLiteral(
        "<p>Every term must hold; case and accents are ignored.</p>"
        "<table>"
        "<tr><td><tt>word</tt></td><td>the name holds the word, anywhere, in any order</td></tr>"
        "<tr><td><tt>-word</tt></td><td>the name does not hold it</td></tr>"
        "<tr><td><tt>\"a phrase\"</tt></td><td>the name holds it as written, spaces included</td></tr>"
        "<tr><td><tt>&gt;700M &lt;2G</tt></td><td>the size is above or below (K, M, G, T; "
        "1024-based)</td></tr>"
        "<tr><td><tt>bot:nick</tt></td><td>only that bot's offers</td></tr>"
        "<tr><td><tt>/regex/</tt></td><td>the name matches the regular expression (case ignored)</td></tr>"
        "</table>");
}

} // namespace packhound
