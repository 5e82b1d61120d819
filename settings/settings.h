#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QSettings;

namespace packhound {

/// The one preferences record: read at start, read live by every user, written back to the per-user
/// store in the group "Preferences".
class Settings {
public:
    /// The production store: the user's native store of "Vexal"/"Packhound"
    /// (on Linux $XDG_CONFIG_HOME/Vexal/Packhound.conf).
    Settings();
    /// A store in the INI file at fileName, so tests and tools work on a file of their own.
    explicit Settings(const QString& fileName);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    /// A stored number the program cannot use as it is, and the number it uses in its place.
    struct Bounded {
        QString key;
        int stored;
        int used;
        bool operator==(const Bounded&) const = default;
    };

    /// Reads every key; a missing key or an integer that is not one yields its default. Numbers
    /// stay as stored, also outside the ranges the Preferences dialog allows. Returns those the
    /// program bounds where it uses them (see the *InUse accessors), so that it can say so once.
    /// Afterwards appliedVisual equals visual.
    QList<Bounded> load();
    /// Writes every key, then runs the icon reload if visual differs from appliedVisual.
    void save();
    /// What save runs when the tree's icon set has to follow a new visual; the owner of the tree sets
    /// it, so the record needs nothing of the window.
    void setIconReload(std::function<void()> reload);
    /// Where the store lives, for messages and tests.
    QString fileName() const;

    /// One stored string to a list: every space ends the item before it, even an empty one; the text
    /// after the last space is an item only when it is not empty.
    static QStringList splitWords(const QString& text);
    /// A list to its stored string: items separated by single spaces.
    static QString joinWords(const QStringList& items);

    // The stored values, in the order they are read and written; a new record holds the defaults.
    // On/off choices are integers too and keep whatever number the store held, in range or not.
    QStringList joinList;
    QStringList botList;
    QString ddeServer;
    QString listCommand;
    QString getCommand;
    int timeoutMinutes;
    int ircClient;
    int autoJoin;
    int autoAsk;
    int autoExpand;
    int visual;
    int autoPart;
    int purge;
    int enableNags;
    int nagDelayMinutes;
    int nagRetries;
    int partOnQuit;
    int unloadOnQuit;
    int linesPerBot;
    int transfersAtOnce;
    int failOver;

    /// What the Preferences dialog takes for "Lines per bot": at least the 52 lines a bot held in
    /// older versions, and at most a number a bot list can reach without exhausting memory.
    static constexpr int kMinLinesPerBot = 52;
    static constexpr int kMaxLinesPerBot = 100000;
    /// What the dialog takes for "Transfers at once": requests held at bots at one time.
    static constexpr int kMaxTransfersAtOnce = 20;

    /// The icon set last applied to the tree; not stored.
    int appliedVisual = 0;

    // What each on/off choice means, decided here once for all its readers: most count any number
    // but 0 as on, while parting, purging, opening lists and the tidying at exit want exactly 1.
    bool joinsByItself() const { return autoJoin != 0; }
    bool asksByItself() const { return autoAsk != 0; }
    bool opensLists() const { return autoExpand == 1; }
    bool partsAtTimeout() const { return autoPart == 1; }
    bool purgesAtTimeout() const { return purge == 1; }
    bool nags() const { return enableNags != 0; }
    bool partsOnQuit() const { return partOnQuit == 1; }
    bool unloadsOnQuit() const { return unloadOnQuit == 1; }
    /// Whether a new request may move to another bot's copy of its file.
    bool failsOver() const { return failOver != 0; }

    // The numbers as the program uses them: a stored value that would cause a fault is bounded
    // here, and only here, so the user's value stays in the store. A negative time-out would end
    // listening at once; a nag delay of 0 would re-request without pause, and one past what the
    // client-side script's timer holds would be refused; negative retries mean no nag, and more
    // than 250 are refused by the client-side script. A bot holds at least the 52 lines older
    // versions held.
    int timeoutInUse() const;
    int nagDelayInUse() const;
    int nagRetriesInUse() const;
    int linesPerBotInUse() const;
    /// At least one request at a time, or none would ever go out.
    int transfersAtOnceInUse() const;

private:
    void setDefaults();

    std::unique_ptr<QSettings> m_store;
    std::function<void()> m_iconReload;
};

} // namespace packhound
