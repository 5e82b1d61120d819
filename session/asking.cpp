#include "session/asking.h"

#include "catalogue/bot.h"
#include "catalogue/botnick.h"
#include "catalogue/catalogue.h"
#include "catalogue/cataloguehost.h"
#include "catalogue/commandtemplate.h"
#include "catalogue/pack.h"
#include "clientlink/ircclient.h"
#include "settings/settings.h"
#include "settings/toansi.h"

#include <string>
#include <utility>

namespace packhound {

namespace {
NagValues nagValues(const Settings& settings) {
    return {settings.nagRetriesInUse(), settings.nagDelayInUse()};
}
} // namespace

Asking::Asking(IrcClient& client, const Settings& settings, Catalogue& catalogue, std::function<void()> asked)
    : m_client(client), m_settings(settings), m_catalogue(catalogue), m_asked(std::move(asked)) {}

void Asking::ask(Bot& bot) {
    // Nicks reach the catalogue from outside; one that would change what the line does is not sent.
    if (!isPlainNick(bot.nick))
        return;
    m_client.command(substituteTemplate(toAnsi(m_settings.listCommand), bot.nick, "", nagValues(m_settings)));
    bot.markAsked(m_catalogue.now());
    if (m_asked)
        m_asked();
    m_catalogue.host().appendLog("Asking " + bot.nick + " for a packlist.\r\n");
}

void Asking::get(const Pack& pack) {
    const std::string& nick = pack.owner.nick;
    if (!isPlainNick(nick))
        return;
    const std::string number = std::to_string(pack.number);
    // A nag without retries has nothing to repeat, and the client's script would count it down
    // past 0 and never end it: the plain request is what is meant.
    const bool nag = m_settings.nags() && m_settings.nagRetriesInUse() > 0;
    const std::string commandTemplate = nag ? std::string(kNagTemplate) : toAnsi(m_settings.getCommand);
    m_client.command(substituteTemplate(commandTemplate, nick, number, nagValues(m_settings)));
    m_catalogue.host().appendLog("Getting pack #" + number + " from " + nick + ".\r\n");
}

std::int64_t Asking::secondsUntilAskable(const Bot& bot) const {
    return bot.askedAt() + kAskAgainSeconds + 1 - m_catalogue.now();
}

} // namespace packhound
