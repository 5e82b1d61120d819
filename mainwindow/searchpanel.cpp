/*
 * Runs the search: the query text goes to a results model, which the view shows and whose
 * resultsChanged signal refreshes the error line and the counts. Actions on a result start from
 * the view's current row, looked up through chosen() at the moment they run, and end in Asking,
 * the clipboard or the showInTree signal. Key presses of the query box and the view pass through
 * eventFilter first. While rows change, m_top holds the row to be put back at the top of the view.
 */
#include "mainwindow/searchpanel.h"

#include "catalogue/bot.h"
#include "catalogue/catalogue.h"
#include "cataloguemodel/cataloguemodel.h"
#include "cataloguemodel/searchresultsmodel.h"
#include "session/asking.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

namespace packhound {

SearchPanel::SearchPanel(CatalogueModel& model, Asking& asking, QWidget* parent)
    : QWidget(parent), m_model(model), m_asking(asking),
      m_results(std::make_unique<SearchResultsModel>(model)) {
    setObjectName(QStringLiteral("search"));
    m_query = new QLineEdit(this);
    m_query->setObjectName(QStringLiteral("searchQuery"));
    m_query->setPlaceholderText(SearchQuery::placeholderText());
    m_query->setToolTip(SearchQuery::syntaxHelp());
    m_query->setClearButtonEnabled(true);
    m_query->installEventFilter(this);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("searchError"));
    m_error->setWordWrap(true);
    // Plain text keeps Qt from reading markup into a message that may repeat what the user typed.
    m_error->setTextFormat(Qt::PlainText);
    m_error->hide();

    m_view = new QTreeView(this);
    m_view->setObjectName(QStringLiteral("searchResults"));
    m_view->setModel(m_results.get());
    m_view->setRootIsDecorated(false);
    m_view->setUniformRowHeights(true);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setSortingEnabled(true);
    // The default order, by name and then size, without a second sort of what came sorted.
    m_view->header()->setSortIndicator(SearchResultsModel::NameColumn, Qt::AscendingOrder);
    // The name column takes the width the others leave, so the last section must not stretch as
    // well.
    m_view->header()->setStretchLastSection(false);
    m_view->header()->setSectionResizeMode(SearchResultsModel::NameColumn, QHeaderView::Stretch);
    m_view->header()->resizeSection(SearchResultsModel::BotColumn, 110);
    for (int column : {SearchResultsModel::PackColumn, SearchResultsModel::GetsColumn})
        m_view->header()->resizeSection(column, 48);
    m_view->header()->resizeSection(SearchResultsModel::SizeColumn, 72);
    m_view->header()->resizeSection(SearchResultsModel::StateColumn, 160);
    m_view->header()->resizeSection(SearchResultsModel::CopiesColumn, 60);
    m_view->installEventFilter(this);

    m_grouped = new QCheckBox(QStringLiteral("Group copies by f&ile"), this);
    m_grouped->setObjectName(QStringLiteral("searchGrouped"));
    m_grouped->setToolTip(
        QStringLiteral("Show each file once, with the bots that offer a copy below it, best bot first"));
    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("searchCounts"));

    auto* below = new QHBoxLayout;
    below->setContentsMargins(0, 0, 0, 0);
    below->addWidget(m_counts, 1);
    below->addWidget(m_grouped);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_query);
    layout->addWidget(m_error);
    layout->addWidget(m_view, 1);
    layout->addLayout(below);

    // Each edit of the text, clearing included, sets the query at once; there is no delay and no
    // search button.
    connect(m_query, &QLineEdit::textChanged, m_results.get(), &SearchResultsModel::setQuery);
    connect(m_grouped, &QCheckBox::toggled, this, [this](bool on) {
        // The rows must be grouped before expandAll, which opens only what the model holds at that
        // moment. The branch decoration is shown just for the grouped form, since the flat list
        // has nothing to open.
        m_results->setGrouped(on);
        m_view->setRootIsDecorated(on);
        if (on)
            m_view->expandAll();
    });
    connect(m_results.get(), &SearchResultsModel::resultsChanged, this, &SearchPanel::showCounts);
    connect(m_view, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        // A row with no offer behind it is left to the view's own double-click handling. For an
        // offer, the press has already made the row current, so getChosen finds the same one.
        if (m_results->entryAt(index) != nullptr)
            getChosen();
    });
    connect(m_view, &QWidget::customContextMenuRequested, this, &SearchPanel::showMenu);
    keepTopRow();
    showCounts();
}

