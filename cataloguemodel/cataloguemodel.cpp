/*
 * Turns the catalogue's callbacks into Qt row signals by way of a mirror of the rows the views
 * know. The observer marks what changed in m_pending and arms the timer; publishNow() takes the
 * marks out and works through them in a fixed order: bots, the lines of touched bots, changed
 * looks and texts, then expansions. Rows and their order come from the mirror maps, texts and
 * states from the live records. A record must therefore leave both the mirror and m_pending before
 * it is destroyed, which removeBot() and clearAll() do without waiting for the timer.
 */
#include "cataloguemodel/cataloguemodel.h"

#include "catalogue/catalogue.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

namespace packhound {

namespace {

// An index carries its record: a bot's address, or a line's with the lowest bit set (both are
// aligned, so that bit is free).
constexpr quintptr kLineTag = 1;

quintptr idOf(const Bot* bot) {
    return reinterpret_cast<quintptr>(bot);
}
quintptr idOf(const Pack* line) {
    return reinterpret_cast<quintptr>(line) | kLineTag;
}
// An invalid index has id 0 and passes for a bot's row, so callers check validity before they use
// the record.
bool isLine(const QModelIndex& index) {
    return (index.internalId() & kLineTag) != 0;
}
// Only for an index that isLine() denies: a tagged id would give an address one byte off.
Bot* botOf(const QModelIndex& index) {
    return reinterpret_cast<Bot*>(index.internalId());
}
Pack* lineOf(const QModelIndex& index) {
    return reinterpret_cast<Pack*>(index.internalId() & ~kLineTag);
}

QString fromAnsi(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Hears the catalogue for the model, whose own signals of the same names are for its views.
class CatalogueModel::Observer final : public CatalogueObserver {
public:
    explicit Observer(CatalogueModel& model) : m_model(model) {}

    void botAdded(const Bot& bot) override {
        m_model.m_pending.botsChanged = true;
        m_model.touch(bot);
    }
    void botAboutToBeRemoved(const Bot& bot) override { m_model.removeBot(bot); }
    void aboutToClear() override { m_model.clearAll(); }
    void lineAdded(const Pack& line) override {
        // A continuation is not among the bot's direct lines, so publishLines() cannot find it by
        // comparing those; it goes by this set.
        if (line.continues != nullptr)
            m_model.m_pending.continued.insert(line.continues);
        m_model.touch(line.owner);
    }
    void lineChanged(const Pack& line) override {
        m_model.m_pending.changedLines.insert(&line);
        m_model.touch(line.owner);
    }
    void botChanged(const Bot& bot) override {
        m_model.m_pending.lookChanged.insert(&bot);
        m_model.touch(bot);
    }
    void statusChanged(const Bot& bot) override { m_model.touch(bot); }
    void linesSorted(const Bot& bot) override {
        m_model.m_pending.sorted.insert(&bot);
        m_model.touch(bot);
    }
    void botsSorted() override {
        m_model.m_pending.botsChanged = true;
        m_model.m_pending.botsSorted = true;
        m_model.changed();
    }
    void expansionSet(const Bot& bot, bool expanded) override { m_model.requestExpansion(bot, expanded); }
    void bulkStarted() override {
        // Changes keep collecting while m_inBulk stops changed() from arming the timer; one
        // already running would publish halfway.
        m_model.m_inBulk = true;
        m_model.m_timer.stop();
    }
    void bulkEnded() override {
        // Lowered first, or changes that views cause during this publication would not arm the
        // timer and would stay waiting.
        m_model.m_inBulk = false;
        m_model.publishNow();
    }

private:
    CatalogueModel& m_model;
};

CatalogueModel::CatalogueModel(Catalogue& catalogue, QObject* parent)
    : QAbstractItemModel(parent), m_catalogue(catalogue), m_observer(std::make_unique<Observer>(*this)) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CatalogueModel::publishNow);
    // What the catalogue holds already is the first publication's.
    if (!m_catalogue.shown().empty()) {
        // These bots came before the observer, so the mark is set by hand; with no earlier
        // publication the timer gets a delay of 0.
        m_pending.botsChanged = true;
        changed();
    }
    m_catalogue.setObserver(m_observer.get());
}

CatalogueModel::~CatalogueModel() {
    if (m_catalogue.observer() == m_observer.get())
        m_catalogue.setObserver(nullptr);
}

void CatalogueModel::setImages(const QList<QIcon>& images) {
    m_images = images;
    // Both lists keep the same length and order: picture() checks an index against m_images alone
    // and uses it in either.
    m_dimmedImages.clear();
    // The greyed look ghosts the picture as well as the text.
    for (const QIcon& icon : images)
        m_dimmedImages.append(QIcon(icon.pixmap(16, QIcon::Disabled)));
    const QList<int> roles{Qt::DecorationRole};
    const int bots = rowCount();
    if (bots == 0)
        return;
    Q_EMIT dataChanged(index(0, 0), index(bots - 1, 0), roles);
    // dataChanged covers rows of one parent, so the lines need a signal per bot.
    for (const Bot* bot : m_bots) {
        const int lines = static_cast<int>(m_botRows.at(bot).children.size());
        if (lines > 0) {
            const QModelIndex owner = indexOf(*bot);
            Q_EMIT dataChanged(index(0, 0, owner), index(lines - 1, 0, owner), roles);
        }
    }
}

// Expects a valid parent: an invalid one reads as a null bot, which would match the cache once a
// removal has emptied it.
const CatalogueModel::Rows* CatalogueModel::rowsOf(const QModelIndex& parent) const {
    // A view lays out every open row at each publication, asking for each line's children and
    // for each row's bot: most lines have none, and the rows of one bot come together.
    if (isLine(parent)) {
        const Pack* line = lineOf(parent);
        if (line->continuations.empty())
            return nullptr;
        const auto it = m_lineRows.find(line);
        return it != m_lineRows.end() ? &it->second : nullptr;
    }
    const Bot* bot = botOf(parent);
    if (bot != m_lastBot) {
        const auto it = m_botRows.find(bot);
        if (it == m_botRows.end())
            return nullptr;
        // Keeping the pointer works because elements of an unordered_map stay put while others are
        // added; removeBot() and clearAll() reset m_lastBot before they erase.
        m_lastBot = bot;
        m_lastBotRows = &it->second;
    }
    return m_lastBotRows;
}

QModelIndex CatalogueModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column != 0)
        return {};
    const auto at = static_cast<std::size_t>(row);
    if (!parent.isValid())
        return at < m_bots.size() ? createIndex(row, 0, idOf(m_bots[at])) : QModelIndex();
    const Rows* rows = rowsOf(parent);
    if (rows == nullptr || at >= rows->children.size())
        return {};
    return createIndex(row, 0, idOf(rows->children[at]));
}

