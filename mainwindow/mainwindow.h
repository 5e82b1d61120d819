#pragma once

#include "catalogue/clock.h"
#include "clientlink/ircclient.h"
#include "mainwindow/windowlayout.h"
#include "session/session.h"

#include <QDialog>
#include <QSettings>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTreeView;

namespace packhound {

class ActivityLog;
class BotTreePresenter;
class BusyIndicator;
class Catalogue;
class CatalogueModel;
class ControlService;
class IrcClient;
class Joining;
class Pack;
class Prompter;
class QtPrompter;
class Requests;
class SearchPanel;
class TransfersPanel;
class RoundButton;
class Settings;
class SweepCycle;
class WindowHost;

/// What a test or the application may choose; the defaults are the program's own.
struct MainWindowOptions {
    /// Questions and file choices; the desktop's message boxes when null.
    Prompter* prompter = nullptr;
    /// The system's calendar time when empty.
    Clock clock;
    /// Settings file; the user's native store when empty.
    QString settingsFile;
    ClientTimeouts timeouts;
    /// The adapter to the IRC client; the one over DDE when empty.
    Session::ClientFactory makeClient;
    /// Period of the tick; tests drive ticks by hand with 0.
    int tickMs = 2000;
    /// The file the catalogue is kept in from one run to the next; none kept when empty.
    QString catalogueStore;
    /// The database the requests are kept in from one run to the next; in memory when empty.
    QString requestStore;
};

/// The one window of Packhound: its controls and commands, and the settings and the session it
/// shows. The client's events go to the session, not here.
class MainWindow final : public QDialog {
    Q_OBJECT
public:
    using Options = MainWindowOptions;

    /// Starts the event server; pokes are answered busy until start() has finished.
    explicit MainWindow(Options options = Options());
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    /// Loads the settings, creates the adapter, starts the timer and captures the layout.
    void start();
    /// Asks "Exit Packhound?"; on Yes keeps the catalogue, leaves the channels, tidies the client and
    /// ends the dialog.
    void requestClose();
    /// The same exit without the question, for an end the user asked for outside the window (a
    /// SIGTERM at logout, or Ctrl+C in the terminal).
    void endWithoutAsking();
    /// Makes way for such an end from wherever the window stands: every dialog open over it closes
    /// as if cancelled, later questions are answered No unshown, and the window's event loop ends.
    /// The caller then ends with endWithoutAsking(), once the loops have unwound.
    void interrupt();

    /// Appends text to the activity log; callers end it with CR LF.
    void appendLog(std::string_view text);

    /// One tick of the sweep and listen cycle.
    void tick();

    /// Find's search: selects the next entry of the bot tree after the selection whose text holds
    /// `text`, case ignored; bots too with includeNicks.
    void findItem(const QString& text, bool includeNicks);

    Session& session() const { return *m_session; }
    Catalogue& catalogue() const { return m_session->catalogue(); }
    Settings& settings() const { return *m_settings; }
    IrcClient* client() const { return m_session->isStarted() ? &m_session->client() : nullptr; }
    BotTreePresenter& botTree() const { return *m_presenter; }
    CatalogueModel& model() const { return *m_model; }
    ActivityLog& log() const { return *m_log; }
    /// The search beside the tree; there from start() on.
    SearchPanel& search() const { return *m_search; }
    TransfersPanel& transfers() const { return *m_transfers; }
    WindowHost& host() const { return *m_host; }
    const QTimer& tickTimer() const { return m_tickTimer; }
    SweepCycle& cycle() const { return m_session->cycle(); }
    std::int64_t listenStart() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void reject() override {}
    void accept() override {}

private:
    void createControls();
    /// Wires "&Find", "&Load", "&Save" and "&Prefs".
    void connectCommands();
    /// What every exit ends with: the client left tidy, the window's place kept, the dialog done.
    void finish();
    void showBusy(bool working);
    void showClientStatus(bool present, bool connected);
    /// Opens the bot of a line, selects the line and scrolls to it.
    void showInTree(const Pack& line);
    WindowLayout::Controls currentLayout() const;
    /// Lets scripts reach the session and the search over the session bus.
    void publishControl();
    /// The settings file, for what the window keeps of itself beside the preferences.
    QSettings windowStore() const;

    Options m_options;
    std::unique_ptr<QtPrompter> m_ownPrompter;
    Prompter* m_prompter;

    // Controls, owned by the dialog as their parent.
    QPushButton* m_join = nullptr;
    QPushButton* m_sweep = nullptr;
    QPushButton* m_find = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_load = nullptr;
    QPushButton* m_save = nullptr;
    RoundButton* m_ask = nullptr;
    RoundButton* m_get = nullptr;
    RoundButton* m_prefs = nullptr;
    RoundButton* m_exit = nullptr;
    QPushButton* m_about = nullptr;
    QLabel* m_linkPicture = nullptr;
    QLabel* m_serverPicture = nullptr;
    BusyIndicator* m_animation = nullptr;
    QPushButton* m_expandAll = nullptr;
    QPushButton* m_collapseAll = nullptr;
    QProgressBar* m_progress = nullptr;
    /// The tree and the search side by side, where the template puts the tree.
    QSplitter* m_panes = nullptr;
    QTreeView* m_treeView = nullptr;
    SearchPanel* m_search = nullptr;
    TransfersPanel* m_transfers = nullptr;
    QPlainTextEdit* m_logView = nullptr;

    // Destroyed in reverse order: the window's parts before the session they show, the session's
    // catalogue before the host it uses, all before the settings.
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<ActivityLog> m_log;
    std::unique_ptr<WindowHost> m_host;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<CatalogueModel> m_model;
    std::unique_ptr<BotTreePresenter> m_presenter;
    std::unique_ptr<Requests> m_requests;
    std::unique_ptr<Joining> m_joining;
    /// The control interface for scripts, from start() until the exit.
    std::unique_ptr<ControlService> m_control;

    QTimer m_tickTimer;
    WindowLayout m_layout;
    bool m_started = false;
    bool m_initialised = false;
};

} // namespace packhound
