#pragma once

#include "botline/botline.h"

#include <QHashFunctions>
#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace packhound {

class Bot;
class Catalogue;
class Pack;
class SearchQuery;

/// One offer line as search reads it, prepared once: the name shown and folded, the bot's nick
/// folded, and the line's numbers.
struct OfferEntry {
    const Bot* bot = nullptr;
    const Pack* line = nullptr;
    /// The name as shown, from the line's fields.
    QString name;
    /// The name as compared (foldForSearch).
    QString folded;
    /// The bot's nick as UTF-8, folded.
    QString botFolded;
    std::optional<quint32> pack;
    std::optional<quint32> gets;
    std::optional<quint64> bytes;
    /// The sizes the printed size stands for.
    std::optional<ByteRange> range;
};

/// What one change to the index did, so that a model updates only what moved. Pointers in `added`
/// and `changed` stay valid until the entry goes; `removed` names the lines whose entries went
/// (already destroyed).
struct IndexChange {
    std::vector<const OfferEntry*> added;
    std::vector<const OfferEntry*> changed;
    std::vector<const Pack*> removed;
    /// Folded names whose copy counts changed for an entry that stays.
    std::vector<QString> copiesChanged;
    bool isEmpty() const {
        return added.empty() && changed.empty() && removed.empty() && copiesChanged.empty();
    }
};

/// The columns results sort by.
enum class SortKey { Bot, Pack, Gets, Size, Name };

/// Ascending by the key, then by bot and pack; Name means the default order: name folded, then
/// size. A missing number sorts before every number.
bool entryLess(SortKey key, const OfferEntry& a, const OfferEntry& b);

/// The offers of a catalogue, kept for searching and for finding copies of a file across bots.
/// Its owner keeps it live: updateBot after a bot's lines changed, removeBot before a bot goes.
/// Entries of lines that stay keep their address across updates.
class OfferIndex {
public:
    OfferIndex();
    ~OfferIndex();
    OfferIndex(const OfferIndex&) = delete;
    OfferIndex& operator=(const OfferIndex&) = delete;

    /// Reads the bot's offer lines again.
    IndexChange updateBot(const Bot& bot);
    /// The same for many bots at once, as one publication brings them: a name several of them
    /// offer has its copies grouped once.
    IndexChange updateBots(const std::vector<const Bot*>& bots);
    /// Drops the bot's entries; call it while the bot still exists.
    IndexChange removeBot(const Bot& bot);
    void clear();
    /// Forgets everything, then reads every bot of the catalogue.
    void rebuild(const Catalogue& catalogue);

    std::size_t size() const { return m_order.size(); }
    /// Every entry in the default order: name folded, then size, then bot, then pack.
    const std::vector<const OfferEntry*>& entries() const { return m_order; }

    /// The entries the query matches, in the default order; none for an invalid query. Until the
    /// index changes it remembers its last searches: one typed again is answered at once, and one
    /// that narrows a remembered one (more typed) tests only those results when they are few. Being
    /// const does not make it safe to call from two threads at once.
    std::vector<const OfferEntry*> search(const SearchQuery& query) const;
    /// The same among one bot's entries.
    std::vector<const OfferEntry*> search(const SearchQuery& query, const Bot& bot) const;
    /// The entry of an offer line; null for a line that is no offer or not indexed.
    const OfferEntry* entryOf(const Pack& line) const;

    // Copies: entries of one folded name whose size ranges overlap, directly or through others,
    // are copies of one file. An entry without a size is a copy of nothing. The entries passed
    // here must be this index's own.

    /// How many bots offer a copy of the entry's file, its own bot included.
    int copyCount(const OfferEntry& entry) const;
    /// Every copy of the entry's file, itself included, best bot first: a free slot, then the
    /// shortest queue, then the most gets (a bot that never said counts as worst).
    std::vector<const OfferEntry*> copiesOf(const OfferEntry& entry) const;
    /// A stable key for the entry's file: the copy lowest by bot, then pack. The same for every
    /// copy, until the copies change.
    const OfferEntry* fileOf(const OfferEntry& entry) const;

private:
    struct Indexed;
    struct NameGroup;
    struct Variant;
    struct Memo;

    Indexed& indexed(const OfferEntry& entry) const;
    /// Reads one bot's offer lines into the index, leaving the grouping of copies to the caller:
    /// notes the names whose copies may have changed and the entries that went.
    void readBot(const Bot& bot, IndexChange& change, std::vector<QString>& touched,
                 std::vector<Indexed*>& gone);
    NameGroup& joinGroup(Indexed& entry, std::vector<QString>& touched);
    void leaveGroup(Indexed& entry, std::vector<QString>& touched);
    /// Regroups the copies of a folded name, and notes it in `change` when a count of an entry
    /// that stays changed.
    void regroup(const QString& folded, IndexChange& change);
    /// Gives the live groups ids from 0 again and drops the text of those that went.
    void compactGroupText();
    /// The entry's shown name joins the text that expressions run over, once for all who show it.
    void acquireVariant(Indexed& entry);
    void releaseVariant(Indexed& entry);
    void compactVariantText();
    // The order is changed for a few entries at a time, found by their keys, so that a bot's
    // update does not read every entry.
    void eraseFromOrder(std::vector<Indexed*> entries);
    void insertIntoOrder(std::vector<Indexed*> entries);
    void invalidate();

    std::vector<const OfferEntry*> filter(const SearchQuery& query, const SearchQuery& wider,
                                          const std::vector<const OfferEntry*>& from) const;
    std::vector<const OfferEntry*> searchBots(const SearchQuery& query) const;
    /// One bit per group id: the groups whose folded names pass the query's text terms.
    std::vector<std::uint64_t> groupsPassing(const SearchQuery& query) const;
    /// One bit per variant id: the shown names the expression matches.
    std::vector<std::uint64_t> variantsMatching(const QRegularExpression& scanner,
                                                const QRegularExpression& expression) const;
    std::vector<const OfferEntry*> scan(const SearchQuery& query) const;

    std::unordered_map<const Pack*, std::unique_ptr<Indexed>> m_byLine;
    std::unordered_map<const Bot*, std::vector<Indexed*>> m_byBot;
    std::unordered_map<QString, std::unique_ptr<NameGroup>> m_groups;

    // The distinct folded names as UTF-8, each ended by a NUL, at m_groupText[m_groupAt[id]] by
    // the group's id: one pass of memmem over them finds a word in every name. The text of a group
    // that went is NULs until the next compaction.
    std::string m_groupText;
    std::vector<std::size_t> m_groupAt;
    std::vector<NameGroup*> m_groupById;
    std::size_t m_deadText = 0;

    // The distinct shown names, each ended by a line feed, for one run of an expression over all
    // of them; the text of a name no entry shows any more is line feeds until the next compaction.
    std::unordered_map<QString, std::unique_ptr<Variant>> m_variants;
    QString m_variantText;
    std::vector<qsizetype> m_variantAt;
    std::vector<Variant*> m_variantById;
    qsizetype m_deadVariantText = 0;

    // Every entry in the default order, and beside it what a scan reads of each, so that a search
    // runs through contiguous memory rather than half a million heap objects.
    std::vector<const OfferEntry*> m_order;
    std::vector<std::uint32_t> m_orderGroup;
    std::vector<std::uint32_t> m_orderVariant;
    std::vector<std::uint64_t> m_orderBytes; // kNoBytes for an offer without a size
    std::unique_ptr<Memo> m_memo;
};

} // namespace packhound
