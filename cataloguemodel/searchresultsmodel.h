#pragma once

#include "query/offerindex.h"
#include "query/searchquery.h"

#include <QAbstractItemModel>
#include <QString>

#include <vector>

namespace packhound {

class Bot;
class CatalogueModel;
class Pack;
struct CatalogueBatch;

/// The offers that match a query, as a table: one row per offer line, or, grouped by file, one row
/// per file with its copies below, best bot first. It follows the catalogue through the tree
/// model's publications, so it changes when the tree does and never holds a line the tree lost.
class SearchResultsModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column {
        BotColumn,
        PackColumn,
        GetsColumn,
        SizeColumn,
        NameColumn,
        StateColumn,
        CopiesColumn,
        ColumnCount
    };
    /// The number a column sorts by, for Qt's views and tests alike.
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit SearchResultsModel(CatalogueModel& source, QObject* parent = nullptr);
    ~SearchResultsModel() override;
    SearchResultsModel(const SearchResultsModel&) = delete;
    SearchResultsModel& operator=(const SearchResultsModel&) = delete;

    /// Shows the offers that match; a query that cannot be read shows nothing and says why (error()).
    void setQuery(const QString& text);
    const SearchQuery& query() const { return m_query; }
    QString error() const { return m_query.error(); }

    void setGrouped(bool on);
    bool isGrouped() const { return m_grouped; }

    /// How many offers match, and at how many bots.
    int resultCount() const { return static_cast<int>(m_rows.size()); }
    int botCount() const;

    /// The offer of a row; for a file's row in the grouped view, its best copy.
    const OfferEntry* entryAt(const QModelIndex& index) const;
    /// Every offer the tree has published, as the results read them whatever the query, for
    /// searches beside this model's own.
    const OfferIndex& offerIndex() const { return m_index; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    /// A bot's free slots and queue from its last status line, or whether it ever answered.
    static QString botState(const Bot& bot);

Q_SIGNALS:
    /// The results, their count or the query's error changed.
    void resultsChanged();

private:
    // An offer shown, with its line apart: the index may have let the entry go when the line stops
    // being an offer, and the row must still be found then.
    struct Row {
        const OfferEntry* entry;
        const Pack* line;
    };
    struct Group {
        const OfferEntry* file;
        std::vector<const OfferEntry*> copies;
    };

    void published(const CatalogueBatch& batch);
    void botAboutToGo(const Bot& bot);
    void aboutToClear();
    /// Takes what the index says moved into the rows, row by row, as the views need it.
    void follow(const IndexChange& change);
    void removeRow(std::size_t at);
    /// Moves a row whose offer changed to where it now sorts.
    void moveToPlace(std::size_t at);
    /// Puts the offers where the order wants them.
    void insertSorted(std::vector<const OfferEntry*> entries);
    /// Fills the rows afresh from the index; one reset, as for a new query.
    void refill();
    /// Builds the files of the grouped view from the rows, keeping the views' places.
    void regroup();
    bool less(const OfferEntry* a, const OfferEntry* b) const;
    std::size_t placeOf(const OfferEntry* entry) const;
    QVariant cell(const OfferEntry& entry, int column, int role) const;
    void announceLiveColumns();

    CatalogueModel& m_source;
    OfferIndex m_index;
    SearchQuery m_query;
    std::vector<Row> m_rows;
    std::vector<Group> m_groups;
    bool m_grouped = false;
    int m_sortColumn = NameColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace packhound
