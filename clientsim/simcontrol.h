/*
 * Gives a simulated client a set of remotely callable levers: its connection and busy state,
 * stalls, other users' traffic, and the end of the process. Apart from Quit, a call goes through a
 * method here straight to the SimClient.
 */
#pragma once

#include <QObject>
#include <QStringList>

namespace packhound::sim {

class SimClient;

/// The object /control of the control interface (io.packhound.ClientSim.xml); the generated
/// adaptor calls these methods.
class SimControl final : public QObject {
    Q_OBJECT
public:
    explicit SimControl(SimClient& client);

    void SetConnected(bool connected);
    void SetBusy(bool busy);
    void StallNext(const QString& topic, int ms);
    void Vanish();
    bool Reappear();
    void UserJoin(const QString& channel, const QString& nick);
    void UserQuit(const QString& nick);
    void Say(const QString& nick, const QString& text);
    void Message(const QString& nick, const QString& text);
    void ChannelSay(const QString& channel, const QString& nick, const QString& text);
    void SetVersion(const QString& version);
    void SetIniFile(const QString& path);
    QStringList Commands();
    QString Title();
    bool ScriptLoaded();
    void Quit();

private:
    // Borrowed, not owned: the client has to outlive this object.
    SimClient& m_client;
};

} // namespace packhound::sim
