#include "mainwindow/requests.h"

#include "catalogue/bot.h"
#include "catalogue/botnick.h"
#include "catalogue/cataloguehost.h"
#include "catalogue/commandtemplate.h"
#include "clientlink/ircclient.h"
#include "mainwindow/qtbottree.h"
#include "mainwindow/toansi.h"
#include "settings/settings.h"

#include <QAbstractButton>
#include <QTreeWidget>

namespace packhound {

namespace {

NagValues nagValues(const Settings& settings) {
    return {settings.nagRetries, settings.nagDelayMinutes};
}

RecordRef selectedRecord(const QTreeWidget& tree) {
    const QList<QTreeWidgetItem*> selected = tree.selectedItems();
    return selected.isEmpty() ? RecordRef{} : QtBotTree::recordOf(selected.first());
}

} // namespace

Requests::Requests(IrcClient& client, const Settings& settings, CatalogueHost& host, QTreeWidget& tree,
                   QAbstractButton& askButton, QAbstractButton& getButton, QObject* parent)
    : QObject(parent), m_client(client), m_settings(settings), m_host(host), m_tree(tree),
      m_askButton(askButton), m_getButton(getButton) {
    connect(&m_askButton, &QAbstractButton::clicked, this, &Requests::askSelected);
    connect(&m_getButton, &QAbstractButton::clicked, this, &Requests::getSelected);
    connect(&m_tree, &QTreeWidget::itemSelectionChanged, this, &Requests::selectionChanged);
}

void Requests::ask(Bot& bot) {
    // Nicks reach the catalogue from outside; one that would change what the line does is not sent.
    if (!isPlainNick(bot.nick))
        return;
    m_client.command(substituteTemplate(toAnsi(m_settings.listCommand), bot.nick, "", nagValues(m_settings)));
    bot.askedAt = m_host.now();
    // Asking again needs a new selection, whichever bot was asked.
    m_askButton.setEnabled(false);
    m_host.appendLog("Asking " + bot.nick + " for a packlist.\r\n");
}

void Requests::get(const Pack& pack) {
    const std::string& nick = pack.owner.nick;
    if (!isPlainNick(nick))
        return;
    const std::string number = std::to_string(pack.number);
    const std::string commandTemplate =
        m_settings.enableNags != 0 ? std::string(kNagTemplate) : toAnsi(m_settings.getCommand);
    m_client.command(substituteTemplate(commandTemplate, nick, number, nagValues(m_settings)));
    m_host.appendLog("Getting pack #" + number + " from " + nick + ".\r\n");
}

void Requests::askSelected() {
    const RecordRef record = selectedRecord(m_tree);
    if (Bot* const* bot = std::get_if<Bot*>(&record))
        ask(**bot);
}

void Requests::getSelected() {
    const RecordRef record = selectedRecord(m_tree);
    if (Pack* const* pack = std::get_if<Pack*>(&record))
        get(**pack);
}

void Requests::selectionChanged() {
    const RecordRef record = selectedRecord(m_tree);
    if (Pack* const* pack = std::get_if<Pack*>(&record)) {
        m_getButton.setEnabled((*pack)->number >= 0);
        m_askButton.setEnabled(false);
    } else if (Bot* const* bot = std::get_if<Bot*>(&record)) {
        m_askButton.setEnabled(m_host.now() - (*bot)->askedAt > kAskAgainSeconds);
        m_getButton.setEnabled(false);
    } else {
        m_askButton.setEnabled(false);
        m_getButton.setEnabled(false);
    }
}

} // namespace packhound
