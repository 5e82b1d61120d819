#pragma once

#include <QObject>

class QPushButton;
class QTreeWidget;

namespace packhound {

class Catalogue;
class QtBotTree;
class Settings;

/// The bot tree as the user works with it: the icon set, expand and collapse all, the bold mark
/// by double-click, the order of the bots and clearing them.
class BotTreePresenter final : public QObject {
    Q_OBJECT
public:
    BotTreePresenter(QtBotTree& tree, Catalogue& catalogue, Settings& settings, QPushButton& expandButton,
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
    /// Toggles the bold mark of the selected entry when it is a bot.
    void toggleSelectedBot();

    QtBotTree& m_tree;
    QTreeWidget& m_view;
    Catalogue& m_catalogue;
    Settings& m_settings;
    QPushButton& m_expandButton;
    QPushButton& m_collapseButton;
};

} // namespace packhound
