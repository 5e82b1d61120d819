#include "query/offerindex.h"

#include "catalogue/bot.h"
#include "catalogue/catalogue.h"
#include "query/folding.h"
#include "query/searchquery.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <set>
#include <tuple>

namespace packhound {

struct OfferIndex::Indexed : OfferEntry {
    NameGroup* group = nullptr;
    std::size_t cluster = 0;
    /// The copy count as the last regrouping left it; 0 while the entry is new to its group.
    int lastCount = 0;
    bool seen = false;
    bool moving = false;
};

struct OfferIndex::NameGroup {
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
    static constexpr std::size_t kKept = 6;
    struct Search {
        SearchQuery query;
        std::vector<const OfferEntry*> results;
    };
    std::vector<Search> recent; // latest last
};

namespace {

int compareBots(const OfferEntry& a, const OfferEntry& b) {
    if (a.bot == b.bot)
        return 0;
    if (const int c = QString::compare(a.botFolded, b.botFolded))
        return c;
    return a.bot->nick.compare(b.bot->nick);
}

template <class T> int compareOptional(const std::optional<T>& a, const std::optional<T>& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Bot, then pack, then the line itself so that the order is total.
bool tieLess(const OfferEntry& a, const OfferEntry& b) {
    if (const int c = compareBots(a, b))
        return c < 0;
    if (const int c = compareOptional(a.pack, b.pack))
        return c < 0;
    return std::less<const Pack*>()(a.line, b.line);
}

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
    return a == b || (a.low < b.high && b.low < a.high);
}

OfferEntry readEntry(const Bot& bot, const Pack& line, const OfferFields& fields, const QString& botFolded) {
    OfferEntry entry;
    entry.bot = &bot;
    entry.line = &line;
    entry.name = QString::fromStdString(fields.name);
    entry.folded = foldForSearch(entry.name);
    entry.botFolded = botFolded;
    entry.pack = fields.pack;
    entry.gets = fields.gets;
    entry.bytes = fields.bytes;
    entry.range = fields.bytesRange;
    return entry;
}

} // namespace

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

OfferIndex::~OfferIndex() = default;

OfferIndex::Indexed& OfferIndex::indexed(const OfferEntry& entry) const {
    // Every entry this index hands out is one of its own.
    return const_cast<Indexed&>(static_cast<const Indexed&>(entry));
}

void OfferIndex::invalidate() {
    m_memo->recent.clear();
}

IndexChange OfferIndex::updateBot(const Bot& bot) {
    IndexChange change;
    std::vector<Indexed*>& list = m_byBot[&bot];
    const QString botFolded = foldForSearch(QString::fromStdString(bytesAsUtf8(bot.nick)));
    std::vector<Indexed*> next;
    std::vector<Indexed*> moving;
    std::set<QString> touched;
    const auto join = [&](Indexed& entry) {
        auto& group = m_groups[entry.folded];
        if (!group)
            group = std::make_unique<NameGroup>();
        group->entries.push_back(&entry);
        entry.group = group.get();
        entry.lastCount = 0;
        touched.insert(entry.folded);
    };
    const auto leave = [&](Indexed& entry) {
        std::erase(entry.group->entries, &entry);
        touched.insert(entry.folded);
    };
    for (const auto& line : bot.packs()) {
        const OfferFields* fields = line->offer();
        if (fields == nullptr)
            continue;
        OfferEntry read = readEntry(bot, *line, *fields, botFolded);
        auto& slot = m_byLine[line.get()];
        if (!slot) {
            slot = std::make_unique<Indexed>();
            static_cast<OfferEntry&>(*slot) = std::move(read);
            join(*slot);
            moving.push_back(slot.get());
            change.added.push_back(slot.get());
        } else {
            Indexed& entry = *slot;
            const bool sameName = entry.folded == read.folded;
            const bool samePlace = sameName && entry.bytes == read.bytes &&
                                   entry.botFolded == read.botFolded && entry.pack == read.pack;
            if (!sameName || entry.name != read.name || entry.bytes != read.bytes ||
                entry.range != read.range || entry.gets != read.gets || entry.pack != read.pack ||
                entry.botFolded != read.botFolded) {
                if (!sameName)
                    leave(entry);
                else if (entry.range != read.range)
                    touched.insert(entry.folded);
                static_cast<OfferEntry&>(entry) = std::move(read);
                if (!sameName)
                    join(entry);
                if (!samePlace)
                    moving.push_back(&entry);
                change.changed.push_back(&entry);
            }
        }
        slot->seen = true;
        next.push_back(slot.get());
    }
    std::vector<Indexed*> gone;
    for (Indexed* entry : list) {
        if (!entry->seen) {
            gone.push_back(entry);
            leave(*entry);
            entry->moving = true;
            change.removed.push_back(entry->line);
        }
    }
    for (Indexed* entry : next)
        entry->seen = false;
    list = std::move(next);
    if (list.empty())
        m_byBot.erase(&bot);

    for (Indexed* entry : moving)
        entry->moving = true;
    std::erase_if(m_order,
                  [](const OfferEntry* entry) { return static_cast<const Indexed*>(entry)->moving; });
    std::sort(moving.begin(), moving.end(), defaultLessPtr);
    const auto middle = static_cast<std::ptrdiff_t>(m_order.size());
    m_order.insert(m_order.end(), moving.begin(), moving.end());
    std::inplace_merge(m_order.begin(), m_order.begin() + middle, m_order.end(), defaultLessPtr);
    for (Indexed* entry : moving)
        entry->moving = false;

    for (const QString& folded : touched)
        regroup(folded, change);
    for (Indexed* entry : gone)
        m_byLine.erase(entry->line);
    if (!change.isEmpty())
        invalidate();
    return change;
}

IndexChange OfferIndex::removeBot(const Bot& bot) {
    IndexChange change;
    const auto it = m_byBot.find(&bot);
    if (it == m_byBot.end())
        return change;
    std::set<QString> touched;
    for (Indexed* entry : it->second) {
        std::erase(entry->group->entries, entry);
        touched.insert(entry->folded);
        entry->moving = true;
        change.removed.push_back(entry->line);
    }
    std::erase_if(m_order,
                  [](const OfferEntry* entry) { return static_cast<const Indexed*>(entry)->moving; });
    for (const QString& folded : touched)
        regroup(folded, change);
    for (Indexed* entry : it->second)
        m_byLine.erase(entry->line);
    m_byBot.erase(it);
    invalidate();
    return change;
}

void OfferIndex::clear() {
    m_order.clear();
    m_groups.clear();
    m_byBot.clear();
    m_byLine.clear();
    invalidate();
}

void OfferIndex::rebuild(const Catalogue& catalogue) {
    clear();
    // One sort at the end rather than a merge per bot.
    for (const auto& [nick, bot] : catalogue.bots()) {
        const QString botFolded = foldForSearch(QString::fromStdString(bytesAsUtf8(nick)));
        std::vector<Indexed*>& list = m_byBot[bot.get()];
        for (const auto& line : bot->packs()) {
            if (const OfferFields* fields = line->offer()) {
                auto entry = std::make_unique<Indexed>();
                static_cast<OfferEntry&>(*entry) = readEntry(*bot, *line, *fields, botFolded);
                auto& group = m_groups[entry->folded];
                if (!group)
                    group = std::make_unique<NameGroup>();
                group->entries.push_back(entry.get());
                entry->group = group.get();
                list.push_back(entry.get());
                m_order.push_back(entry.get());
                m_byLine.emplace(line.get(), std::move(entry));
            }
        }
        if (list.empty())
            m_byBot.erase(bot.get());
    }
    std::sort(m_order.begin(), m_order.end(), defaultLessPtr);
    IndexChange ignored;
    std::vector<QString> names;
    names.reserve(m_groups.size());
    for (const auto& [folded, group] : m_groups)
        names.push_back(folded);
    for (const QString& folded : names)
        regroup(folded, ignored);
}

void OfferIndex::regroup(const QString& folded, IndexChange& change) {
    const auto it = m_groups.find(folded);
    if (it == m_groups.end())
        return;
    NameGroup& group = *it->second;
    if (group.entries.empty()) {
        m_groups.erase(it);
        return;
    }
    std::vector<Indexed*> sized;
    group.clusters.clear();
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
        if (furthest != nullptr && overlaps(*entry->range, *furthest->range)) {
            group.clusters.back().members.push_back(entry);
        } else {
            group.clusters.push_back({{entry}, 1, entry});
            furthest = entry;
        }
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
            if (entryLess(SortKey::Bot, *member, *cluster.file))
                cluster.file = member;
        }
        std::sort(bots.begin(), bots.end());
        cluster.bots = static_cast<int>(std::unique(bots.begin(), bots.end()) - bots.begin());
        for (Indexed* member : cluster.members) {
            if (member->lastCount != 0 && member->lastCount != cluster.bots)
                countsChanged = true;
            member->lastCount = cluster.bots;
        }
    }
    if (countsChanged)
        change.copiesChanged.push_back(folded);
}

