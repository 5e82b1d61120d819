#include "mainwindow/joining.h"

#include "catalogue/botnick.h"
#include "catalogue/catalogue.h"
#include "clientlink/ircclient.h"
#include "mainwindow/joindialog.h"
#include "mainwindow/toansi.h"
#include "settings/settings.h"

namespace packhound {

Joining::Joining(QWidget& window, IrcClient& client, Catalogue& catalogue, const Settings& settings,
                 std::function<void()> afterJoin)
    : m_window(window), m_client(client), m_catalogue(catalogue), m_settings(settings),
      m_afterJoin(std::move(afterJoin)) {}

void Joining::joinByHand() {
    JoinDialog dialog(&m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_client.join(dialog.channel());
    m_afterJoin();
}

void Joining::onUserJoined(std::string_view channel, std::string_view nick) {
    // Not sorted in here: the next sweep puts the new bot in its place.
    if (m_catalogue.find(nick) == nullptr && isBotNick(nick, toAnsi(m_settings.botList)))
        m_catalogue.addBot(channel, nick);
}

void Joining::onUserQuit(std::string_view nick) {
    // The catalogue moves an asking walk that stands on this bot on to the next one.
    m_catalogue.removeBot(nick);
}

} // namespace packhound
