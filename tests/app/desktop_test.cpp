// The program as it runs on a desktop beside the IRC client: the real process on an X display of
// its own, the client simulator on the same private bus, and the test in the desktop's place,
// asking windows to close as a window manager does and reading which windows are shown.

#include "dde/ddename.h"
#include "tests/clientsim/simharness.h"
#include "tests/support/virtualdisplay.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

using namespace packhound::test;

namespace {

/// The test's own connection to the display: what a window manager sees of the windows there, and
/// its request to close one.
class Desktop {
public:
    explicit Desktop(const QString& display)
        : m_connection(xcb_connect(display.toLatin1().constData(), nullptr)) {}
    ~Desktop() { xcb_disconnect(m_connection); }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    bool isConnected() const { return xcb_connection_has_error(m_connection) == 0; }

    struct Window {
        xcb_window_t id;
        QString title;
    };

    /// The top-level windows that are on the screen, with their titles.
    std::vector<Window> shown() {
        std::vector<Window> windows;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, root), nullptr), &std::free);
        if (!tree)
            return windows;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(
                    m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr),
                &std::free);
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                windows.push_back({children[i], title(children[i])});
        }
        return windows;
    }

    /// The first shown window of that title other than `besides`.
    std::optional<xcb_window_t> find(const QString& title, xcb_window_t besides = XCB_WINDOW_NONE) {
        for (const Window& window : shown()) {
            if (window.title == title && window.id != besides)
                return window.id;
        }
        return std::nullopt;
    }

    /// What the close button of a window's frame sends.
    void askToClose(xcb_window_t window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
    }

private:
    xcb_atom_t atom(const char* name) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                m_connection,
                xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    QString title(xcb_window_t window) {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 0, window, atom("_NET_WM_NAME"),
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                                   nullptr),
            &std::free);
        if (!reply)
            return {};
        return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                 xcb_get_property_value_length(reply.get()));
    }

    xcb_connection_t* m_connection;
};

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
            if (qEnvironmentVariableIsSet("CI"))
                FAIL() << "Xvfb is needed: scripts/install-deps.sh installs it";
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
        }
        QString why;
        ASSERT_TRUE(display.start(&why)) << why.toStdString();
        desktop = std::make_unique<Desktop>(display.name());
        ASSERT_TRUE(desktop->isConnected());
    }
    void TearDown() override {
        for (QProcess* process : {&packhound, &second}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    void startClient() {
        sim = std::make_unique<SimProcess>(
            "mIRC", QStringList{QStringLiteral("--world"), QStringLiteral(CLIENTSIM_WORLD)});
        ASSERT_TRUE(sim->isReady()) << sim->errors().toStdString();
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("DISPLAY"), display.name());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        return environment;
    }

    void start(QProcess& process) {
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(PACKHOUND_PATH), {});
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    /// Waits for Packhound's main window; its id. Its title has " - Working" while bots are asked.
    xcb_window_t mainWindow() {
        std::optional<xcb_window_t> window;
        waitUntil(
            [&] {
                for (const Desktop::Window& shown : desktop->shown()) {
                    if (shown.title.startsWith(QStringLiteral("Packhound")))
                        window = shown.id;
                }
                return window.has_value();
            },
            30000);
        EXPECT_TRUE(window.has_value()) << packhound.readAllStandardError().toStdString();
        return window.value_or(XCB_WINDOW_NONE);
    }

    /// How many times the client was sent exactly this line.
    int sent(const QString& line) {
        return static_cast<int>(await(sim->control->Commands()).value().count(line));
    }

    QTemporaryDir home;
    VirtualDisplay display;
    std::unique_ptr<Desktop> desktop;
    std::unique_ptr<SimProcess> sim;
    QProcess packhound;
    QProcess second;
};

