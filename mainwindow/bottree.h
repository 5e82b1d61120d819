#pragma once

#include <QModelIndex>
#include <QObject>

class QPushButton;
class QTreeView;

namespace packhound {

class Catalogue;
class CatalogueModel;
class Settings;

/// The bot tree as the user works with it: the icon set, opening and closing bots (one or all),
/// the mark by double-click, the order of the bots and clearing them.
class BotTreePresenter final : public QObject {
    Q_OBJECT
public:
    BotTreePresenter(QTreeView& view, CatalogueModel& model, Settings& settings, QPushButton& expandButton,
                     QPushButton& collapseButton, QObject* parent = nullptr);
    BotTreePresenter(const BotTreePresenter&) = delete;
    BotTreePresenter& operator=(const BotTreePresenter&) = delete;

    /// Gives the tree the icon set that "Visual" chooses; entries keep their image indexes.
    void buildTreeImages();
    /// Expands every bot, offers "<<<" instead, and remembers the choice in "Auto Expand".
    void expandAll();
    /// Collapses every bot, offers ">>>" instead, and remembers the choice in "Auto Expand".
    void collapseAll();
    /// Destroys every bot.
    void clearBots();
    /// Sorts the bots by nick, ignoring case.
    void sortBots();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setAllExpanded(bool on);
    /// Follows the program's opening or closing of one bot without moving what the view shows at
    /// its top.
    void followExpansion(const QModelIndex& bot, bool on);
    /// After a reset the view has forgotten which bots were open; the catalogue has not.
    void restoreExpansion();
    /// Scrolls so that the entry (or its nearest shown ancestor) stands at the top again.
    void keepAtTop(const QModelIndex& top);
    /// Toggles the mark of the selected entry when it is a bot.
    void toggleSelectedBot();

    QTreeView& m_view;
    CatalogueModel& m_model;
    Catalogue& m_catalogue;
    Settings& m_settings;
    QPushButton& m_expandButton;
    QPushButton& m_collapseButton;
    /// Set while every bot opens or closes at once: the view follows in one step at the end.
    bool m_allAtOnce = false;
};

} // namespace packhound
