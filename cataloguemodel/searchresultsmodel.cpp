/*
 * Keeps the offers that match a query as sorted rows and shows them to Qt either flat or as files
 * with their copies below. Searches and changes work on m_rows in both forms, and regroup()
 * derives m_groups from it. In the grouped form the row helpers therefore change m_rows without
 * signals, and regroup() must follow to tell the views. Rows point at entries that m_index hands
 * out and that change with the source's publications, so a row has to go, or let go of its entry,
 * before anything reads an entry that no longer exists.
 */
#include "cataloguemodel/searchresultsmodel.h"

#include "catalogue/bot.h"
#include "catalogue/catalogue.h"
#include "cataloguemodel/cataloguebatch.h"
#include "cataloguemodel/cataloguemodel.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <unordered_set>

namespace packhound {

namespace {

// A file's row in the grouped view has no parent; a copy's row carries its file's row plus one.
constexpr quintptr kFileRow = 0;

// What a row holds while it goes after the index let its entry go.
const OfferEntry kGone;

QString nickText(const Bot& bot) {
    return QString::fromUtf8(bytesAsUtf8(bot.nick));
}

QString sizeText(std::uint64_t bytes) {
    return QLocale().formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeTraditionalFormat);
}

QString copiesText(int bots) {
    return bots == 1 ? QStringLiteral("1 bot") : QStringLiteral("%1 bots").arg(bots);
}

// Bots that cannot serve now go last: free slots first, then the shortest queue.
std::tuple<int, int> stateKey(const Bot& bot) {
    // Smaller keys sort first: three free slots give {-3, queue}, none free with two queued {0,
    // 2}, with seven queued {0, 7}, and a bot without a status {1, 0}, behind them all. A status
    // without a slot number counts as none free.
    const auto& status = bot.status();
    if (!status)
        return {1, 0};
    const int free = status->slots ? static_cast<int>(*status->slots) : 0;
    return {free > 0 ? -free : 0, status->queue ? static_cast<int>(*status->queue) : 0};
}

} // namespace

SearchResultsModel::SearchResultsModel(CatalogueModel& source, QObject* parent)
    : QAbstractItemModel(parent), m_source(source) {
    // Built from the catalogue itself, not from the source's rows, and before the signals are
    // connected. There are no rows until setQuery() or a first fill searches.
    m_index.rebuild(source.catalogue());
    connect(&source, &CatalogueModel::published, this, &SearchResultsModel::published);
    connect(&source, &CatalogueModel::botAboutToBeRemoved, this, &SearchResultsModel::botAboutToGo);
    connect(&source, &CatalogueModel::aboutToClear, this, &SearchResultsModel::aboutToClear);
}

SearchResultsModel::~SearchResultsModel() = default;

void SearchResultsModel::setQuery(const QString& text) {
    m_query = SearchQuery::parse(text);
    refill();
}

void SearchResultsModel::setGrouped(bool on) {
    if (on == m_grouped)
        return;
    // The two forms are different trees, so the switch is a reset, and the grouped form is empty
    // until regroup() fills it. Going back to flat needs no new search, because m_rows is kept up
    // in both.
    beginResetModel();
    m_grouped = on;
    m_groups.clear();
    endResetModel();
    if (m_grouped)
        regroup();
    Q_EMIT resultsChanged();
}

int SearchResultsModel::botCount() const {
    std::unordered_set<const Bot*> bots;
    for (const Row& row : m_rows)
        bots.insert(row.entry->bot);
    return static_cast<int>(bots.size());
}

void SearchResultsModel::refill() {
    beginResetModel();
    m_rows.clear();
    m_groups.clear();
    // An empty box asks for nothing yet: the table stays empty, and cheap under a flood.
    if (m_query.isValid() && !m_query.isEmpty()) {
        const std::vector<const OfferEntry*> found = m_index.search(m_query);
        m_rows.reserve(found.size());
        // The line is kept beside the entry so that follow() can still recognise a row whose entry
        // is destroyed.
        for (const OfferEntry* entry : found)
            m_rows.push_back({entry, entry->line});
        // For Name ascending the result is taken as it comes, which relies on search() returning
        // it in that order; placeOf() needs the rows sorted.
        if (m_sortColumn != NameColumn || m_sortOrder != Qt::AscendingOrder)
            std::stable_sort(m_rows.begin(), m_rows.end(),
                             [this](const Row& a, const Row& b) { return less(a.entry, b.entry); });
    }
    endResetModel();
    if (m_grouped)
        regroup();
    Q_EMIT resultsChanged();
}

