#include "mainwindow/bottree.h"

#include "catalogue/catalogue.h"
#include "mainwindow/qtbottree.h"
#include "resources/pictures.h"
#include "settings/settings.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace packhound {

BotTreePresenter::BotTreePresenter(QtBotTree& tree, Catalogue& catalogue, Settings& settings,
                                   QPushButton& expandButton, QPushButton& collapseButton, QObject* parent)
    : QObject(parent), m_tree(tree), m_view(*tree.view()), m_catalogue(catalogue), m_settings(settings),
      m_expandButton(expandButton), m_collapseButton(collapseButton) {
    // A double-click marks a bot; it must not also open or close it.
    m_view.setExpandsOnDoubleClick(false);
    m_view.viewport()->installEventFilter(this);
    connect(&m_expandButton, &QPushButton::clicked, this, &BotTreePresenter::expandAll);
    connect(&m_collapseButton, &QPushButton::clicked, this, &BotTreePresenter::collapseAll);
    connect(&m_tree, &QtBotTree::userExpansionChanged, this, [](const RecordRef& record, bool expanded) {
        if (Bot* const* bot = std::get_if<Bot*>(&record))
            (*bot)->expansionChanged(expanded);
    });
}

void BotTreePresenter::buildTreeImages() { m_tree.setImages(treeIcons(m_settings.visual)); }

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
    const RedrawSuspension suspension(m_tree);
    for (const auto& [nick, bot] : m_catalogue.bots())
        bot->setExpanded(on);
}

void BotTreePresenter::clearBots() { m_catalogue.clear(); }

void BotTreePresenter::sortBots() {
    m_tree.sortChildren(TreeItem::None, [](const RecordRef& a, const RecordRef& b) {
        const auto* botA = std::get_if<Bot*>(&a);
        const auto* botB = std::get_if<Bot*>(&b);
        if (botA == nullptr || botB == nullptr)
            return false;
        const std::string& x = (*botA)->nick;
        const std::string& y = (*botB)->nick;
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
            auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
            return static_cast<unsigned char>(lower(p)) < static_cast<unsigned char>(lower(q));
        });
    });
}

void BotTreePresenter::toggleSelectedBot() {
    QTreeWidgetItem* selected = m_view.currentItem();
    if (selected == nullptr || !selected->isSelected() || selected->parent() != nullptr)
        return;
    const TreeItem item = QtBotTree::handle(selected);
    m_tree.setBold(item, !m_tree.isBold(item));
}

bool BotTreePresenter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_view.viewport())
        return QObject::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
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