QModelIndex CatalogueModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || !isLine(child))
        return {};
    const Pack* line = lineOf(child);
    return line->continues != nullptr ? indexOf(*line->continues) : indexOf(line->owner);
}

int CatalogueModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return static_cast<int>(m_bots.size());
    if (parent.column() != 0)
        return 0;
    const Rows* rows = rowsOf(parent);
    return rows != nullptr ? static_cast<int>(rows->children.size()) : 0;
}

int CatalogueModel::columnCount(const QModelIndex& /*parent*/) const {
    return 1;
}

QVariant CatalogueModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const Bot* bot = isLine(index) ? nullptr : botOf(index);
    switch (role) {
    case Qt::DisplayRole:
        // A nick is decoded as Latin-1, a line's shownText() as UTF-8.
        if (bot != nullptr)
            return fromAnsi(bot->nick);
        return QString::fromUtf8(lineOf(index)->shownText());
    case Qt::DecorationRole:
        return picture(index);
    case Qt::ForegroundRole:
        if (bot != nullptr && bot->dimmed())
            return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    case Qt::FontRole:
        if (bot != nullptr && bot->isMarked()) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case ImageRole:
        return bot != nullptr ? bot->image() : lineOf(index)->image();
    case DimmedRole:
        return bot != nullptr && bot->dimmed();
    case MarkedRole:
        return bot != nullptr && bot->isMarked();
    default:
        return {};
    }
}

QVariant CatalogueModel::picture(const QModelIndex& index) const {
    const int image = data(index, ImageRole).toInt();
    if (image < 0 || image >= m_images.size())
        return {};
    return data(index, DimmedRole).toBool() ? m_dimmedImages[image] : m_images[image];
}

// Looks in the mirror: a record not published yet gives an invalid index, which is how
// publishNow() passes over it.
QModelIndex CatalogueModel::indexOf(const Bot& bot) const {
    const auto it = m_botRows.find(&bot);
    return it != m_botRows.end() ? createIndex(it->second.row, 0, idOf(&bot)) : QModelIndex();
}

QModelIndex CatalogueModel::indexOf(const Pack& line) const {
    const auto it = m_lineRows.find(&line);
    return it != m_lineRows.end() ? createIndex(it->second.row, 0, idOf(&line)) : QModelIndex();
}

