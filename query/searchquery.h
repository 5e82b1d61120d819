#pragma once

#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace packhound {

struct OfferEntry;

/// A search typed into the search box, read once so that each offer is tested cheaply.
///
/// Terms are separated by spaces and must all hold:
/// - `word`: occurs in the name, case and accents ignored;
/// - `"a phrase"`: occurs as written, spaces included (case and accents still ignored); a quote
///   that is never closed runs to the end of the query;
/// - `-word`, `-"a phrase"`, `-bot:NICK`: the opposite;
/// - `>700M`, `<2G`: the printed size is strictly above or below; K, M, G and T are 1024-based,
///   fractions such as `>1.5G` are taken, and no unit means bytes. An offer without a size fails
///   every bound;
/// - `bot:NICK`: offered by the bot of that nick, case ignored;
/// - `/regex/`: the name (as shown, accents kept) matches the regular expression, case ignored;
///   everything up to the next `/` is the expression, spaces included, and `\/` is a slash
///   inside it. A `/` that is never closed is a plain word.
/// What the user is still typing does not blank the results: a lone `-`, `>`, `<`, `bot:`, `""`
/// or `//` is no term. A query of no terms matches every offer. A size that is no number, or an
/// expression that does not compile, makes the query invalid, with error() saying why.
class SearchQuery {
public:
    SearchQuery() = default;
    static SearchQuery parse(const QString& text);

    bool isValid() const { return m_error.isEmpty(); }
    /// Why the query is invalid, for the user; empty when it is valid.
    QString error() const { return m_error; }
    /// No terms: every offer matches.
    bool isEmpty() const;
    /// Whether the offer passes every term; an invalid query matches nothing.
    bool matches(const OfferEntry& entry) const { return isValid() && matchesBeyond(entry, nullptr); }
    /// Whether every offer this query matches is also matched by `wider`, judged from the terms
    /// alone; what lets a search narrow the results of the one before it.
    bool narrows(const SearchQuery& wider) const;

    /// The search box's placeholder: the syntax in brief.
    static QString placeholderText();
    /// The search box's tooltip: the syntax in full.
    static QString syntaxHelp();

private:
    // The index plans its scan from the terms.
    friend class OfferIndex;

    bool hasSizeBound() const { return m_above || m_below; }
    bool matchesSize(const std::optional<std::uint64_t>& bytes) const;
    /// Whether a folded name passes every text term.
    bool matchesTexts(const QString& folded) const;

    struct Text {
        QString folded;
        bool negated = false;
    };
    struct BotTerm {
        QString folded;
        bool negated = false;
    };
    std::vector<Text> m_texts;
    std::vector<BotTerm> m_bots;
    std::optional<std::uint64_t> m_above; // strictly more bytes than this
    std::optional<std::uint64_t> m_below; // strictly fewer bytes than this
    struct Pattern {
        QRegularExpression expression;
        bool negated = false;
        /// The expression with ^ and $ at line ends, to run once over all names a line each;
        /// invalid where such a run could miss a name (see scannable()).
        QRegularExpression scanner;
        bool matchesName(QStringView name) const;
    };
    /// Whether each name the expression matches on its own is also matched at or after the name's
    /// start in a text of names ended by line feeds, under ^ and $ at line ends: anything that
    /// reads beyond a line's ends (lookaround, \A, \z, \G, \K, options and verbs set inside)
    /// is left to testing names one by one.
    static bool scannable(QStringView pattern);
    /// Whether the entry passes the terms that `wider`, which it is known to pass, does not hold;
    /// with `skip`, that expression is taken as passed too.
    bool matchesBeyond(const OfferEntry& entry, const SearchQuery* wider,
                       const Pattern* skip = nullptr) const;
    std::vector<Pattern> m_patterns;
    QString m_error;
};

} // namespace packhound