bool SearchResultsModel::less(const OfferEntry* a, const OfferEntry* b) const {
    // Swapping the arguments instead of negating the result keeps an entry from being less than
    // itself, as the sort algorithms require. It also reverses the tie-break by name.
    if (m_sortOrder == Qt::DescendingOrder)
        std::swap(a, b);
    switch (m_sortColumn) {
    case BotColumn:
        return entryLess(SortKey::Bot, *a, *b);
    case PackColumn:
        return entryLess(SortKey::Pack, *a, *b);
    case GetsColumn:
        return entryLess(SortKey::Gets, *a, *b);
    case SizeColumn:
        return entryLess(SortKey::Size, *a, *b);
    case StateColumn:
        if (stateKey(*a->bot) != stateKey(*b->bot))
            return stateKey(*a->bot) < stateKey(*b->bot);
        break;
    case CopiesColumn:
        if (m_index.copyCount(*a) != m_index.copyCount(*b))
            return m_index.copyCount(*a) < m_index.copyCount(*b);
        break;
    default:
        break;
    }
    // Reached for the Name column and for ties in state or copies.
    return entryLess(SortKey::Name, *a, *b);
}

std::size_t SearchResultsModel::placeOf(const OfferEntry* entry) const {
    // Gives the first row that does not sort before the entry, or m_rows.size() if all do. The
    // binary search holds only while m_rows is sorted by less().
    const auto at =
        std::lower_bound(m_rows.begin(), m_rows.end(), entry,
                         [this](const Row& row, const OfferEntry* e) { return less(row.entry, e); });
    return static_cast<std::size_t>(at - m_rows.begin());
}

void SearchResultsModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    if (m_grouped) {
        // The views see m_groups here, so sorting m_rows needs no signal; regroup() orders the
        // files by their first row and announces it.
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [this](const Row& a, const Row& b) { return less(a.entry, b.entry); });
        regroup();
        return;
    }
    Q_EMIT layoutAboutToBeChanged({}, VerticalSortHint);
    // Read after the signal, since views may create persistent indexes in answer to it. The
    // entries are noted before the sort because an index knows only its row number.
    const QModelIndexList before = persistentIndexList();
    std::vector<const OfferEntry*> held;
    held.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before)
        held.push_back(entryAt(index));
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [this](const Row& a, const Row& b) { return less(a.entry, b.entry); });
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const std::size_t at = placeOf(held[static_cast<std::size_t>(i)]);
        after.append(at < m_rows.size() ? createIndex(int(at), before[i].column(), kFileRow) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, VerticalSortHint);
}

void SearchResultsModel::published(const CatalogueBatch& batch) {
    if (batch.firstFill) {
        // The index starts over here, so the rows are searched for anew instead of followed.
        m_index.rebuild(m_source.catalogue());
        refill();
        return;
    }
    const IndexChange change = m_index.updateBots(batch.bots);
    follow(change);
    // A batch that brought only a new status repaints the live columns but sends no
    // resultsChanged.
    const bool moved = !change.added.empty() || !change.changed.empty() || !change.removed.empty();
    const bool copies = !change.copiesChanged.empty();
    if (batch.bots.empty())
        return;
    if (m_grouped)
        regroup();
    else
        announceLiveColumns();
    if (moved || copies)
        Q_EMIT resultsChanged();
}

void SearchResultsModel::botAboutToGo(const Bot& bot) {
    // The rows go while their entries still stand, since views read a row as it goes.
    for (std::size_t at = m_rows.size(); at-- > 0;) {
        // Walking from the back, a removal does not shift the rows still to be looked at.
        if (m_rows[at].entry->bot == &bot)
            removeRow(at);
    }
    // Only after the rows are gone; regroup() then asks the index for files and copies without
    // this bot.
    m_index.removeBot(bot);
    if (m_grouped)
        regroup();
    else
        announceLiveColumns();
    Q_EMIT resultsChanged();
}

void SearchResultsModel::aboutToClear() {
    // Rows and index empty within one reset, so no view reads a row whose entry is gone. The query
    // stays, and the next first fill searches with it.
    beginResetModel();
    m_rows.clear();
    m_groups.clear();
    m_index.clear();
    endResetModel();
    Q_EMIT resultsChanged();
}

