#pragma once

#include <QObject>

class QAbstractButton;
class QTreeWidget;

namespace packhound {

class Bot;
class CatalogueHost;
class IrcClient;
class Pack;
class Settings;

/// Asking bots for their pack lists and requesting packs, through command lines for the client;
/// and the "&Ask" and "&Get" buttons, which do it for the tree's selection and are enabled only for
/// the kind of entry they act on.
class Requests final : public QObject {
    Q_OBJECT
public:
    /// A bot can be asked by hand again once this many seconds have passed since it was last asked.
    static constexpr int kAskAgainSeconds = 120;

    Requests(IrcClient& client, const Settings& settings, CatalogueHost& host, QTreeWidget& tree,
             QAbstractButton& askButton, QAbstractButton& getButton, QObject* parent = nullptr);
    Requests(const Requests&) = delete;
    Requests& operator=(const Requests&) = delete;

    /// Sends the "List Command" for the bot, stamps its askedAt and disables "&Ask".
    void ask(Bot& bot);
    /// Sends the nag template or the "Get Command" for the pack.
    void get(const Pack& pack);

private:
    void askSelected();
    void getSelected();
    void selectionChanged();

    IrcClient& m_client;
    const Settings& m_settings;
    CatalogueHost& m_host;
    QTreeWidget& m_tree;
    QAbstractButton& m_askButton;
    QAbstractButton& m_getButton;
};

} // namespace packhound