QModelIndex CatalogueModel::indexOf(CatalogueEntry entry) const {
    // A line's entry names its bot too, so the line must be asked for first.
    if (entry.pack != nullptr)
        return indexOf(*entry.pack);
    return entry.bot != nullptr ? indexOf(*entry.bot) : QModelIndex();
}

CatalogueEntry CatalogueModel::entryAt(const QModelIndex& index) const {
    // The id of another model's index is no address of a record here, so it must not be cast.
    if (!index.isValid() || index.model() != this)
        return {};
    if (isLine(index)) {
        const Pack* line = lineOf(index);
        return {&line->owner, line};
    }
    return {botOf(index), nullptr};
}

Bot* CatalogueModel::botAt(const QModelIndex& index) const {
    return index.isValid() && index.model() == this && !isLine(index) ? botOf(index) : nullptr;
}

Pack* CatalogueModel::packAt(const QModelIndex& index) const {
    return index.isValid() && index.model() == this && isLine(index) ? lineOf(index) : nullptr;
}

bool CatalogueModel::hasPending() const {
    // The other marks need no look: they are set together with touch(), or in the case of
    // botsSorted together with botsChanged.
    return m_pending.botsChanged || !m_pending.touched.empty() || !m_pending.expansions.empty();
}

void CatalogueModel::changed() {
    // A running timer is left alone: the delay counts from the first change, so a steady flow
    // cannot put the publication off.
    if (m_inBulk || m_timer.isActive())
        return;
    // A frame after the last publication the views may take the next one on the next turn.
    const qint64 since = m_sincePublished.isValid() ? m_sincePublished.elapsed() : kFrameMs;
    // 5 ms after the last publication this waits 11 ms; 40 ms after it the difference of -24 is
    // raised to 0.
    m_timer.start(static_cast<int>(std::max<qint64>(0, kFrameMs - since)));
}

void CatalogueModel::touch(const Bot& bot) {
    m_pending.touched.insert(&bot);
    changed();
}

void CatalogueModel::requestExpansion(const Bot& bot, bool expanded) {
    // A bot whose rows the views already know opens now, as the program asked; any other opens
    // once its rows are published, or a view would open a row it has not got.
    if (m_pending.touched.count(&bot) == 0 && m_botRows.count(&bot) != 0) {
        Q_EMIT expansionRequested(indexOf(bot), expanded);
        return;
    }
    // The wanted state is not stored: a bot opened and closed again before the publication stands
    // here once, and publishNow() reads isExpanded() then.
    if (std::find(m_pending.expansions.begin(), m_pending.expansions.end(), &bot) ==
        m_pending.expansions.end())
        m_pending.expansions.push_back(&bot);
    changed();
}

void CatalogueModel::removeBot(const Bot& bot) {
    Q_EMIT botAboutToBeRemoved(bot);
    // Marks go even for a bot that has no row yet, or the next publication would hold pointers to
    // destroyed records.
    m_pending.touched.erase(&bot);
    m_pending.lookChanged.erase(&bot);
    std::erase(m_pending.expansions, &bot);
    m_pending.sorted.erase(&bot);
    for (const auto& line : bot.packs()) {
        m_pending.changedLines.erase(line.get());
        m_pending.continued.erase(line.get());
    }
    const auto it = m_botRows.find(&bot);
    if (it == m_botRows.end())
        return;
    const int row = it->second.row;
    beginRemoveRows({}, row, row);
    // Emptied after beginRemoveRows(), whose signal may make views ask for rows and fill the cache
    // again.
    m_lastBot = nullptr;
    for (const Pack* line : it->second.children)
        forgetLine(line);
    m_botRows.erase(it);
    m_bots.erase(m_bots.begin() + row);
    // With A B C D, removing row 1 moves C and D to rows 1 and 2.
    for (std::size_t i = static_cast<std::size_t>(row); i < m_bots.size(); ++i)
        m_botRows.at(m_bots[i]).row = static_cast<int>(i);
    endRemoveRows();
}

void CatalogueModel::forgetLine(const Pack* line) {
    const auto it = m_lineRows.find(line);
    if (it == m_lineRows.end())
        return;
    // The list walked here lives in the entry erased below, so the recursion comes first; erasing
    // other entries leaves the iterator valid.
    for (const Pack* continuation : it->second.children)
        forgetLine(continuation);
    m_lineRows.erase(it);
}

void CatalogueModel::clearAll() {
    Q_EMIT aboutToClear();
    m_pending = {};
    m_timer.stop();
    if (m_bots.empty())
        return;
    // Nothing is left to keep: a view forgets its rows in one step.
    beginResetModel();
    m_lastBot = nullptr;
    m_bots.clear();
    m_botRows.clear();
    m_lineRows.clear();
    endResetModel();
}