void SearchResultsModel::follow(const IndexChange& change) {
    if (!m_query.isValid() || m_query.isEmpty())
        return;
    if (!change.removed.empty()) {
        // Removals come first: less() reads the entry of each row it compares, so a destroyed one
        // must be gone before rows are moved or inserted. Rows are recognised by their line, which
        // is compared as a pointer and not followed.
        const std::unordered_set<const Pack*> gone(change.removed.begin(), change.removed.end());
        for (std::size_t at = m_rows.size(); at-- > 0;) {
            if (gone.count(m_rows[at].line) != 0) {
                // Its entry is already destroyed: the row shows nothing while it goes.
                m_rows[at].entry = &kGone;
                // entryAt() returns null for kGone, so data() gives an empty value during the
                // removal signal.
                removeRow(at);
            }
        }
    }
    std::vector<const OfferEntry*> arriving;
    for (const OfferEntry* entry : change.changed) {
        // Found by the entry's address, which therefore has to stay the same across updateBots()
        // for a changed offer.
        const auto shown = std::find_if(m_rows.begin(), m_rows.end(),
                                        [entry](const Row& row) { return row.entry == entry; });
        const bool matches = m_query.matches(*entry);
        // An offer that matches only since its change is treated as an arrival; one that still
        // does not match needs nothing.
        if (shown == m_rows.end()) {
            if (matches)
                arriving.push_back(entry);
        } else if (!matches) {
            removeRow(static_cast<std::size_t>(shown - m_rows.begin()));
        } else {
            // A changed offer keeps its row, moved where its new values sort it, so that a
            // selection stays on it.
            moveToPlace(static_cast<std::size_t>(shown - m_rows.begin()));
        }
    }
    for (const OfferEntry* entry : change.added) {
        if (m_query.matches(*entry))
            arriving.push_back(entry);
    }
    insertSorted(std::move(arriving));
}

void SearchResultsModel::moveToPlace(std::size_t at) {
    const Row row = m_rows[at];
    const auto offset = [](std::size_t i) { return static_cast<std::ptrdiff_t>(i); };
    // Where it sorts among the other rows.
    m_rows.erase(m_rows.begin() + offset(at));
    const std::size_t place = placeOf(row.entry);
    // Put back for now: beginMoveRows() must be called while the rows stand as the views know
    // them.
    m_rows.insert(m_rows.begin() + offset(at), row);
    const bool flat = !m_grouped;
    // place counts the rows without the moved one. From 2 to 5 Qt is told 6, because the row
    // itself still stands before its goal; from 5 to 2 it is told 2. The insert after the erase
    // uses place as it is.
    if (place != at) {
        // Qt counts the destination among the rows before the move.
        if (flat)
            beginMoveRows({}, int(at), int(at), {}, int(place > at ? place + 1 : place));
        m_rows.erase(m_rows.begin() + offset(at));
        m_rows.insert(m_rows.begin() + offset(place), row);
        if (flat)
            endMoveRows();
    }
    // Sent even if the row stayed where it was, since its values changed either way.
    if (flat)
        Q_EMIT dataChanged(index(int(place), 0), index(int(place), ColumnCount - 1));
}

void SearchResultsModel::removeRow(std::size_t at) {
    // Grouped views have no row for an element of m_rows, so signals with these numbers would
    // mislead them.
    const bool flat = !m_grouped;
    if (flat)
        beginRemoveRows({}, int(at), int(at));
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(at));
    if (flat)
        endRemoveRows();
}

void SearchResultsModel::insertSorted(std::vector<const OfferEntry*> entries) {
    // New offers that sort between the same two rows go in as one run: a list that comes whole
    // is one insertion, not one per line.
    std::sort(entries.begin(), entries.end(),
              [this](const OfferEntry* a, const OfferEntry* b) { return less(a, b); });
    // With rows B F and arrivals C D G, placeOf(C) is 1 and both C and D sort before F, so they go
    // in as rows 1 to 2. placeOf(G) is then asked on B C D F and gives 4.
    const bool flat = !m_grouped;
    for (std::size_t first = 0; first < entries.size();) {
        const std::size_t at = placeOf(entries[first]);
        std::size_t end = first + 1;
        // Behind the last row nothing limits the run, so all remaining entries join it; the size
        // check also keeps m_rows[at] in range.
        while (end < entries.size() && (at == m_rows.size() || less(entries[end], m_rows[at].entry)))
            ++end;
        if (flat)
            beginInsertRows({}, int(at), int(at + end - first - 1));
        std::vector<Row> run;
        run.reserve(end - first);
        for (std::size_t i = first; i < end; ++i)
            run.push_back({entries[i], entries[i]->line});
        m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
        if (flat)
            endInsertRows();
        first = end;
    }
}