std::vector<const OfferEntry*> OfferIndex::search(const SearchQuery& query) const {
    if (!query.isValid())
        return {};
    if (query.isEmpty())
        return m_order;
    std::vector<Memo::Search>& recent = m_memo->recent;
    const std::vector<const OfferEntry*>* from = &m_order;
    for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
        if (query.narrows(it->query)) {
            if (it->query.narrows(query))
                return it->results; // the same search again
            if (it->results.size() < from->size())
                from = &it->results;
        }
    }
    std::vector<const OfferEntry*> results;
    for (const OfferEntry* entry : *from) {
        if (query.matches(*entry))
            results.push_back(entry);
    }
    if (recent.size() == Memo::kKept)
        recent.erase(recent.begin());
    recent.push_back({query, results});
    return results;
}

std::vector<const OfferEntry*> OfferIndex::search(const SearchQuery& query, const Bot& bot) const {
    std::vector<const OfferEntry*> results;
    const auto it = m_byBot.find(&bot);
    if (it == m_byBot.end())
        return results;
    for (const Indexed* entry : it->second) {
        if (query.matches(*entry))
            results.push_back(entry);
    }
    std::sort(results.begin(), results.end(), defaultLessPtr);
    return results;
}

const OfferEntry* OfferIndex::entryOf(const Pack& line) const {
    const auto it = m_byLine.find(&line);
    return it == m_byLine.end() ? nullptr : it->second.get();
}

int OfferIndex::copyCount(const OfferEntry& entry) const {
    const Indexed& own = indexed(entry);
    return own.group->clusters[own.cluster].bots;
}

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
        return std::tuple(!free, queue, ~e->gets.value_or(0));
    };
    std::stable_sort(copies.begin(), copies.end(), [&](const OfferEntry* a, const OfferEntry* b) {
        const auto ra = rank(a);
        const auto rb = rank(b);
        return ra != rb ? ra < rb : tieLess(*a, *b);
    });
    return copies;
}

const OfferEntry* OfferIndex::fileOf(const OfferEntry& entry) const {
    const Indexed& own = indexed(entry);
    return own.group->clusters[own.cluster].file;
}

} // namespace packhound
