#pragma once

#include "catalogue/catalogueobserver.h"
#include "catalogue/cataloguewalk.h"
#include "cataloguemodel/cataloguebatch.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QIcon>
#include <QList>
#include <QTimer>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace packhound {

class Bot;
class Catalogue;
class Pack;

/// The catalogue as a tree of one column: a row per bot, below it a row per direct line, below a
/// line the notes that continue it. Texts are bytes of the ANSI code page and show as Latin-1; a
/// dimmed bot shows greyed, picture and text; a marked bot shows bold.
///
/// The rows are the model's own mirror of what it has told its views, not the catalogue's: the
/// catalogue's changes collect and reach the views as one publication at most once a frame
/// (kFrameMs), as runs of inserted rows, changed rows and re-sorted lines. The first change after
/// a quiet frame publishes on the next turn of the event loop, so a lone line shows at once; under
/// a flood the views lay their rows out once a frame rather than once a line. Removals and
/// clearing reach the views at once, since their records are destroyed right after; a bulk change
/// publishes once at its end. Only filling an empty model, or clearing it, resets it.
class CatalogueModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    /// The shortest time between two publications.
    static constexpr int kFrameMs = 16;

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

    /// Publishes what changed since the last publication at once; nothing when nothing did.
    /// Whoever reads the rows to act on the catalogue as it is now (Find, tests) calls it first.
    void publishNow();
    /// Whether changes wait for their publication.
    bool hasPending() const;

Q_SIGNALS:
    /// The program opened or closed a bot's list; a view should follow. A bot not yet published
    /// is asked for after the publication that shows it.
    void expansionRequested(const QModelIndex& bot, bool expanded);
    /// After each publication, with what it touched.
    void published(const packhound::CatalogueBatch& batch);
    /// Before the bot's rows go and the bot is destroyed; it is still whole.
    void botAboutToBeRemoved(const packhound::Bot& bot);
    /// Before every row goes and every bot is destroyed.
    void aboutToClear();

private:
    class Observer;
    friend class Observer;

    /// The rows a view knows below a bot or a line.
    struct Rows {
        int row = 0;
        std::vector<const Pack*> children;
    };

    void changed();
    void touch(const Bot& bot);
    void removeBot(const Bot& bot);
    void clearAll();
    void requestExpansion(const Bot& bot, bool expanded);
    /// Takes the catalogue's bots and their lines into an empty mirror as one reset.
    void fill();
    /// Brings the mirror's bots to the catalogue's order when they were sorted, and inserts
    /// those it lacks.
    void publishBots(bool sorted);
    /// The same for one bot's lines, and the continuations of the lines in `continued`.
    void publishLines(const Bot& bot, bool sorted, const std::unordered_set<const Pack*>& continued);
    /// Inserts below `parent` the runs of `shown` that `mirror` lacks; `mirrorEntry(entry, row,
    /// added)` mirrors an added entry, or moves one that was there to its row.
    template <class Entry, class Mirror>
    void insertRows(const QModelIndex& parent, const std::vector<Entry*>& shown,
                    std::vector<const Entry*>& mirror, const Mirror& mirrorEntry);
    /// Mirrors a bot or a line, with every line below it, as the catalogue holds them now.
    void mirrorBot(const Bot& bot, int row);
    void mirrorLine(const Pack& line, int row);
    void forgetLine(const Pack* line);
    /// Moves the persistent indexes of entries that changed rows to their mirrored rows.
    void followMovedRows();
    const Rows* rowsOf(const QModelIndex& parent) const;
    QVariant picture(const QModelIndex& index) const;

    Catalogue& m_catalogue;
    std::unique_ptr<Observer> m_observer;
    QList<QIcon> m_images;
    QList<QIcon> m_dimmedImages;

    // The mirror: the bots in the order the views know, and the rows below each bot and line.
    std::vector<const Bot*> m_bots;
    std::unordered_map<const Bot*, Rows> m_botRows;
    std::unordered_map<const Pack*, Rows> m_lineRows;
    /// The bot whose rows were looked up last; no erasure from m_botRows may leave it behind.
    mutable const Bot* m_lastBot = nullptr;
    mutable const Rows* m_lastBotRows = nullptr;

    // What waits for the next publication.
    struct Pending {
        std::unordered_set<const Bot*> touched;
        std::unordered_set<const Bot*> lookChanged;
        std::unordered_set<const Pack*> changedLines;
        /// Bots opened or closed before their rows were published.
        std::vector<const Bot*> expansions;
        /// Bots whose lines took a new order.
        std::unordered_set<const Bot*> sorted;
        /// Lines that took a continuation.
        std::unordered_set<const Pack*> continued;
        /// Bots were added or sorted; botsSorted for sorted.
        bool botsChanged = false;
        bool botsSorted = false;
    };
    Pending m_pending;
    bool m_inBulk = false;
    QTimer m_timer;
    QElapsedTimer m_sincePublished;
};

} // namespace packhound