void SearchResultsModel::announceLiveColumns() {
    // A status line or a new copy elsewhere changes rows that did not move; the views repaint only
    // what they show.
    if (m_rows.empty())
        return;
    // For the flat form only, where index() counts m_rows. State and Copies go out as one range,
    // which covers just these two while they are neighbours.
    const int last = int(m_rows.size()) - 1;
    Q_EMIT dataChanged(index(0, GetsColumn), index(last, GetsColumn));
    Q_EMIT dataChanged(index(0, StateColumn), index(last, CopiesColumn));
}

void SearchResultsModel::regroup() {
    // The files stand in the order of their first copy among the sorted rows; below each, its
    // copies that match, best bot first.
    std::vector<Group> groups;
    // A file is known by the one entry that fileOf() returns for its copies. If rows 0 and 2 are
    // copies of one file and row 1 is another, two groups result, and row 2 is skipped as already
    // grouped.
    std::unordered_map<const OfferEntry*, std::size_t> fileAt;
    std::unordered_set<const OfferEntry*> shown;
    for (const Row& row : m_rows)
        shown.insert(row.entry);
    for (const Row& row : m_rows) {
        const OfferEntry* file = m_index.fileOf(*row.entry);
        if (fileAt.count(file) != 0)
            continue;
        fileAt.emplace(file, groups.size());
        Group group{file, {}};
        // copiesOf() sets the order; copies that have no row of their own under the query are left
        // out.
        for (const OfferEntry* copy : m_index.copiesOf(*row.entry)) {
            if (shown.count(copy) != 0)
                group.copies.push_back(copy);
        }
        groups.push_back(std::move(group));
    }

    Q_EMIT layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    // Remembers an index by its entries instead of its row. The pointers are compared but not
    // followed, since the entries may be gone after a removal.
    struct Held {
        const OfferEntry* file;
        const OfferEntry* copy;
        int column;
    };
    std::vector<Held> held;
    held.reserve(std::size_t(before.size()));
    for (const QModelIndex& index : before) {
        const bool isCopy = index.internalId() != kFileRow;
        // m_groups is still the old list that these indexes refer to. A copy below file row 3
        // carries id 4, so id - 1 leads back to its group.
        const Group& group = m_groups[isCopy ? index.internalId() - 1 : std::size_t(index.row())];
        held.push_back(
            {group.file, isCopy ? group.copies[std::size_t(index.row())] : nullptr, index.column()});
    }
    m_groups = std::move(groups);
    QModelIndexList after;
    after.reserve(before.size());
    for (const Held& h : held) {
        const auto file = fileAt.find(h.file);
        if (file == fileAt.end()) {
            after.append(QModelIndex());
            continue;
        }
        if (h.copy == nullptr) {
            after.append(createIndex(int(file->second), h.column, kFileRow));
            continue;
        }
        const auto& copies = m_groups[file->second].copies;
        const auto at = std::find(copies.begin(), copies.end(), h.copy);
        after.append(at == copies.end()
                         ? QModelIndex()
                         : createIndex(int(at - copies.begin()), h.column, quintptr(file->second + 1)));
    }
    // The two lists pair up by position, which is why a vanished row is appended as an invalid
    // index and not skipped.
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

const OfferEntry* SearchResultsModel::entryAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this)
        return nullptr;
    const auto row = std::size_t(index.row());
    if (!m_grouped)
        return row < m_rows.size() && m_rows[row].entry != &kGone ? m_rows[row].entry : nullptr;
    if (index.internalId() == kFileRow) {
        if (row >= m_groups.size())
            return nullptr;
        // A file's row stands for its first copy, so whoever acts on it gets the offer that
        // copiesOf() ranks best among those shown.
        const Group& group = m_groups[row];
        return group.copies.empty() ? nullptr : group.copies.front();
    }
    const std::size_t file = index.internalId() - 1;
    if (file >= m_groups.size() || row >= m_groups[file].copies.size())
        return nullptr;
    return m_groups[file].copies[row];
}

QModelIndex SearchResultsModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= ColumnCount)
        return {};
    if (!parent.isValid()) {
        const std::size_t rows = m_grouped ? m_groups.size() : m_rows.size();
        return std::size_t(row) < rows ? createIndex(row, column, kFileRow) : QModelIndex();
    }
    // Only a file's row has rows below it; a copy's row and the rows of the flat form have none.
    if (!m_grouped || parent.internalId() != kFileRow || std::size_t(parent.row()) >= m_groups.size())
        return {};
    const Group& group = m_groups[std::size_t(parent.row())];
    return std::size_t(row) < group.copies.size() ? createIndex(row, column, quintptr(parent.row()) + 1)
                                                  : QModelIndex();
}

