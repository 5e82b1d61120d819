/*
 * Shows a list of requests as a table and words each cell from the request's fields. The rows are
 * copies kept in ascending order of id, and both rowOf and the insertion in update find their
 * place by binary search on that order. Changes come in through reset, which replaces the whole
 * list, or update, which overwrites a known row or inserts a new one. Views and callers read the
 * copies back through data and requestAt.
 */
#include "mainwindow/transfersmodel.h"

#include <QLocale>

#include <algorithm>

namespace packhound {

namespace {

QString sizeText(std::uint64_t bytes) {
    // Units are steps of 1024 with one decimal, written the way of the user's locale: 1536 bytes
    // become "1.5 kB" in English.
    return QLocale().formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeTraditionalFormat);
}

QString utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

TransfersModel::TransfersModel(QObject* parent) : QAbstractTableModel(parent) {}

void TransfersModel::reset(const std::vector<Request>& requests) {
    beginResetModel();
    // The list must arrive sorted by id without duplicates, as it is not sorted here; otherwise
    // rowOf could miss a row and update would add it twice.
    m_rows = requests;
    endResetModel();
}

void TransfersModel::update(const Request& request) {
    const int row = rowOf(request.id);
    if (row >= 0) {
        m_rows[static_cast<std::size_t>(row)] = request;
        // The whole row is announced, since one change can touch state, position, progress and
        // reason together.
        Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
        return;
    }
    // Ids grow with age, so a new request almost always goes last.
    const auto at = std::upper_bound(m_rows.begin(), m_rows.end(), request.id,
                                     [](std::int64_t id, const Request& r) { return id < r.id; });
    const int insertAt = static_cast<int>(at - m_rows.begin());
    // Views must hear of the row before the vector changes. The row number was taken earlier
    // because the insertion invalidates the iterator.
    beginInsertRows(QModelIndex(), insertAt, insertAt);
    m_rows.insert(at, request);
    endInsertRows();
}

const Request* TransfersModel::requestAt(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return nullptr;
    // The pointer leads into the vector: an insertion or a reset can leave it dangling, so callers
    // should not keep it across one.
    return &m_rows[static_cast<std::size_t>(row)];
}

int TransfersModel::rowOf(std::int64_t id) const {
    const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), id,
                                     [](const Request& r, std::int64_t wanted) { return r.id < wanted; });
    // The search stops at the first id not below the wanted one, which may be another request's:
    // looking for 7 among 3, 5 and 9 stops at 9 and gives -1.
    return at != m_rows.end() && at->id == id ? static_cast<int>(at - m_rows.begin()) : -1;
}

int TransfersModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TransfersModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString TransfersModel::text(const Request& request, int column) {
    switch (column) {
    case File:
        // Without a name the pack number stands in, as in "#12".
        return request.name.empty() ? QStringLiteral("#%1").arg(request.pack) : utf8(request.name);
    case Bot:
        return QStringLiteral("%1 #%2")
            .arg(QString::fromLatin1(request.bot.data(), qsizetype(request.bot.size())))
            .arg(request.pack);
    case State:
        return QString::fromLatin1(requestStateName(request.state));
    case Position:
        // A position left over from an earlier state is not shown, and the check also guards the
        // dereference below.
        if (request.state != RequestState::Queued || !request.position)
            return {};
        return request.of ? QStringLiteral("%1 of %2").arg(*request.position).arg(*request.of)
                          : QString::number(*request.position);
    case Progress:
        // Without a total there is no percentage, and the division below must not be reached; the
        // cell shows the bytes received, or stays empty at zero.
        if (request.total == 0)
            return request.received == 0 ? QString() : sizeText(request.received);
        return QStringLiteral("%1 of %2 (%3%)")
            .arg(sizeText(request.received), sizeText(request.total))
            .arg(static_cast<int>(std::min<std::uint64_t>(request.received, request.total) * 100 /
                                  request.total));
    case Speed:
    case TimeLeft:
        // Known only from the client's reports of progress.
        return {};
    case Why:
        return utf8(request.reason);
    default:
        return {};
    }
}

QVariant TransfersModel::data(const QModelIndex& index, int role) const {
    const Request* request = index.isValid() ? requestAt(index.row()) : nullptr;
    if (request == nullptr)
        return {};
    if (role == Qt::DisplayRole)
        return text(*request, index.column());
    // The tip repeats the reason in full, for when the column is too narrow for it.
    if (role == Qt::ToolTipRole && index.column() == Why && !request->reason.empty())
        return utf8(request->reason);
    return {};
}

QVariant TransfersModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case File:
        return tr("File");
    case Bot:
        return tr("Bot");
    case State:
        return tr("State");
    case Position:
        return tr("Position");
    case Progress:
        return tr("Progress");
    case Speed:
        return tr("Speed");
    case TimeLeft:
        return tr("Time left");
    case Why:
        return tr("Why");
    default:
        return {};
    }
}

} // namespace packhound