void CatalogueModel::publishNow() {
    m_timer.stop();
    if (!hasPending())
        return;
    // Taken before the views do their work, so their time counts toward the next frame.
    m_sincePublished.start();
    // Taken out first: what the views do on these signals may change the catalogue again, and
    // that is the next publication's.
    const Pending pending = std::exchange(m_pending, {});

    CatalogueBatch batch;
    // With no rows to compare against, fill() takes everything and the marks for bots and lines
    // are not used. If the catalogue shows nothing either, all marks are dropped and published()
    // is not sent.
    if (m_bots.empty()) {
        if (m_catalogue.shown().empty())
            return;
        fill();
        batch.firstFill = true;
        batch.bots.assign(m_bots.begin(), m_bots.end());
    } else {
        // Bots before lines: publishLines() needs their entries in m_botRows.
        if (pending.botsChanged)
            publishBots(pending.botsSorted);
        for (const Bot* bot : pending.touched) {
            // A touched bot without a row is left out, or the at() calls below would throw.
            if (m_botRows.count(bot) != 0)
                batch.bots.push_back(bot);
        }
        // The set has no order; the rows are final by now and give the batch its order.
        std::sort(batch.bots.begin(), batch.bots.end(),
                  [this](const Bot* a, const Bot* b) { return m_botRows.at(a).row < m_botRows.at(b).row; });
        for (const Bot* bot : batch.bots)
            publishLines(*bot, pending.sorted.count(bot) != 0, pending.continued);
        for (const Bot* bot : pending.lookChanged) {
            const QModelIndex row = indexOf(*bot);
            if (row.isValid())
                Q_EMIT dataChanged(row, row);
        }
        for (const Pack* line : pending.changedLines) {
            const QModelIndex row = indexOf(*line);
            if (row.isValid())
                Q_EMIT dataChanged(row, row, {Qt::DisplayRole});
        }
    }
    // As the bot is now: the program may have opened and closed it again meanwhile.
    for (const Bot* bot : pending.expansions) {
        const QModelIndex row = indexOf(*bot);
        if (row.isValid())
            Q_EMIT expansionRequested(row, bot->isExpanded());
    }
    Q_EMIT published(batch);
}

void CatalogueModel::fill() {
    beginResetModel();
    for (const Bot* bot : m_catalogue.shown()) {
        m_bots.push_back(bot);
        mirrorBot(*bot, static_cast<int>(m_bots.size()) - 1);
    }
    endResetModel();
}

void CatalogueModel::mirrorBot(const Bot& bot, int row) {
    Rows& rows = m_botRows[&bot];
    rows.row = row;
    rows.children.assign(bot.shown().begin(), bot.shown().end());
    for (std::size_t i = 0; i < rows.children.size(); ++i)
        mirrorLine(*rows.children[i], static_cast<int>(i));
}

void CatalogueModel::mirrorLine(const Pack& line, int row) {
    // The reference survives the recursion, which adds to the same map: growth rehashes the
    // buckets but does not move the elements.
    Rows& rows = m_lineRows[&line];
    rows.row = row;
    rows.children.assign(line.continuations.begin(), line.continuations.end());
    for (std::size_t i = 0; i < rows.children.size(); ++i)
        mirrorLine(*rows.children[i], static_cast<int>(i));
}

namespace {

// Inserts into `mirror`, which holds entries of `shown` in their order there, the runs of `shown`
// it lacks: `insert(begin, end)` puts shown[begin, end) at begin. Entries are compared where
// they stand, with no lookup: after each run the two agree up to its end.
template <class Entry, class Insert>
void insertRuns(const std::vector<Entry*>& shown, const std::vector<const Entry*>& mirror,
                const Insert& insert) {
    // With shown A X Y B Z and mirror A B: A matches; at 1 the run grows over X and Y until it
    // meets B, and insert(1, 3) makes the mirror A X Y B; B matches at 3, and Z goes in with
    // insert(4, 5). So insert has to change the mirror itself, and the mirror's entries must all
    // stand in shown in the same order, or a run would swallow the rest.
    std::size_t i = 0;
    while (i < shown.size()) {
        if (i < mirror.size() && mirror[i] == shown[i]) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < shown.size() && (i >= mirror.size() || shown[end] != mirror[i]))
            ++end;
        insert(i, end);
        i = end;
    }
}

// The entries of `shown` that `known` knows, in their order there.
template <class Entry, class Known>
std::vector<const Entry*> knownInOrder(const std::vector<Entry*>& shown, const Known& known) {
    std::vector<const Entry*> kept;
    for (Entry* entry : shown) {
        if (known(entry))
            kept.push_back(entry);
    }
    return kept;
}

} // namespace

