#pragma once

#include "catalogue/catalogueobserver.h"
#include "catalogue/cataloguewalk.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>

namespace packhound {

class Bot;
class Catalogue;
class Pack;

/// The catalogue as a tree of one column: a row per bot, below it a row per direct line, below a
/// line the notes that continue it. Texts are bytes of the ANSI code page and show as Latin-1; a
/// dimmed bot shows greyed, picture and text; a marked bot shows bold.
class CatalogueModel final : public QAbstractItemModel, private CatalogueObserver {
    Q_OBJECT
public:
    enum Role {
        /// The entry's picture as its index into the six (TreeImage).
        ImageRole = Qt::UserRole + 1,
        DimmedRole,
        MarkedRole,
    };

    /// Observes the catalogue from now until the model's end.
    explicit CatalogueModel(Catalogue& catalogue, QObject* parent = nullptr);
    ~CatalogueModel() override;
    CatalogueModel(const CatalogueModel&) = delete;
    CatalogueModel& operator=(const CatalogueModel&) = delete;

    /// The pictures behind the image indexes; entries keep their indexes and show the new pictures.
    void setImages(const QList<QIcon>& images);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    QModelIndex indexOf(const Bot& bot) const;
    QModelIndex indexOf(const Pack& line) const;
    QModelIndex indexOf(CatalogueEntry entry) const;
    CatalogueEntry entryAt(const QModelIndex& index) const;
    /// The bot of a bot's row; null for any other.
    Bot* botAt(const QModelIndex& index) const;
    /// The line of a line's row; null for any other.
    Pack* packAt(const QModelIndex& index) const;

    Catalogue& catalogue() const { return m_catalogue; }

Q_SIGNALS:
    /// The program opened or closed a bot's list; a view should follow.
    void expansionRequested(const QModelIndex& bot, bool expanded);

private:
    void botAboutToBeAdded(int row) override;
    void botAdded(const Bot& bot) override;
    void botAboutToBeRemoved(const Bot& bot) override;
    void botRemoved() override;
    void aboutToClear() override;
    void cleared() override;
    void lineAboutToBeAdded(const Bot& bot, const Pack* continued, int row) override;
    void lineAdded(const Pack& line) override;
    void lineChanged(const Pack& line) override;
    void botChanged(const Bot& bot) override;
    void linesAboutToBeSorted(const Bot& bot) override;
    void linesSorted(const Bot& bot) override;
    void botsAboutToBeSorted() override;
    void botsSorted() override;
    void expansionSet(const Bot& bot, bool expanded) override;
    void bulkStarted() override;
    void bulkEnded() override;

    /// Moves the persistent indexes of entries that changed rows to their new rows.
    void followMovedRows();
    QVariant picture(const QModelIndex& index) const;

    Catalogue& m_catalogue;
    QList<QIcon> m_images;
    QList<QIcon> m_dimmedImages;
    /// Set while a bulk change runs: the model then tells its views of one reset at the end.
    bool m_resetting = false;
};

} // namespace packhound