// A logout or Ctrl+C may come while a dialog runs its own event loop: one of the window's own, or
// one shown from inside the work on the client's answers. Packhound ends all the same, and takes
// its leave of the client once.
TEST_F(DesktopTest, AnEndSignalWithADialogOpenEndsPackhoundAndTidiesTheClientOnce) {
    struct Case {
        const char* what;
        int signal;
        /// Done before Packhound starts.
        std::function<void()> prepare;
        /// Opens the dialog once the main window is up; the title of the dialog it opens.
        std::function<QString(xcb_window_t)> open;
    } cases[] = {
        {"the exit question, opened by the window's close button", SIGTERM, [] {},
         [this](xcb_window_t main) {
             // The client's script must be in before there is anything to tidy.
             EXPECT_TRUE(waitUntil([&] { return await(sim->control->ScriptLoaded()).value(); }, 30000));
             desktop->askToClose(main);
             return QStringLiteral("Packhound");
         }},
        {"the error box of a script that cannot be written", SIGINT,
         [this] { await(sim->control->SetIniFile(home.filePath(QStringLiteral("missing/mirc.ini")))); },
         [](xcb_window_t) { return QStringLiteral("Error"); }},
        // Closing the first box lets the work go on to the next, which must not open.
        {"the first of two boxes in a row, for a client too old to nag", SIGTERM,
         [this] {
             await(sim->control->SetIniFile(home.filePath(QStringLiteral("missing/mirc.ini"))));
             await(sim->control->SetVersion(QStringLiteral("mIRC v4.72 Tobias Quill")));
         },
         [](xcb_window_t) { return QStringLiteral("Error"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startClient();
        c.prepare();
        start(packhound);
        const xcb_window_t main = mainWindow();
        ASSERT_NE(main, XCB_WINDOW_NONE);
        const QString dialog = c.open(main);
        ASSERT_TRUE(waitUntil([&] { return desktop->find(dialog, main).has_value(); }, 30000));

        ::kill(static_cast<pid_t>(packhound.processId()), c.signal);
        ASSERT_TRUE(packhound.waitForFinished(15000))
            << "Packhound did not end: " << packhound.readAllStandardError().toStdString();
        EXPECT_EQ(packhound.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(packhound.exitCode(), 0);
        for (const char* line : {"/UNLOAD -rs PakHnd.ini", "/UNLOAD -a PakHnd.ini", "/TITLEBAR"})
            EXPECT_EQ(sent(QString::fromLatin1(line)), 1) << line;
        sim.reset();
    }
}

// One Packhound serves a session. A second start says that one runs, on standard error and, where
// a display shows it, in a box, and ends; the first keeps its service and its kept catalogue.
TEST_F(DesktopTest, ASecondPackhoundSaysOneRunsAndLeavesTheFirstsServiceAndCatalogueAlone) {
    const QString kept = home.filePath(QStringLiteral("data/packhound/catalogue.pax"));
    // Bare line feeds, which the writer would turn into CR LF: any write shows.
    const QByteArray list = "IRCJOIN\nZed|dcc\nUNKNOWN\nIRCTEXT\nZed|dcc\n#1 #1 5x [1.1M] a.zip\n";
    const QString service = packhound::ddeBusName("PakHnd");
    struct Case {
        const char* platform;
        bool box;
    } cases[] = {{"offscreen", false}, {"xcb", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(kept).absolutePath()));
        {
            QFile file(kept);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(list);
        }
        start(packhound);
        const xcb_window_t main = mainWindow();
        ASSERT_NE(main, XCB_WINDOW_NONE);
        ASSERT_TRUE(waitUntil(
            [&] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(service).value(); }));

        QProcessEnvironment environment = this->environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.platform));
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(PACKHOUND_PATH), {});
        ASSERT_TRUE(second.waitForStarted(10000));
        if (c.box) {
            std::optional<xcb_window_t> box;
            ASSERT_TRUE(waitUntil(
                [&] { return (box = desktop->find(QStringLiteral("Packhound"), main)).has_value(); }, 30000));
            desktop->askToClose(*box);
        }
        ASSERT_TRUE(second.waitForFinished(30000)) << "the second Packhound did not end";
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 1);
        EXPECT_TRUE(
            second.readAllStandardError().contains("packhound: Packhound already runs in this session.\n"));

        EXPECT_EQ(QDBusConnection::sessionBus().interface()->servicePid(service).value(),
                  static_cast<uint>(packhound.processId()));
        EXPECT_EQ(packhound.state(), QProcess::Running);
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), list);
        // The running one keeps its requests beside the catalogue; nothing else may be there.
        QStringList files = QFileInfo(kept).dir().entryList(QDir::Files | QDir::Hidden);
        files.removeIf(
            [](const QString& name) { return name.startsWith(QStringLiteral("packhound.sqlite")); });
        EXPECT_EQ(files, QStringList{QStringLiteral("catalogue.pax")});

        packhound.kill();
        packhound.waitForFinished(5000);
    }
}

} // namespace
