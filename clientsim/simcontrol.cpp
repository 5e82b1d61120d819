/*
 * Passes the calls of the simulator's control interface on to the one SimClient it was built with,
 * argument for argument, and returns that client's answers unchanged. It keeps no other state and
 * checks nothing itself, so odd ranges, unknown nicks or repeated calls are for the client to
 * handle. Quit is the exception: it ends the application and does not involve the client.
 */
#include "clientsim/simcontrol.h"

#include "clientsim/simclient.h"

#include <QCoreApplication>
#include <QTimer>

namespace packhound::sim {

SimControl::SimControl(SimClient& client) : m_client(client) {}

void SimControl::SetConnected(bool connected) {
    m_client.setConnected(connected);
}
void SimControl::SetBusy(bool busy) {
    m_client.setBusy(busy);
}
void SimControl::StallNext(const QString& topic, int ms) {
    m_client.stallNext(topic, ms);
}
void SimControl::Vanish() {
    m_client.vanish();
}
bool SimControl::Reappear() {
    return m_client.reappear();
}
void SimControl::UserJoin(const QString& channel, const QString& nick) {
    m_client.userJoin(channel, nick);
}
void SimControl::UserQuit(const QString& nick) {
    m_client.userQuit(nick);
}
void SimControl::Say(const QString& nick, const QString& text) {
    m_client.notice(nick, text);
}
void SimControl::Message(const QString& nick, const QString& text) {
    m_client.message(nick, text);
}
void SimControl::ChannelSay(const QString& channel, const QString& nick, const QString& text) {
    m_client.channelMessage(channel, nick, text);
}
void SimControl::SetVersion(const QString& version) {
    m_client.setVersion(version);
}
void SimControl::SetIniFile(const QString& path) {
    m_client.setIniFile(path);
}
QStringList SimControl::Commands() {
    return m_client.commands();
}
QString SimControl::Title() {
    return m_client.title();
}
bool SimControl::ScriptLoaded() {
    return m_client.scriptLoaded();
}

// The zero timer fires from the event loop, so this method returns before the application is told
// to quit.
void SimControl::Quit() {
    // After the reply has gone out.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

} // namespace packhound::sim