QModelIndex SearchResultsModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || !m_grouped || child.internalId() == kFileRow)
        return {};
    return createIndex(int(child.internalId() - 1), 0, kFileRow);
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(m_grouped ? m_groups.size() : m_rows.size());
    if (!m_grouped || parent.column() != 0 || parent.internalId() != kFileRow ||
        std::size_t(parent.row()) >= m_groups.size())
        return 0;
    return int(m_groups[std::size_t(parent.row())].copies.size());
}

int SearchResultsModel::columnCount(const QModelIndex& /*parent*/) const {
    return ColumnCount;
}

QVariant SearchResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The names stand in the order of the column numbers, so a new column needs its name at the
    // matching place.
    static const char* const names[ColumnCount] = {"Bot", "#", "Gets", "Size", "Name", "Bot state", "Copies"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(names[section]) : QVariant();
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
    const OfferEntry* entry = entryAt(index);
    if (entry == nullptr)
        return {};
    // A file's row takes its values from its first copy. Columns that belong to a single bot's
    // offer stay empty here in every role, alignment included.
    const bool file = m_grouped && index.internalId() == kFileRow;
    if (file) {
        // A file's row names the file; who offers it is in the rows below.
        switch (index.column()) {
        case SizeColumn:
        case NameColumn:
        case CopiesColumn:
            return cell(*entry, index.column(), role);
        default:
            return {};
        }
    }
    return cell(*entry, index.column(), role);
}

QVariant SearchResultsModel::cell(const OfferEntry& entry, int column, int role) const {
    if (role == Qt::TextAlignmentRole) {
        switch (column) {
        case PackColumn:
        case GetsColumn:
        case SizeColumn:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    // The cell shows a rounded size, so the exact number goes into the tooltip.
    if (role == Qt::ToolTipRole && column == SizeColumn && entry.bytes)
        return QStringLiteral("%1 bytes").arg(QLocale().toString(qulonglong(*entry.bytes)));
    if (role != Qt::DisplayRole && role != SortRole)
        return {};
    // SortRole gives bare numbers, so that 9 comes before 10, while the shown text "#9" would sort
    // after "#10". A number the offer lacks gives an empty value in both roles.
    const bool sorting = role == SortRole;
    switch (column) {
    case BotColumn:
        return nickText(*entry.bot);
    case PackColumn:
        if (!entry.pack)
            return {};
        return sorting ? QVariant(qulonglong(*entry.pack)) : QVariant(QStringLiteral("#%1").arg(*entry.pack));
    case GetsColumn:
        if (!entry.gets)
            return {};
        return sorting ? QVariant(qulonglong(*entry.gets)) : QVariant(QString::number(*entry.gets));
    case SizeColumn:
        if (!entry.bytes)
            return {};
        return sorting ? QVariant(qulonglong(*entry.bytes)) : QVariant(sizeText(*entry.bytes));
    case NameColumn:
        return entry.name;
    case StateColumn:
        return botState(*entry.bot);
    case CopiesColumn: {
        const int bots = m_index.copyCount(entry);
        return sorting ? QVariant(bots) : QVariant(copiesText(bots));
    }
    default:
        return {};
    }
}

QString SearchResultsModel::botState(const Bot& bot) {
    const auto& status = bot.status();
    // A status with neither number says nothing about slots or queue, so the text falls back on
    // whether the bot has answered.
    if (!status || (!status->slots && !status->queue))
        return bot.hasAnswered() ? QStringLiteral("answered") : QStringLiteral("silent");
    // Either part may be missing: a queue of 3 without a total or slots gives "3 queued", and the
    // comma appears only between two parts.
    QStringList parts;
    // Short enough for its column: "1/2 slots free, 3/10 queued".
    if (status->slots)
        parts << (status->slotsTotal
                      ? QStringLiteral("%1/%2 slots free").arg(*status->slots).arg(*status->slotsTotal)
                      : QStringLiteral("%1 slots free").arg(*status->slots));
    if (status->queue)
        parts << (status->queueTotal
                      ? QStringLiteral("%1/%2 queued").arg(*status->queue).arg(*status->queueTotal)
                      : QStringLiteral("%1 queued").arg(*status->queue));
    return parts.join(QStringLiteral(", "));
}

} // namespace packhound
