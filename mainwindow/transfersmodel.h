#pragma once

#include "session/request.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <vector>

namespace packhound {

/// The requests as the transfers view shows them, one row each, oldest first. It keeps its own
/// copy of each request, told of every change, so that the view never reads the engine while it
/// is changing.
class TransfersModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { File, Bot, State, Position, Progress, Speed, TimeLeft, Why, ColumnCount };

    explicit TransfersModel(QObject* parent = nullptr);

    /// Shows these requests instead of those shown.
    void reset(const std::vector<Request>& requests);
    /// Shows a request made or changed.
    void update(const Request& request);
    /// The request of a row; null past the end.
    const Request* requestAt(int row) const;
    /// The row of a request; -1 when it is not shown.
    int rowOf(std::int64_t id) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /// What a row's column says, as the view shows it.
    static QString text(const Request& request, int column);

private:
    std::vector<Request> m_rows;
};

} // namespace packhound
