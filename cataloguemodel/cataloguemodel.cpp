#include "cataloguemodel/cataloguemodel.h"

#include "catalogue/catalogue.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>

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
bool isLine(const QModelIndex& index) {
    return (index.internalId() & kLineTag) != 0;
}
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

CatalogueModel::CatalogueModel(Catalogue& catalogue, QObject* parent)
    : QAbstractItemModel(parent), m_catalogue(catalogue) {
    m_catalogue.setObserver(this);
}

CatalogueModel::~CatalogueModel() {
    if (m_catalogue.observer() == this)
        m_catalogue.setObserver(nullptr);
}

void CatalogueModel::setImages(const QList<QIcon>& images) {
    m_images = images;
    m_dimmedImages.clear();
    // The greyed look ghosts the picture as well as the text.
    for (const QIcon& icon : images)
        m_dimmedImages.append(QIcon(icon.pixmap(16, QIcon::Disabled)));
    const QList<int> roles{Qt::DecorationRole};
    const int bots = rowCount();
    if (bots == 0)
        return;
    Q_EMIT dataChanged(index(0, 0), index(bots - 1, 0), roles);
    for (const Bot* bot : m_catalogue.shown()) {
        if (!bot->shown().empty()) {
            const QModelIndex owner = indexOf(*bot);
            Q_EMIT dataChanged(index(0, 0, owner), index(static_cast<int>(bot->shown().size()) - 1, 0, owner),
                               roles);
        }
    }
}

QModelIndex CatalogueModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column != 0)
        return {};
    const auto at = static_cast<std::size_t>(row);
    if (!parent.isValid()) {
        const auto& bots = m_catalogue.shown();
        return at < bots.size() ? createIndex(row, 0, idOf(bots[at])) : QModelIndex();
    }
    const auto& children = isLine(parent) ? lineOf(parent)->continuations : botOf(parent)->shown();
    return at < children.size() ? createIndex(row, 0, idOf(children[at])) : QModelIndex();
}

QModelIndex CatalogueModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || !isLine(child))
        return {};
    const Pack* line = lineOf(child);
    return line->continues != nullptr ? indexOf(*line->continues) : indexOf(line->owner);
}

int CatalogueModel::rowCount(const QModelIndex& parent) const {
    if (m_resetting)
        return 0;
    if (!parent.isValid())
        return static_cast<int>(m_catalogue.shown().size());
    if (parent.column() != 0)
        return 0;
    return static_cast<int>(isLine(parent) ? lineOf(parent)->continuations.size()
                                           : botOf(parent)->shown().size());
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
        return fromAnsi(bot != nullptr ? bot->nick : lineOf(index)->text);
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

QModelIndex CatalogueModel::indexOf(const Bot& bot) const {
    return createIndex(bot.row(), 0, idOf(&bot));
}

QModelIndex CatalogueModel::indexOf(const Pack& line) const {
    return createIndex(line.row, 0, idOf(&line));
}

QModelIndex CatalogueModel::indexOf(CatalogueEntry entry) const {
    if (entry.pack != nullptr)
        return indexOf(*entry.pack);
    return entry.bot != nullptr ? indexOf(*entry.bot) : QModelIndex();
}

CatalogueEntry CatalogueModel::entryAt(const QModelIndex& index) const {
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

void CatalogueModel::botAboutToBeAdded(int row) {
    if (!m_resetting)
        beginInsertRows({}, row, row);
}

void CatalogueModel::botAdded(const Bot& /*bot*/) {
    if (!m_resetting)
        endInsertRows();
}

void CatalogueModel::botAboutToBeRemoved(const Bot& bot) {
    if (!m_resetting)
        beginRemoveRows({}, bot.row(), bot.row());
}

void CatalogueModel::botRemoved() {
    if (!m_resetting)
        endRemoveRows();
}

void CatalogueModel::aboutToClear() {
    if (!m_resetting)
        beginResetModel();
}

void CatalogueModel::cleared() {
    if (!m_resetting)
        endResetModel();
}

void CatalogueModel::lineAboutToBeAdded(const Bot& bot, const Pack* continued, int row) {
    if (!m_resetting)
        beginInsertRows(continued != nullptr ? indexOf(*continued) : indexOf(bot), row, row);
}

void CatalogueModel::lineAdded(const Pack& /*line*/) {
    if (!m_resetting)
        endInsertRows();
}

void CatalogueModel::lineChanged(const Pack& line) {
    if (m_resetting)
        return;
    const QModelIndex changed = indexOf(line);
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
}

void CatalogueModel::botChanged(const Bot& bot) {
    if (m_resetting)
        return;
    const QModelIndex changed = indexOf(bot);
    Q_EMIT dataChanged(changed, changed);
}

void CatalogueModel::linesAboutToBeSorted(const Bot& bot) {
    if (!m_resetting)
        Q_EMIT layoutAboutToBeChanged({QPersistentModelIndex(indexOf(bot))}, VerticalSortHint);
}

void CatalogueModel::linesSorted(const Bot& bot) {
    if (m_resetting)
        return;
    followMovedRows();
    Q_EMIT layoutChanged({QPersistentModelIndex(indexOf(bot))}, VerticalSortHint);
}

void CatalogueModel::botsAboutToBeSorted() {
    if (!m_resetting)
        Q_EMIT layoutAboutToBeChanged({}, VerticalSortHint);
}

void CatalogueModel::botsSorted() {
    if (m_resetting)
        return;
    followMovedRows();
    Q_EMIT layoutChanged({}, VerticalSortHint);
}

void CatalogueModel::followMovedRows() {
    // Each index names its record, which knows its new row; only the row needs mending.
    const QModelIndexList kept = persistentIndexList();
    for (const QModelIndex& old : kept) {
        const int row = isLine(old) ? lineOf(old)->row : botOf(old)->row();
        if (row != old.row())
            changePersistentIndex(old, createIndex(row, 0, old.internalId()));
    }
}

void CatalogueModel::expansionSet(const Bot& bot, bool expanded) {
    if (!m_resetting)
        Q_EMIT expansionRequested(indexOf(bot), expanded);
}

void CatalogueModel::bulkStarted() {
    beginResetModel();
    m_resetting = true;
}

void CatalogueModel::bulkEnded() {
    m_resetting = false;
    endResetModel();
}

} // namespace packhound