// Connects a pair of steps around each kind of row change: remember before it, restore after it.
// The model moves a persistent index along with its row. If row 5 is at the top and two rows are
// inserted above it, the index reads 7 afterwards, and row 7 is scrolled to the top.
void SearchPanel::keepTopRow() {
    // Rows that come or go above what the user looks at would shift it; the row at the top stays
    // at the top instead.
    const auto remember = [this] {
        // When changes overlap, the first one's row is kept; a later look could already see a
        // shifted view. An empty view gives an invalid index, and restore then does nothing.
        if (!m_top.isValid())
            m_top = m_view->indexAt(QPoint(0, 0));
    };
    const auto restore = [this] {
        // Cleared before scrolling, so that the next change remembers afresh. If the remembered
        // row was itself removed, its index is invalid and the view stays where it is.
        const QPersistentModelIndex top = std::exchange(m_top, QPersistentModelIndex());
        if (top.isValid() && m_view->indexAt(QPoint(0, 0)) != top)
            m_view->scrollTo(top, QAbstractItemView::PositionAtTop);
    };
    connect(m_results.get(), &QAbstractItemModel::rowsAboutToBeInserted, this, remember);
    connect(m_results.get(), &QAbstractItemModel::rowsAboutToBeRemoved, this, remember);
    connect(m_results.get(), &QAbstractItemModel::rowsAboutToBeMoved, this, remember);
    connect(m_results.get(), &QAbstractItemModel::layoutAboutToBeChanged, this, remember);
    connect(m_results.get(), &QAbstractItemModel::rowsInserted, this, restore);
    connect(m_results.get(), &QAbstractItemModel::rowsRemoved, this, restore);
    connect(m_results.get(), &QAbstractItemModel::rowsMoved, this, restore);
    connect(m_results.get(), &QAbstractItemModel::layoutChanged, this, restore);
    // A reset leaves no row to return to.
    connect(m_results.get(), &QAbstractItemModel::modelReset, this,
            [this] { m_top = QPersistentModelIndex(); });
}

SearchPanel::~SearchPanel() {
    // The view goes with its parent after the model would; it must not outlive what it shows.
    m_view->setModel(nullptr);
}

void SearchPanel::focusQuery() {
    m_query->setFocus(Qt::ShortcutFocusReason);
    m_query->selectAll();
}

// Null when there is no current row or when the model has no offer for it; the callers check for
// that.
const OfferEntry* SearchPanel::chosen() const {
    return m_results->entryAt(m_view->currentIndex());
}

void SearchPanel::getChosen() {
    if (const OfferEntry* entry = chosen())
        m_asking.get(*entry->line);
}

void SearchPanel::askChosenBot() {
    const OfferEntry* entry = chosen();
    if (entry == nullptr)
        return;
    // The bot is looked up by nick in the catalogue instead of being taken from the offer; if the
    // catalogue has none by that nick, nothing is asked.
    if (Bot* bot = m_model.catalogue().find(entry->bot->nick))
        m_asking.ask(*bot);
}

void SearchPanel::copyChosenLine() {
    if (const OfferEntry* entry = chosen())
        QGuiApplication::clipboard()->setText(QString::fromUtf8(entry->line->shownText()));
}

void SearchPanel::showMenu(const QPoint& at) {
    // The menu is for the current row; the position only says where to open it.
    if (chosen() == nullptr)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("searchMenu"));
    menu.addAction(QStringLiteral("&Get"), this, &SearchPanel::getChosen);
    menu.addAction(QStringLiteral("&Ask the bot for its list"), this, &SearchPanel::askChosenBot);
    menu.addAction(QStringLiteral("&Show in the tree"), this, [this] {
        // The menu runs its own event loop, in which the results can change, so the offer is
        // looked up when the action runs and not when the menu is built.
        if (const OfferEntry* entry = chosen())
            Q_EMIT showInTree(*entry->line);
    });
    menu.addAction(QStringLiteral("&Copy the line"), this, &SearchPanel::copyChosenLine);
    // A scroll area reports the position in its viewport's coordinates, not in those of the whole
    // view with its header.
    menu.exec(m_view->viewport()->mapToGlobal(at));
}

void SearchPanel::showCounts() {
    const QString error = m_results->error();
    m_error->setText(error);
    // Hidden when there is no error, so the layout gives its space to the results.
    m_error->setVisible(!error.isEmpty());
    const int results = m_results->resultCount();
    const int bots = m_results->botCount();
    // Each noun follows its own number: "1 result from 1 bot", "3 results from 2 bots", "0 results
    // from 0 bots".
    m_counts->setText(QStringLiteral("%1 %2 from %3 %4")
                          .arg(results)
                          .arg(results == 1 ? QStringLiteral("result") : QStringLiteral("results"))
                          .arg(bots)
                          .arg(bots == 1 ? QStringLiteral("bot") : QStringLiteral("bots")));
}

bool SearchPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_query && key->key() == Qt::Key_Escape) {
        // Clearing emits textChanged, so the results follow without a further call. The key is
        // consumed and does not reach the panel's parents.
        m_query->clear();
        return true;
    }
    // With no results the key stays with the query box, so the focus never moves to an empty list.
    if (watched == m_query && key->key() == Qt::Key_Down && m_results->rowCount() > 0) {
        m_view->setFocus(Qt::TabFocusReason);
        // A row chosen earlier stays chosen; only without one does the first row become current.
        if (!m_view->currentIndex().isValid())
            m_view->setCurrentIndex(m_results->index(0, 0));
        return true;
    }
    // Consumed even when the current row is no offer, so the view does not also act on the key.
    // Modifiers are not looked at: Ctrl+Enter works as Enter does.
    if (watched == m_view && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        getChosen();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace packhound
