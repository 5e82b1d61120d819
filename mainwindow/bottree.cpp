#include "mainwindow/bottree.h"

#include "catalogue/catalogue.h"
#include "cataloguemodel/cataloguemodel.h"
#include "resources/pictures.h"
#include "settings/settings.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>

namespace packhound {

BotTreePresenter::BotTreePresenter(QTreeView& view, CatalogueModel& model, Settings& settings,
                                   QPushButton& expandButton, QPushButton& collapseButton, QObject* parent)
    : QObject(parent), m_view(view), m_model(model), m_catalogue(model.catalogue()), m_settings(settings),
      m_expandButton(expandButton), m_collapseButton(collapseButton) {
    // A double-click marks a bot; it must not also open or close it.
    m_view.setExpandsOnDoubleClick(false);
    m_view.viewport()->installEventFilter(this);
    connect(&m_expandButton, &QPushButton::clicked, this, &BotTreePresenter::expandAll);
    connect(&m_collapseButton, &QPushButton::clicked, this, &BotTreePresenter::collapseAll);
    connect(&m_model, &CatalogueModel::expansionRequested, this, &BotTreePresenter::followExpansion);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &BotTreePresenter::restoreExpansion);
    // The view reports every opening, the program's as well as the user's; telling the bot again
    // what it already knows changes nothing.
    const auto report = [this](const QModelIndex& index, bool expanded) {
        if (Bot* bot = m_model.botAt(index))
            bot->expansionChanged(expanded);
    };
    connect(&m_view, &QTreeView::expanded, this, [report](const QModelIndex& index) { report(index, true); });
    connect(&m_view, &QTreeView::collapsed, this,
            [report](const QModelIndex& index) { report(index, false); });
}

void BotTreePresenter::buildTreeImages() {
    m_model.setImages(treeIcons(m_settings.visual));
    m_view.viewport()->update();
}

void BotTreePresenter::expandAll() {
    m_expandButton.hide();
    m_collapseButton.show();
    setAllExpanded(true);
    m_settings.autoExpand = 1;
    m_settings.save();
}

void BotTreePresenter::collapseAll() {
    m_collapseButton.hide();
    m_expandButton.show();
    setAllExpanded(false);
    m_settings.autoExpand = 0;
    m_settings.save();
}

void BotTreePresenter::setAllExpanded(bool on) {
    // Every bot has its row first, so that the view's one step reaches them all.
    m_model.publishNow();
    const QModelIndex top = m_view.indexAt(QPoint(0, 0));
    m_allAtOnce = true;
    for (Bot* bot : m_catalogue.shown())
        bot->setExpanded(on);
    m_allAtOnce = false;
    // One step for the view: opening bots one by one lays the tree out again each time.
    if (on)
        m_view.expandToDepth(0);
    else
        m_view.collapseAll();
    keepAtTop(top);
}

void BotTreePresenter::followExpansion(const QModelIndex& bot, bool on) {
    if (m_allAtOnce || m_view.isExpanded(bot) == on)
        return;
    // Nothing stands above the first row: opening a bot below it moves nothing at the top. The
    // check spares laying the whole tree out for each bot that opens as its first line arrives.
    if (m_view.verticalScrollBar()->value() == 0) {
        m_view.setExpanded(bot, on);
        return;
    }
    const QModelIndex top = m_view.indexAt(QPoint(0, 0));
    m_view.setExpanded(bot, on);
    keepAtTop(top);
}

void BotTreePresenter::restoreExpansion() {
    for (const Bot* bot : m_catalogue.shown()) {
        if (bot->isExpanded())
            m_view.setExpanded(m_model.indexOf(*bot), true);
    }
}

void BotTreePresenter::keepAtTop(const QModelIndex& top) {
    if (!top.isValid())
        return;
    // Scrolling to a hidden entry would open its parents; the nearest shown ancestor stands in.
    QModelIndex target = top;
    for (QModelIndex up = top.parent(); up.isValid(); up = up.parent()) {
        if (!m_view.isExpanded(up))
            target = up;
    }
    m_view.scrollTo(target, QAbstractItemView::PositionAtTop);
}

void BotTreePresenter::clearBots() {
    m_catalogue.clear();
}

void BotTreePresenter::sortBots() {
    m_catalogue.sortBotsByNick();
}

void BotTreePresenter::toggleSelectedBot() {
    const QModelIndex current = m_view.currentIndex();
    if (!current.isValid() || !m_view.selectionModel()->isSelected(current))
        return;
    if (Bot* bot = m_model.botAt(current))
        bot->setMarked(!bot->isMarked());
}

bool BotTreePresenter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_view.viewport())
        return QObject::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return QObject::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) {
        toggleSelectedBot();
        return true;
    }
    // The right button marks the bot that is already selected. Qt's view would select the entry
    // under the pointer on the press, which moves "&Ask" and "&Get" and marks the wrong bot, so
    // the view never sees that button.
    if (mouse->button() == Qt::RightButton) {
        if (type == QEvent::MouseButtonDblClick)
            toggleSelectedBot();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace packhound