template <class Entry, class Mirror>
void CatalogueModel::insertRows(const QModelIndex& parent, const std::vector<Entry*>& shown,
                                std::vector<const Entry*>& mirror, const Mirror& mirrorEntry) {
    insertRuns(shown, mirror, [&](std::size_t begin, std::size_t end) {
        // Qt counts the last row in: the run [1, 3) is announced as rows 1 to 2.
        beginInsertRows(parent, static_cast<int>(begin), static_cast<int>(end) - 1);
        mirror.insert(mirror.begin() + static_cast<std::ptrdiff_t>(begin),
                      shown.begin() + static_cast<std::ptrdiff_t>(begin),
                      shown.begin() + static_cast<std::ptrdiff_t>(end));
        // Entries before end are new; those behind it moved down by end - begin and need their new
        // row.
        for (std::size_t i = begin; i < mirror.size(); ++i)
            mirrorEntry(*mirror[i], static_cast<int>(i), i < end);
        endInsertRows();
    });
}

void CatalogueModel::publishBots(bool sorted) {
    const auto& shown = m_catalogue.shown();
    if (sorted) {
        // If the views know A B C and the catalogue now shows C N A B, kept is C A B and goes out
        // as a layout change; insertRows() then adds N at row 1. A layout change may only move
        // rows, not add them.
        std::vector<const Bot*> kept =
            knownInOrder(shown, [this](const Bot* bot) { return m_botRows.count(bot) != 0; });
        if (kept != m_bots) {
            Q_EMIT layoutAboutToBeChanged({}, VerticalSortHint);
            m_bots = std::move(kept);
            for (std::size_t i = 0; i < m_bots.size(); ++i)
                m_botRows.at(m_bots[i]).row = static_cast<int>(i);
            // Reads the rows just renumbered, and must finish before layoutChanged lets views use
            // their persistent indexes again.
            followMovedRows();
            Q_EMIT layoutChanged({}, VerticalSortHint);
        }
    }
    insertRows(QModelIndex(), shown, m_bots, [this](const Bot& bot, int row, bool added) {
        if (added)
            mirrorBot(bot, row);
        else
            m_botRows.at(&bot).row = row;
    });
}

void CatalogueModel::publishLines(const Bot& bot, bool sorted,
                                  const std::unordered_set<const Pack*>& continued) {
    const QModelIndex botRow = indexOf(bot);
    std::vector<const Pack*>& lines = m_botRows.at(&bot).children;
    if (sorted) {
        std::vector<const Pack*> kept =
            knownInOrder(bot.shown(), [this](const Pack* line) { return m_lineRows.count(line) != 0; });
        if (kept != lines) {
            // Named as the only parent, so views know that other bots' lines stand as before.
            const QList<QPersistentModelIndex> parents{QPersistentModelIndex(botRow)};
            Q_EMIT layoutAboutToBeChanged(parents, VerticalSortHint);
            lines = std::move(kept);
            for (std::size_t i = 0; i < lines.size(); ++i)
                m_lineRows.at(lines[i]).row = static_cast<int>(i);
            followMovedRows();
            Q_EMIT layoutChanged(parents, VerticalSortHint);
        }
    }
    // The mirror's vectors stay where they are while rows go in: only entries below them are
    // added to the maps, whose elements never move.
    const auto mirrorLineRow = [this](const Pack& line, int row, bool added) {
        if (added)
            mirrorLine(line, row);
        else
            m_lineRows.at(&line).row = row;
    };
    insertRows(botRow, bot.shown(), lines, mirrorLineRow);
    // Continuations only come at the end of their pack's; a pack mirrored just now brought its own.
    for (const Pack* line : continued) {
        // The set spans the whole publication; another bot's lines are taken at that bot's own
        // turn.
        if (&line->owner != &bot)
            continue;
        Rows& rows = m_lineRows.at(line);
        if (rows.children.size() != line->continuations.size())
            insertRows(indexOf(*line), line->continuations, rows.children, mirrorLineRow);
    }
}

void CatalogueModel::followMovedRows() {
    // Each index names its record, whose mirrored row is now its own; only the row needs mending.
    const QModelIndexList kept = persistentIndexList();
    for (const QModelIndex& old : kept) {
        const QModelIndex now = isLine(old) ? indexOf(*lineOf(old)) : indexOf(*botOf(old));
        if (now.row() != old.row())
            changePersistentIndex(old, now);
    }
}

} // namespace packhound
