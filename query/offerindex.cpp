/*
 * Keeps the offers of the bots' lists sorted, grouped into copies of the same file, and searchable
 * by words, expressions, bots and sizes. An entry belongs to m_byLine and is shared by pointer
 * with the order, its name group and its bot's list. Four arrays run in step, m_order and its
 * group ids, variant ids and sizes, while two long texts hold the distinct folded and shown names.
 * An update takes entries out of the order under their old keys, changes them, puts them back and
 * then regroups the names it touched. A search narrows an earlier result, walks one bot's entries,
 * or scans the texts and then the order. Changes to the index drop the remembered searches, as
 * these hold plain entry pointers.
 */
#include "query/offerindex.h"

#include "catalogue/bot.h"
#include "catalogue/catalogue.h"
#include "query/folding.h"
#include "query/searchquery.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <tuple>

namespace packhound {

// One distinct name as shown, shared by the entries that bear it and counted in `entries`. `id` is
// its position in m_variantById and m_variantAt, and changes when the text is compacted.
struct OfferIndex::Variant {
    QString name;
    std::uint32_t id = 0;
    int entries = 0;
};

// An entry with the index's own bookkeeping. Callers get it as a plain OfferEntry, and indexed()
// casts it back.
struct OfferIndex::Indexed : OfferEntry {
    NameGroup* group = nullptr;
    Variant* variant = nullptr;
    // Position in group->clusters, written by regroup(); it means nothing between joining a group
    // and the next regrouping.
    std::size_t cluster = 0;
    /// The copy count as the last regrouping left it; 0 while the entry is new to its group.
    int lastCount = 0;
    // Set while readBot() goes through a list and cleared before it returns, to tell kept entries
    // from dropped ones.
    bool seen = false;
};

// The entries that share one folded name. `id` is the group's position in m_groupById and
// m_groupAt, and the number that m_orderGroup holds.
struct OfferIndex::NameGroup {
    QString folded;
    std::uint32_t id = 0;
    // Entries taken for copies of one file: same folded name, and size ranges linked by overlap.
    // `bots` counts different bots, and `file` is the member that stands for the cluster.
    struct Cluster {
        std::vector<Indexed*> members;
        int bots = 1;
        const Indexed* file = nullptr;
    };
    std::vector<Indexed*> entries;
    std::vector<Cluster> clusters;
};

// The results of the last few searches while the index stays as it was: typing on narrows the
// latest, and a keystroke taken back finds its results again.
struct OfferIndex::Memo {
    // Enough for a query typed and taken back; a search that found most of the catalogue holds
    // megabytes, so few of those stay.
    static constexpr std::size_t kKept = 32;
    // Counted in results over the kept searches together: 4 * 1048576 = 4194304 pointers.
    static constexpr std::size_t kMostResults = std::size_t{4} << 20;
    struct Search {
        SearchQuery query;
        std::vector<const OfferEntry*> results;
    };
    std::vector<Search> recent; // latest last
};

namespace {

// Stands for "no size" in m_orderBytes. A real size could have this value too, so scan() looks at
// the entry when it meets it.
constexpr std::uint64_t kNoBytes = std::numeric_limits<std::uint64_t>::max();

// Up to this many, the results a search narrows are tested one by one; beyond it, a scan of the
// names' text is faster, as each entry tested is a few reads from all over the heap.
constexpr std::size_t kFilterMost = 4096;

// Orders by folded nick and then by the exact one, so two bots whose nicks fold alike still have a
// fixed order.
int compareBots(const OfferEntry& a, const OfferEntry& b) {
    if (a.bot == b.bot)
        return 0;
    if (const int c = QString::compare(a.botFolded, b.botFolded))
        return c;
    return a.bot->nick.compare(b.bot->nick);
}

template <class T> int compareOptional(const std::optional<T>& a, const std::optional<T>& b) {
    // An empty optional is less than one with a value, so entries without a pack, count or size
    // come first in ascending order.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Bot, then pack, then the line itself so that the order is total.
bool tieLess(const OfferEntry& a, const OfferEntry& b) {
    if (const int c = compareBots(a, b))
        return c < 0;
    if (const int c = compareOptional(a.pack, b.pack))
        return c < 0;
    // std::less gives a total order for pointers to unrelated objects, which the built-in < does
    // not promise.
    return std::less<const Pack*>()(a.line, b.line);
}

// The order m_order is kept in: folded name, size, bot, pack, line. Binary searches rely on it, so
// none of these may change while the entry is in m_order.
bool defaultLess(const OfferEntry& a, const OfferEntry& b) {
    if (const int c = QString::compare(a.folded, b.folded))
        return c < 0;
    if (const int c = compareOptional(a.bytes, b.bytes))
        return c < 0;
    return tieLess(a, b);
}

bool defaultLessPtr(const OfferEntry* a, const OfferEntry* b) {
    return defaultLess(*a, *b);
}

// Ranges overlap when they share more than an end: "1.2G" ends where "1.3G" begins, and those
// are different files. Equal ranges, exact sizes included, always overlap.
bool overlaps(const ByteRange& a, const ByteRange& b) {
    // Ranges 10 to 20 and 20 to 30 fail, because 20 < 20 is false. An exact size of 15 is a range
    // with equal ends: it overlaps 10 to 20, and matches itself through the equality test.
    return a == b || (a.low < b.high && b.low < a.high);
}

// `before` is what the line was read into last time, if anything: a list heard again mostly
// repeats its names, and folding is the dear part of reading one.
OfferEntry readEntry(const Bot& bot, const Pack& line, const OfferFields& fields, const QString& botFolded,
                     const OfferEntry* before) {
    OfferEntry entry;
    entry.bot = &bot;
    entry.line = &line;
    entry.name = QString::fromStdString(fields.name);
    // An unchanged name has an unchanged folding, so the old one is taken over.
    entry.folded =
        before != nullptr && before->name == entry.name ? before->folded : foldForSearch(entry.name);
    entry.botFolded = botFolded;
    entry.pack = fields.pack;
    entry.gets = fields.gets;
    entry.bytes = fields.bytes;
    entry.range = fields.bytesRange;
    return entry;
}

} // namespace

// Compares one column and settles ties by bot, pack and line. For Bot, `c` stays 0 because
// tieLess() starts with the bot anyway; Name has the full default order.
bool entryLess(SortKey key, const OfferEntry& a, const OfferEntry& b) {
    int c = 0;
    switch (key) {
    case SortKey::Name:
        return defaultLess(a, b);
    case SortKey::Bot:
        break;
    case SortKey::Pack:
        c = compareOptional(a.pack, b.pack);
        break;
    case SortKey::Gets:
        c = compareOptional(a.gets, b.gets);
        break;
    case SortKey::Size:
        c = compareOptional(a.bytes, b.bytes);
        break;
    }
    return c != 0 ? c < 0 : tieLess(a, b);
}

OfferIndex::OfferIndex() : m_memo(std::make_unique<Memo>()) {}

// Defined here, where the nested types are complete; a unique_ptr cannot destroy a type that is
// only declared.
OfferIndex::~OfferIndex() = default;

OfferIndex::Indexed& OfferIndex::indexed(const OfferEntry& entry) const {
    // Every entry this index hands out is one of its own.
    return const_cast<Indexed&>(static_cast<const Indexed&>(entry));
}

void OfferIndex::invalidate() {
    // The kept results point at entries that may be gone or out of place after a change.
    m_memo->recent.clear();
}

// Puts the entry into the group of its folded name, made on first use, and notes the name for
// regrouping. `folded` must hold its final value by now. The clusters do not know the entry until
// regroup() has run.
OfferIndex::NameGroup& OfferIndex::joinGroup(Indexed& entry, std::vector<QString>& touched) {
    auto& group = m_groups[entry.folded];
    if (!group) {
        group = std::make_unique<NameGroup>();
        group->folded = entry.folded;
        group->id = static_cast<std::uint32_t>(m_groupById.size());
        m_groupById.push_back(group.get());
        // Start of the name in m_groupText. "abc" and "de" give the text abc, NUL, de, NUL, with
        // starts 0 and 4. Appending keeps the starts rising with the ids, and groupsPassing()
        // relies on that.
        m_groupAt.push_back(m_groupText.size());
        m_groupText += entry.folded.toStdString();
        m_groupText += '\0';
    }
    group->entries.push_back(&entry);
    entry.group = group.get();
    // Marks the entry as new, so that regroup() does not take its first count for a change.
    entry.lastCount = 0;
    touched.push_back(entry.folded);
    return *group;
}

// Has to run while the entry still has its old folded name, the one to regroup. A group left empty
// stays until regroup() removes it.
void OfferIndex::leaveGroup(Indexed& entry, std::vector<QString>& touched) {
    std::erase(entry.group->entries, &entry);
    touched.push_back(entry.folded);
}

// Rewrites the text without the dead names and renumbers the live groups in their old sequence:
// with 1 dead among 0, 1 and 2, group 2 becomes 1. Entries reach their group by pointer, so just
// the ids in m_orderGroup need translating. No entry of a dead group may still be in the order.
void OfferIndex::compactGroupText() {
    std::vector<std::uint32_t> newId(m_groupById.size(), 0);
    std::string text;
    std::vector<std::size_t> at;
    std::vector<NameGroup*> byId;
    for (NameGroup* group : m_groupById) {
        if (group == nullptr)
            continue;
        // Indexed by the old id, so it is filled in before the next line overwrites that id.
        newId[group->id] = static_cast<std::uint32_t>(byId.size());
        group->id = newId[group->id];
        byId.push_back(group);
        at.push_back(text.size());
        text += group->folded.toStdString();
        text += '\0';
    }
    for (std::uint32_t& id : m_orderGroup)
        id = newId[id];
    m_groupText = std::move(text);
    m_groupAt = std::move(at);
    m_groupById = std::move(byId);
    m_deadText = 0;
}

// Shares the variant of the shown name, or makes one at the end of the text. The text stays
// UTF-16, the form QRegularExpression matches on, with a line feed after each name.
void OfferIndex::acquireVariant(Indexed& entry) {
    auto& variant = m_variants[entry.name];
    if (!variant) {
        variant = std::make_unique<Variant>();
        variant->name = entry.name;
        variant->id = static_cast<std::uint32_t>(m_variantById.size());
        m_variantById.push_back(variant.get());
        m_variantAt.push_back(m_variantText.size());
        m_variantText += entry.name;
        m_variantText += u'\n';
    }
    ++variant->entries;
    entry.variant = variant.get();
}

void OfferIndex::releaseVariant(Indexed& entry) {
    // Clearing the pointer first makes a second release of the same entry do nothing.
    Variant* variant = std::exchange(entry.variant, nullptr);
    if (variant == nullptr || --variant->entries > 0)
        return;
    const qsizetype at = m_variantAt[variant->id];
    const qsizetype length = variant->name.size();
    // Overwriting in place leaves the length alone, so the starts of the later names stay right.
    std::fill(m_variantText.begin() + at, m_variantText.begin() + at + length, u'\n');
    // The extra 1 is the name's own separator, which is dead text as well.
    m_deadVariantText += length + 1;
    m_variantById[variant->id] = nullptr;
    m_variants.erase(variant->name);
    // Compacting waits for more than 1048576 dead characters that also make up over half of the
    // text, so the cost of a rewrite is spread over many releases.
    if (m_deadVariantText > (qsizetype{1} << 20) && m_deadVariantText > m_variantText.size() / 2)
        compactVariantText();
}

void OfferIndex::compactVariantText() {
    std::vector<std::uint32_t> newId(m_variantById.size(), 0);
    QString text;
    std::vector<qsizetype> at;
    std::vector<Variant*> byId;
    for (Variant* variant : m_variantById) {
        if (variant == nullptr)
            continue;
        newId[variant->id] = static_cast<std::uint32_t>(byId.size());
        variant->id = newId[variant->id];
        byId.push_back(variant);
        at.push_back(text.size());
        text += variant->name;
        text += u'\n';
    }
    // Entries outside the order at this moment need no translation: insertIntoOrder() reads their
    // ids from the variants.
    for (std::uint32_t& id : m_orderVariant)
        id = newId[id];
    m_variantText = std::move(text);
    m_variantAt = std::move(at);
    m_variantById = std::move(byId);
    m_deadVariantText = 0;
}

// Finds the entries by binary search under their present keys, so it has to run before the fields
// are overwritten. The four parallel arrays shrink together.
void OfferIndex::eraseFromOrder(std::vector<Indexed*> entries) {
    if (entries.empty())
        return;
    std::vector<std::size_t> places;
    places.reserve(entries.size());
    for (const Indexed* entry : entries) {
        const auto at = std::lower_bound(m_order.begin(), m_order.end(), entry, defaultLessPtr);
        // An entry that is not in the order is passed over.
        if (at != m_order.end() && *at == entry)
            places.push_back(static_cast<std::size_t>(at - m_order.begin()));
    }
    std::sort(places.begin(), places.end());
    // The old size serves as an end mark, so the last run is moved like the others. Erasing places
    // 1 and 3 of five gives 1, 3, 5: 2 moves to 1, 4 moves to 2, and the arrays are cut to 3.
    places.push_back(m_order.size());
    // Slides each run between two erased places down over the gap.
    std::size_t to = places.front();
    for (std::size_t i = 0; i + 1 < places.size(); ++i) {
        for (std::size_t from = places[i] + 1; from < places[i + 1]; ++from, ++to) {
            m_order[to] = m_order[from];
            m_orderGroup[to] = m_orderGroup[from];
            m_orderVariant[to] = m_orderVariant[from];
            m_orderBytes[to] = m_orderBytes[from];
        }
    }
    m_order.resize(to);
    m_orderGroup.resize(to);
    m_orderVariant.resize(to);
    m_orderBytes.resize(to);
}

// Merges the new entries into fresh copies of the four arrays in a single pass, instead of
// shifting the tail for each entry. The entries must already have their group and variant, whose
// ids are copied here.
void OfferIndex::insertIntoOrder(std::vector<Indexed*> entries) {
    if (entries.empty())
        return;
    std::sort(entries.begin(), entries.end(), defaultLessPtr);
    std::vector<const OfferEntry*> order;
    std::vector<std::uint32_t> groups;
    std::vector<std::uint32_t> variants;
    std::vector<std::uint64_t> bytes;
    const std::size_t total = m_order.size() + entries.size();
    order.reserve(total);
    groups.reserve(total);
    variants.reserve(total);
    bytes.reserve(total);
    // Start of the part not yet copied. The new entries are sorted, so each search can begin where
    // the last one ended.
    std::size_t from = 0;
    for (const Indexed* entry : entries) {
        const auto at =
            static_cast<std::size_t>(std::lower_bound(m_order.begin() + static_cast<std::ptrdiff_t>(from),
                                                      m_order.end(), entry, defaultLessPtr) -
                                     m_order.begin());
        order.insert(order.end(), m_order.begin() + static_cast<std::ptrdiff_t>(from),
                     m_order.begin() + static_cast<std::ptrdiff_t>(at));
        groups.insert(groups.end(), m_orderGroup.begin() + static_cast<std::ptrdiff_t>(from),
                      m_orderGroup.begin() + static_cast<std::ptrdiff_t>(at));
        variants.insert(variants.end(), m_orderVariant.begin() + static_cast<std::ptrdiff_t>(from),
                        m_orderVariant.begin() + static_cast<std::ptrdiff_t>(at));
        bytes.insert(bytes.end(), m_orderBytes.begin() + static_cast<std::ptrdiff_t>(from),
                     m_orderBytes.begin() + static_cast<std::ptrdiff_t>(at));
        order.push_back(entry);
        groups.push_back(entry->group->id);
        variants.push_back(entry->variant->id);
        bytes.push_back(entry->bytes.value_or(kNoBytes));
        from = at;
    }
    order.insert(order.end(), m_order.begin() + static_cast<std::ptrdiff_t>(from), m_order.end());
    groups.insert(groups.end(), m_orderGroup.begin() + static_cast<std::ptrdiff_t>(from), m_orderGroup.end());
    variants.insert(variants.end(), m_orderVariant.begin() + static_cast<std::ptrdiff_t>(from),
                    m_orderVariant.end());
    bytes.insert(bytes.end(), m_orderBytes.begin() + static_cast<std::ptrdiff_t>(from), m_orderBytes.end());
    m_order = std::move(order);
    m_orderGroup = std::move(groups);
    m_orderVariant = std::move(variants);
    m_orderBytes = std::move(bytes);
}

IndexChange OfferIndex::updateBot(const Bot& bot) {
    return updateBots({&bot});
}

// Reads the bots one after another and collects the names they touched, so that the grouping is
// done at the end.
IndexChange OfferIndex::updateBots(const std::vector<const Bot*>& bots) {
    IndexChange change;
    std::vector<QString> touched;
    std::vector<Indexed*> gone;
    for (const Bot* bot : bots)
        readBot(*bot, change, touched, gone);
    // Each name's copies are grouped once, however many of the bots offer it.
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (const QString& folded : touched)
        regroup(folded, change);
    // Freed after the regrouping, because until then the old clusters still hold pointers to these
    // entries.
    for (Indexed* entry : gone)
        m_byLine.erase(entry->line);
    // regroup() has just emptied the names that ran out of entries. Compacting waits for more than
    // 1048576 dead bytes that are also over half of the text.
    if (m_deadText > (std::size_t{1} << 20) && m_deadText > m_groupText.size() / 2)
        compactGroupText();
    // A list heard again without differences leaves the remembered searches in use.
    if (!change.isEmpty())
        invalidate();
    return change;
}

// Compares a bot's present lines with its entries from last time, collecting what is new,
// different or gone without touching the old values. After that the order is cut, the entries are
// altered, and the moved ones are merged back. Regrouping and freeing the gone entries are left to
// updateBots().
void OfferIndex::readBot(const Bot& bot, IndexChange& change, std::vector<QString>& touched,
                         std::vector<Indexed*>& gone) {
    std::vector<Indexed*>& list = m_byBot[&bot];
    const QString botFolded = foldForSearch(QString::fromStdString(bytesAsUtf8(bot.nick)));
    // `change` and `gone` are shared by the bots of one update, so the place where this bot's
    // additions begin is noted.
    const std::size_t addedBefore = change.added.size();
    std::vector<Indexed*> next;
    std::vector<Indexed*> moving;  // to be placed in the order anew
    std::vector<Indexed*> leaving; // to leave the order, where their present keys find them
    // The new values wait here, as the entries must keep their old keys until they have left the
    // order.
    std::vector<std::pair<Indexed*, OfferEntry>> updates;
    for (const auto& line : bot.packs()) {
        const OfferFields* fields = line->offer();
        // A line without an offer gets no entry; if it had one before, that entry stays unseen and
        // is removed below.
        if (fields == nullptr)
            continue;
        auto& slot = m_byLine[line.get()];
        OfferEntry read = readEntry(bot, *line, *fields, botFolded, slot.get());
        if (!slot) {
            slot = std::make_unique<Indexed>();
            static_cast<OfferEntry&>(*slot) = std::move(read);
            moving.push_back(slot.get());
            change.added.push_back(slot.get());
        } else {
            const Indexed& entry = *slot;
            // A new count of gets is stored without moving the entry, since it is no part of the
            // default order. The same goes for a range that changes while the size stays.
            if (entry.name != read.name || entry.folded != read.folded || entry.bytes != read.bytes ||
                entry.range != read.range || entry.gets != read.gets || entry.pack != read.pack ||
                entry.botFolded != read.botFolded) {
                // The name shown has its place beside the order too.
                if (entry.name != read.name || entry.folded != read.folded || entry.bytes != read.bytes ||
                    entry.botFolded != read.botFolded || entry.pack != read.pack) {
                    leaving.push_back(slot.get());
                    moving.push_back(slot.get());
                }
                updates.emplace_back(slot.get(), std::move(read));
                change.changed.push_back(slot.get());
            }
        }
        slot->seen = true;
        next.push_back(slot.get());
    }
    const std::size_t goneBefore = gone.size();
    // `list` still holds the entries from last time, so an unmarked one belongs to a line that is
    // gone or offers nothing now.
    for (Indexed* entry : list) {
        if (!entry->seen) {
            gone.push_back(entry);
            leaving.push_back(entry);
            change.removed.push_back(entry->line);
        }
    }
    for (Indexed* entry : next)
        entry->seen = false;
    list = std::move(next);
    // No empty list may stay, as searchBots() reads the first entry of each. `list` refers into
    // m_byBot and must not be used after the erase.
    if (list.empty())
        m_byBot.erase(&bot);

    // Comes before the changes below: the search needs the old keys, and a compaction started by
    // releaseVariant() must find no dead variant in the order.
    eraseFromOrder(leaving);
    for (std::size_t i = goneBefore; i < gone.size(); ++i) {
        leaveGroup(*gone[i], touched);
        releaseVariant(*gone[i]);
    }
    for (auto& [entry, read] : updates) {
        // Both comparisons are made before the new values are moved in, as afterwards old and new
        // could no longer be told apart.
        const bool sameName = entry->folded == read.folded;
        const bool sameShown = entry->name == read.name;
        if (!sameShown)
            releaseVariant(*entry);
        if (!sameName)
            leaveGroup(*entry, touched);
        else if (entry->range != read.range)
            touched.push_back(entry->folded);
        // Assigns the OfferEntry part alone, so group, variant and last count survive.
        // leaveGroup() above needed the old folded name, and joinGroup() below needs the new one.
        static_cast<OfferEntry&>(*entry) = std::move(read);
        if (!sameName)
            joinGroup(*entry, touched);
        if (!sameShown)
            acquireVariant(*entry);
    }
    for (std::size_t i = addedBefore; i < change.added.size(); ++i) {
        joinGroup(indexed(*change.added[i]), touched);
        acquireVariant(indexed(*change.added[i]));
    }
    // Comes last, when the moved and added entries have their final keys and their group and
    // variant ids can be read.
    insertIntoOrder(moving);
}

IndexChange OfferIndex::removeBot(const Bot& bot) {
    IndexChange change;
    const auto it = m_byBot.find(&bot);
    // A bot without offers has no list here, so the change comes back empty.
    if (it == m_byBot.end())
        return change;
    // The list is passed as a copy, so the bot's own list is still there for the loops below.
    eraseFromOrder(it->second);
    std::vector<QString> touched;
    for (Indexed* entry : it->second) {
        leaveGroup(*entry, touched);
        releaseVariant(*entry);
        change.removed.push_back(entry->line);
    }
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (const QString& folded : touched)
        regroup(folded, change);
    // As in updateBots(), the entries outlive the regrouping because the old clusters point at
    // them.
    for (Indexed* entry : it->second)
        m_byLine.erase(entry->line);
    m_byBot.erase(it);
    if (m_deadText > (std::size_t{1} << 20) && m_deadText > m_groupText.size() / 2)
        compactGroupText();
    invalidate();
    return change;
}

// Frees the entries along with m_byLine, so entry pointers handed out earlier are invalid
// afterwards.
void OfferIndex::clear() {
    m_order.clear();
    m_orderGroup.clear();
    m_orderBytes.clear();
    m_groups.clear();
    m_groupText.clear();
    m_groupAt.clear();
    m_groupById.clear();
    m_deadText = 0;
    m_orderVariant.clear();
    m_variants.clear();
    m_variantText.clear();
    m_variantAt.clear();
    m_variantById.clear();
    m_deadVariantText = 0;
    m_byBot.clear();
    m_byLine.clear();
    invalidate();
}

void OfferIndex::rebuild(const Catalogue& catalogue) {
    clear();
    std::vector<QString> touched;
    for (const auto& [nick, bot] : catalogue.bots()) {
        const QString botFolded = foldForSearch(QString::fromStdString(bytesAsUtf8(nick)));
        std::vector<Indexed*>& list = m_byBot[bot.get()];
        for (const auto& line : bot->packs()) {
            if (const OfferFields* fields = line->offer()) {
                auto entry = std::make_unique<Indexed>();
                static_cast<OfferEntry&>(*entry) = readEntry(*bot, *line, *fields, botFolded, nullptr);
                joinGroup(*entry, touched);
                // The names noted by joinGroup() are not needed, as the loop at the end regroups
                // every name.
                touched.clear();
                acquireVariant(*entry);
                list.push_back(entry.get());
                m_order.push_back(entry.get());
                m_byLine.emplace(line.get(), std::move(entry));
            }
        }
        if (list.empty())
            m_byBot.erase(bot.get());
    }
    // One sort at the end rather than a merge per bot.
    std::sort(m_order.begin(), m_order.end(), defaultLessPtr);
    m_orderGroup.reserve(m_order.size());
    m_orderVariant.reserve(m_order.size());
    m_orderBytes.reserve(m_order.size());
    for (const OfferEntry* entry : m_order) {
        // Ids are stored after the sort, so that they stand in step with m_order.
        m_orderGroup.push_back(static_cast<const Indexed*>(entry)->group->id);
        m_orderVariant.push_back(static_cast<const Indexed*>(entry)->variant->id);
        m_orderBytes.push_back(entry->bytes.value_or(kNoBytes));
    }
    // Freshly made entries have a last count of 0, so no changed counts are recorded here.
    IndexChange ignored;
    // After clear() each group in m_groupById has at least one entry, so regroup() does not remove
    // a group during this loop.
    for (NameGroup* group : m_groupById)
        regroup(group->folded, ignored);
}

// Works out anew which entries of a name are copies of one file, and removes the name if no entry
// is left. Clusters are rebuilt from nothing, so pointers and positions from earlier ones do not
// hold.
void OfferIndex::regroup(const QString& folded, IndexChange& change) {
    const auto it = m_groups.find(folded);
    if (it == m_groups.end())
        return;
    NameGroup& group = *it->second;
    if (group.entries.empty()) {
        // Its text turns to NULs, which no word matches.
        const std::size_t at = m_groupAt[group.id];
        // Position of the name's closing separator: just before the next start, or the last
        // character for the last name. With starts 0 and 4 in a text of 7, the ends are 3 and 6.
        const std::size_t end =
            group.id + 1 < m_groupAt.size() ? m_groupAt[group.id + 1] - 1 : m_groupText.size() - 1;
        std::fill(m_groupText.begin() + static_cast<std::ptrdiff_t>(at),
                  m_groupText.begin() + static_cast<std::ptrdiff_t>(end), '\0');
        m_deadText += end - at + 1;
        m_groupById[group.id] = nullptr;
        m_groups.erase(it);
        return;
    }
    std::vector<Indexed*> sized;
    group.clusters.clear();
    // An entry of unknown size cannot be compared, so it forms a cluster of its own.
    for (Indexed* entry : group.entries) {
        if (entry->range)
            sized.push_back(entry);
        else
            group.clusters.push_back({{entry}, 1, entry});
    }
    std::sort(sized.begin(), sized.end(), [](const Indexed* a, const Indexed* b) {
        return std::pair(a->range->low, a->range->high) < std::pair(b->range->low, b->range->high);
    });
    // Sorted by where they start, a range joins the cluster before it when it overlaps any of its
    // members, which it does when it overlaps the one reaching furthest.
    const Indexed* furthest = nullptr;
    for (Indexed* entry : sized) {
        // Overlap links in a chain: 1 to 5, 4 to 8 and 7 to 9 make one cluster, though the first
        // and last do not meet. back() is the right cluster, since those without a range were
        // added before this loop.
        if (furthest != nullptr && overlaps(*entry->range, *furthest->range)) {
            group.clusters.back().members.push_back(entry);
        } else {
            group.clusters.push_back({{entry}, 1, entry});
            furthest = entry;
        }
        // With 1 to 10, 2 to 4 and 5 to 8, the third range misses the second but meets the first,
        // so the furthest end has to be remembered and not the latest range.
        if (entry->range->high > furthest->range->high)
            furthest = entry;
    }
    bool countsChanged = false;
    for (std::size_t i = 0; i < group.clusters.size(); ++i) {
        NameGroup::Cluster& cluster = group.clusters[i];
        std::vector<const Bot*> bots;
        for (Indexed* member : cluster.members) {
            bots.push_back(member->bot);
            member->cluster = i;
            // The member first by bot, then pack, then line stands for the file, so the choice
            // does not depend on the order of arrival.
            if (entryLess(SortKey::Bot, *member, *cluster.file))
                cluster.file = member;
        }
        std::sort(bots.begin(), bots.end());
        // Two packs of the same bot count once, because unique() drops the repeated pointers.
        cluster.bots = static_cast<int>(std::unique(bots.begin(), bots.end()) - bots.begin());
        for (Indexed* member : cluster.members) {
            // A new entry has 0 here and does not count as a change by itself. If a second bot
            // brings a copy, the first entry goes from 1 to 2 and the name is reported.
            if (member->lastCount != 0 && member->lastCount != cluster.bots)
                countsChanged = true;
            member->lastCount = cluster.bots;
        }
    }
    if (countsChanged)
        change.copiesChanged.push_back(folded);
}

// Picks the cheapest way to an answer in the default order and remembers it. Though const, it
// writes to the shared memo, so two searches must not run at the same time.
std::vector<const OfferEntry*> OfferIndex::search(const SearchQuery& query) const {
    if (!query.isValid())
        return {};
    if (query.isEmpty())
        return m_order;
    std::vector<Memo::Search>& recent = m_memo->recent;
    const std::vector<const OfferEntry*>* from = nullptr;
    const SearchQuery* wider = nullptr;
    for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
        if (query.narrows(it->query)) {
            // Two queries that each narrow the other are the same search, and its results can be
            // returned as they are.
            if (it->query.narrows(query))
                return it->results; // the same search again
            // Of several wider searches, the one with the fewest results leaves the least to test.
            if (from == nullptr || it->results.size() < from->size()) {
                from = &it->results;
                wider = &it->query;
            }
        }
    }
    // `from` and `wider` point into `recent`, so they are used up before push_back(), which may
    // move its contents.
    std::vector<const OfferEntry*> results;
    // A wider search that holds the same expression has run it already.
    if (from != nullptr && (from->size() <= kFilterMost || !query.m_patterns.empty()))
        results = filter(query, *wider, *from);
    else if (std::any_of(query.m_bots.begin(), query.m_bots.end(),
                         [](const auto& bot) { return !bot.negated; }))
        results = searchBots(query);
    else
        results = scan(query);
    recent.push_back({query, results});
    std::size_t held = 0;
    for (const Memo::Search& kept : recent)
        held += kept.results.size();
    // Drops the oldest searches until both limits hold. The latest stays even when it alone
    // exceeds the limit on results, so typing on can still narrow it.
    while (recent.size() > 1 && (recent.size() > Memo::kKept || held > Memo::kMostResults)) {
        held -= recent.front().results.size();
        recent.erase(recent.begin());
    }
    return results;
}

std::vector<const OfferEntry*> OfferIndex::filter(const SearchQuery& query, const SearchQuery& wider,
                                                  const std::vector<const OfferEntry*>& from) const {
    // Keeps the sequence of `from`, which is in the default order already, so no sort is needed.
    std::vector<const OfferEntry*> results;
    for (const OfferEntry* entry : from) {
        if (query.matchesBeyond(*entry, &wider))
            results.push_back(entry);
    }
    return results;
}

// A bot's entries are few: they are tested one by one and sorted.
std::vector<const OfferEntry*> OfferIndex::searchBots(const SearchQuery& query) const {
    // Needs a bot term that is not negated; search() makes sure of one before it calls, and
    // without it there would be nothing to dereference.
    const QString& nick = std::find_if(query.m_bots.begin(), query.m_bots.end(), [](const auto& bot) {
                              return !bot.negated;
                          })->folded;
    std::vector<const OfferEntry*> results;
    for (const auto& [bot, entries] : m_byBot) {
        // The entries of a bot share its folded nick, so the first speaks for the list. Bots whose
        // nicks fold alike are both searched.
        if (entries.front()->botFolded != nick)
            continue;
        for (const Indexed* entry : entries) {
            if (query.matches(*entry))
                results.push_back(entry);
        }
    }
    std::sort(results.begin(), results.end(), defaultLessPtr);
    return results;
}

// Gives one bit per group id, set when the name satisfies the query's words. The query must have
// at least one word, and no word may contain a NUL; scan() checks both.
std::vector<std::uint64_t> OfferIndex::groupsPassing(const SearchQuery& query) const {
    // Rounded up to whole 64-bit words: 64 ids take one, 65 take two.
    std::vector<std::uint64_t> passing((m_groupById.size() + 63) / 64, 0);
    const auto set = [&](std::uint32_t id) { passing[id / 64] |= std::uint64_t{1} << (id % 64); };
    // The terms are tested in the text the scan reads anyway, not in the groups' own strings.
    struct Needle {
        std::string text;
        bool negated;
    };
    std::vector<Needle> needles;
    for (const auto& term : query.m_texts)
        needles.push_back({term.folded.toStdString(), term.negated});
    // The longest word that must occur drives the scan; without one, every name is tested.
    std::sort(needles.begin(), needles.end(), [](const Needle& x, const Needle& y) {
        // Wanted words come before negated ones, and longer before shorter, since a long word
        // tends to hit fewer names.
        return x.negated != y.negated ? y.negated : x.text.size() > y.text.size();
    });
    const char* const begin = m_groupText.data();
    const char* const end = begin + m_groupText.size();
    const auto nameEnd = [&](std::uint32_t id) {
        return id + 1 < m_groupAt.size() ? begin + m_groupAt[id + 1] - 1 : end - 1;
    };
    const auto passes = [&](std::uint32_t id, std::size_t from) {
        const char* name = begin + m_groupAt[id];
        const auto length = static_cast<std::size_t>(nameEnd(id) - name);
        for (std::size_t i = from; i < needles.size(); ++i) {
            const bool found =
                memmem(name, length, needles[i].text.data(), needles[i].text.size()) != nullptr;
            // Fails in both cases at once: a wanted word that is missing and a negated word that
            // is present.
            if (found == needles[i].negated)
                return false;
        }
        return true;
    };
    // The first needle is negated just when all are, so there is no word to look for and each live
    // name is tested.
    if (needles.front().negated) {
        for (std::uint32_t id = 0; id < m_groupById.size(); ++id) {
            if (m_groupById[id] != nullptr && passes(id, 0))
                set(id);
        }
        return passing;
    }
    const std::string& driver = needles.front().text;
    const char* at = begin;
    std::uint32_t id = 0;
    while (at < end) {
        // Searches many names in one call. A hit cannot reach across two of them, because a NUL
        // lies between and the words have none. Dead names are filled with NULs and give no hit.
        const void* hit = memmem(at, static_cast<std::size_t>(end - at), driver.data(), driver.size());
        if (hit == nullptr)
            break;
        const auto offset = static_cast<std::size_t>(static_cast<const char*>(hit) - begin);
        // Hits come in the order of the text, so the name they fall in is found walking on.
        while (id + 1 < m_groupAt.size() && m_groupAt[id + 1] <= offset)
            ++id;
        // Starts at 1, as needle 0 has just been found in this name.
        if (passes(id, 1))
            set(id);
        // The name is settled; the scan goes on after its end.
        at = nameEnd(id) + 1;
    }
    return passing;
}

// Gives one bit per variant id, set when the expression matches that name on its own. `scanner`
// runs over the joined text to find candidates and `expression` decides on each.
std::vector<std::uint64_t> OfferIndex::variantsMatching(const QRegularExpression& scanner,
                                                        const QRegularExpression& expression) const {
    std::vector<std::uint64_t> matching((m_variantById.size() + 63) / 64, 0);
    // The leftmost match in the text starts no later than the first name that matches on its own
    // (scannable() sees to that), so each name a match starts in is tested alone, and the run goes
    // on from the next name: no name is passed over, and none is taken that does not match.
    qsizetype from = 0;
    std::uint32_t id = 0;
    while (from < m_variantText.size()) {
        // Leaves out the check for valid UTF-16, which would otherwise be repeated on the text for
        // each match.
        const QRegularExpressionMatch match =
            scanner.match(m_variantText, from, QRegularExpression::NormalMatch,
                          QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!match.hasMatch())
            break;
        const qsizetype start = match.capturedStart();
        while (id + 1 < m_variantAt.size() && m_variantAt[id + 1] <= start)
            ++id;
        const Variant* variant = m_variantById[id];
        // The start can fall in the place of a released name, which has no variant. A live name is
        // tested alone because the match in the text may have run on past its end.
        if (variant != nullptr && expression
                                      .match(variant->name, 0, QRegularExpression::NormalMatch,
                                             QRegularExpression::DontCheckSubjectStringMatchOption)
                                      .hasMatch())
            matching[id / 64] |= std::uint64_t{1} << (id % 64);
        if (id + 1 >= m_variantAt.size())
            break;
        // The next start lies beyond the present name, so the loop advances even after an empty
        // match.
        from = m_variantAt[id + 1];
    }
    return matching;
}

// Walks the whole order once, testing the cheap conditions first through the parallel arrays. The
// words and one expression have been settled per distinct name beforehand, so a name offered by
// many bots is tested once.
std::vector<const OfferEntry*> OfferIndex::scan(const SearchQuery& query) const {
    // Names that hold a NUL could meet a word across the text's separators: rare enough to test
    // one by one.
    const bool byText = !query.m_texts.empty() &&
                        std::none_of(query.m_texts.begin(), query.m_texts.end(),
                                     [](const auto& text) { return text.folded.contains(QChar(0)); });
    // One expression that must match can run over all names at once.
    const auto driver =
        std::find_if(query.m_patterns.begin(), query.m_patterns.end(),
                     [](const auto& pattern) { return !pattern.negated && pattern.scanner.isValid(); });
    const SearchQuery::Pattern* byPattern = driver == query.m_patterns.end() ? nullptr : &*driver;
    const bool sized = query.hasSizeBound();
    // Tells whether anything is left that the bits and the size array do not settle. One word, one
    // expression and a size bound leave nothing, so matchesBeyond() is not called.
    const bool rest = !query.m_bots.empty() || query.m_patterns.size() > (byPattern != nullptr ? 1u : 0u) ||
                      (!byText && !query.m_texts.empty());
    const std::vector<std::uint64_t> passing = byText ? groupsPassing(query) : std::vector<std::uint64_t>();
    const std::vector<std::uint64_t> shown = byPattern != nullptr
                                                 ? variantsMatching(byPattern->scanner, byPattern->expression)
                                                 : std::vector<std::uint64_t>();
    std::vector<const OfferEntry*> results;
    results.reserve(m_order.size());
    for (std::size_t i = 0; i < m_order.size(); ++i) {
        if (byText) {
            // The arrays are read in sequence, which spares a visit to the entry on the heap for
            // each one ruled out.
            const std::uint32_t id = m_orderGroup[i];
            if ((passing[id / 64] & (std::uint64_t{1} << (id % 64))) == 0)
                continue;
        }
        if (byPattern != nullptr) {
            const std::uint32_t id = m_orderVariant[i];
            if ((shown[id / 64] & (std::uint64_t{1} << (id % 64))) == 0)
                continue;
        }
        if (sized) {
            // Only the reserved value needs a look at the entry, to tell a missing size from a
            // real one of that value.
            std::optional<std::uint64_t> bytes = m_orderBytes[i];
            if (bytes == kNoBytes && !m_order[i]->bytes)
                bytes.reset();
            if (!query.matchesSize(bytes))
                continue;
        }
        if (rest && !query.matchesBeyond(*m_order[i], nullptr, byPattern))
            continue;
        results.push_back(m_order[i]);
    }
    return results;
}

// Tests one bot's entries directly, without reading or filling the memo.
std::vector<const OfferEntry*> OfferIndex::search(const SearchQuery& query, const Bot& bot) const {
    std::vector<const OfferEntry*> results;
    const auto it = m_byBot.find(&bot);
    if (it == m_byBot.end())
        return results;
    for (const Indexed* entry : it->second) {
        if (query.matches(*entry))
            results.push_back(entry);
    }
    // The bot's list follows its packs, so the results have to be brought into the default order.
    std::sort(results.begin(), results.end(), defaultLessPtr);
    return results;
}

// Gives null for a line that has no offer or is not indexed.
const OfferEntry* OfferIndex::entryOf(const Pack& line) const {
    const auto it = m_byLine.find(&line);
    return it == m_byLine.end() ? nullptr : it->second.get();
}

// Number of different bots that offer this file, the entry's own included, as of the last
// regrouping.
int OfferIndex::copyCount(const OfferEntry& entry) const {
    const Indexed& own = indexed(entry);
    return own.group->clusters[own.cluster].bots;
}

// Lists the copies with the most promising bot first: a free slot, then the shorter queue, then
// more gets. The entry itself is among them.
std::vector<const OfferEntry*> OfferIndex::copiesOf(const OfferEntry& entry) const {
    const Indexed& own = indexed(entry);
    const auto& members = own.group->clusters[own.cluster].members;
    std::vector<const OfferEntry*> copies(members.begin(), members.end());
    // A bot that never gave its status is taken for one with no free slot and the longest queue.
    const auto rank = [](const OfferEntry* e) {
        const std::optional<BotStatus>& status = e->bot->status();
        const bool free = status && status->slots && *status->slots > 0;
        const std::uint32_t queue =
            status && status->queue ? *status->queue : std::numeric_limits<std::uint32_t>::max();
        // Tuples compare from left to right and false sorts before true, so a free slot wins.
        // Inverting the bits turns a larger count into a smaller key, so 5 gets come before 0.
        return std::tuple(!free, queue, ~e->gets.value_or(0));
    };
    std::stable_sort(copies.begin(), copies.end(), [&](const OfferEntry* a, const OfferEntry* b) {
        const auto ra = rank(a);
        const auto rb = rank(b);
        return ra != rb ? ra < rb : tieLess(*a, *b);
    });
    return copies;
}

// Members of one cluster get the same entry back, so callers can compare the results to see
// whether two entries are the same file.
const OfferEntry* OfferIndex::fileOf(const OfferEntry& entry) const {
    const Indexed& own = indexed(entry);
    return own.group->clusters[own.cluster].file;
}

} // namespace packhound
