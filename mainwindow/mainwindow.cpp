#include "mainwindow/mainwindow.h"

#include "catalogue/bot.h"
#include "catalogue/catalogue.h"
#include "cataloguemodel/cataloguemodel.h"
#include "cataloguemodel/searchresultsmodel.h"
#include "control/controlservice.h"
#include "mainwindow/activitylog.h"
#include "mainwindow/bottree.h"
#include "mainwindow/busyindicator.h"
#include "mainwindow/clientproblem.h"
#include "mainwindow/desktopnotifier.h"
#include "mainwindow/joining.h"
#include "mainwindow/offerlistcommands.h"
#include "mainwindow/qtprompter.h"
#include "mainwindow/requests.h"
#include "mainwindow/searchpanel.h"
#include "mainwindow/transfersmodel.h"
#include "mainwindow/transferspanel.h"
#include "mainwindow/windowhost.h"
#include "resources/pictures.h"
#include "session/cataloguestore.h"
#include "session/requestcopies.h"
#include "session/sweepcycle.h"
#include "settings/settings.h"
#include "widgets/aboutbox.h"
#include "widgets/controlid.h"
#include "widgets/dialogunits.h"
#include "widgets/roundbutton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QTreeView>

#include <algorithm>
#include <ctime>
#include <utility>

namespace packhound {

namespace {

const QString kGeometryKey = QStringLiteral("Window/Geometry");
const QString kPanesKey = QStringLiteral("Window/Panes");

// The window's template: 392 by 260 dialog units, and where each control sits in it.
constexpr int kTemplateWidth = 392;
constexpr int kTemplateHeight = 260;

struct Placement {
    int id;
    /// What tests, style sheets and accessibility tools find the control by.
    const char* name;
    int x, y, width, height;
};

template <class Control> Control* place(Control* control, const DialogUnits& units, const Placement& p) {
    setControlId(control, p.id);
    control->setObjectName(QString::fromLatin1(p.name));
    control->setGeometry(units.rect(p.x, p.y, p.width, p.height));
    return control;
}

QPushButton* pushButton(QWidget* parent, const char* text) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setAutoDefault(false);
    return button;
}

QLabel* picture(QWidget* parent, const QPixmap& pixmap) {
    auto* label = new QLabel(parent);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(pixmap);
    return label;
}

} // namespace

MainWindow::MainWindow(Options options) : QDialog(nullptr), m_options(std::move(options)) {
    m_prompter = m_options.prompter;
    if (m_prompter == nullptr) {
        m_ownPrompter = std::make_unique<QtPrompter>(this);
        m_prompter = m_ownPrompter.get();
    }
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Packhound"));
    createControls();
    m_session = std::make_unique<Session>();
}

MainWindow::~MainWindow() {
    if (m_settings)
        m_settings->save();
    m_tickTimer.stop();
    // Scripts reach the session and the search; it goes before them.
    m_control.reset();
    if (m_presenter)
        m_presenter->clearBots();
    m_started = false;
    m_joining.reset();
    m_requests.reset();
    // The search follows the model; it goes first.
    delete m_search;
    m_search = nullptr;
    delete m_transfers;
    m_transfers = nullptr;
    m_presenter.reset();
    if (m_treeView != nullptr)
        m_treeView->setModel(nullptr);
    m_model.reset();
    m_session.reset();
    m_settings.reset();
}

void MainWindow::createControls() {
    setFont(DialogUnits::dialogFont());
    const DialogUnits units(font());
    resize(units.size(kTemplateWidth, kTemplateHeight));

    m_join = place(pushButton(this, "&Join"), units, {1019, "join", 10, 5, 35, 15});
    m_sweep = place(pushButton(this, "S&weep"), units, {1020, "sweep", 10, 20, 35, 15});
    m_find = place(pushButton(this, "&Find"), units, {1083, "find", 50, 5, 35, 15});
    m_clear = place(pushButton(this, "&Clear"), units, {1086, "clear", 50, 20, 35, 15});
    m_load = place(pushButton(this, "&Load"), units, {1084, "load", 90, 5, 35, 15});
    m_save = place(pushButton(this, "&Save"), units, {1085, "save", 90, 20, 35, 15});
    m_ask = place(new RoundButton(QStringLiteral("&Ask"), this), units, {1021, "ask", 135, 5, 35, 30});
    m_get = place(new RoundButton(QStringLiteral("&Get"), this), units, {1022, "get", 175, 5, 35, 30});
    m_prefs = place(new RoundButton(QStringLiteral("&Prefs"), this), units, {1018, "prefs", 220, 5, 35, 30});
    m_exit = place(new RoundButton(QStringLiteral("E&xit"), this), units, {1089, "exit", 260, 5, 35, 30});
    for (RoundButton* round : {m_ask, m_get, m_prefs, m_exit}) {
        round->setAutoDefault(false);
        round->attach();
    }
    m_about = place(pushButton(this, "A&bout"), units, {1037, "about", 305, 10, 35, 15});
    m_about->setDefault(true);
    m_linkPicture = place(picture(this, statusPicture(StatusPicture::LinkDown)), units,
                          {1041, "linkPicture", 305, 25, 15, 15});
    m_serverPicture = place(picture(this, statusPicture(StatusPicture::ServerDown)), units,
                            {1040, "serverPicture", 325, 25, 15, 15});
    m_animation = place(new BusyIndicator(this), units, {1001, "busyAnimation", 350, 5, 35, 30});
    m_animation->setFrames(busyFrames(), kBusyFrameMs);
    m_expandAll = place(pushButton(this, ">>>"), units, {1051, "expandAll", 5, 45, 15, 10});
    m_collapseAll = place(pushButton(this, "<<<"), units, {1053, "collapseAll", 5, 45, 15, 10});
    m_collapseAll->hide();
    m_progress = place(new QProgressBar(this), units, {1002, "progress", 25, 45, 360, 6});
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    // The tree keeps its place in the template; the search stands beside it in a splitter that
    // takes that place, so the layout grows both as it grew the tree.
    m_panes = new QSplitter(Qt::Horizontal, this);
    m_panes->setObjectName(QStringLiteral("panes"));
    m_panes->setChildrenCollapsible(false);
    m_panes->setGeometry(units.rect(5, 55, 380, 150));
    m_treeView = place(new QTreeView(m_panes), units, {1000, "botTree", 0, 0, 380, 150});
    m_panes->addWidget(m_treeView);
    m_treeView->setHeaderHidden(true);
    // Every row is one line of text beside a small picture; the view need not measure each.
    m_treeView->setUniformRowHeights(true);
    m_treeView->setRootIsDecorated(true);
    m_treeView->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_logView = place(new QPlainTextEdit(this), units, {1061, "activityLog", 5, 210, 380, 45});
    m_logView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_logView->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    m_join->setEnabled(false);
    m_ask->setEnabled(false);
    m_get->setEnabled(false);

    const std::pair<QWidget*, const char*> tips[] = {
        {m_join, "Have the IRC client join a channel"},
        {m_sweep, "Look for bots in the channels the IRC client is on, and ask them for their lists"},
        {m_find, "Find text in the bots' lists (Ctrl+F)"},
        {m_clear, "Empty the catalogue"},
        {m_load, "Load a saved offer list"},
        {m_save, "Save the catalogue as an offer list"},
        {m_ask, Requests::kAskTip},
        {m_get, "Request the selected pack from its bot"},
        {m_prefs, "Preferences"},
        {m_exit, "Leave Packhound"},
        {m_about, "About Packhound"},
        {m_linkPicture, "The link to the IRC client: whether a client with Packhound's script answers"},
        {m_serverPicture, "Whether the IRC client is connected to a server"},
        {m_animation, "Turns while bots' lists are coming in"},
        {m_expandAll, "Show every bot's list"},
        {m_collapseAll, "Show the bots only"},
    };
    for (const auto& [control, tip] : tips)
        control->setToolTip(QString::fromLatin1(tip));
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, m_find, &QPushButton::click);

    m_log = std::make_unique<ActivityLog>(m_logView);

    connect(m_exit, &QPushButton::clicked, this, &MainWindow::requestClose);
    connect(m_about, &QPushButton::clicked, this, [this] {
        AboutBox about(this);
        about.exec();
    });
    connectCommands();
    connect(&m_tickTimer, &QTimer::timeout, this, &MainWindow::tick);
}

void MainWindow::start() {
    setWindowIcon(appIcon());
    m_animation->stop();

    m_settings = m_options.settingsFile.isEmpty() ? std::make_unique<Settings>()
                                                  : std::make_unique<Settings>(m_options.settingsFile);
    const QList<Settings::Bounded> bounded = m_settings->load();
    m_host = std::make_unique<WindowHost>(*m_log, *m_progress);
    m_session->start(
        *m_settings, *m_host,
        SessionView{{[this](bool working) { showBusy(working); },
                     [this](bool present, bool connected) { showClientStatus(present, connected); }},
                    [this] {
                        if (m_requests)
                            m_requests->asked();
                    },
                    [](std::string_view nick) {
                        notifyDesktop(QStringLiteral("A pack arrived"),
                                      QStringLiteral("The pack from %1 is complete.")
                                          .arg(QString::fromLatin1(nick.data(), qsizetype(nick.size()))));
                    },
                    [this](const ClientProblem& problem) { showClientProblem(*m_prompter, problem); },
                    [this](const Request& request) {
                        if (m_transfers != nullptr)
                            m_transfers->update(request);
                    }},
        m_options.clock, m_options.timeouts, m_options.makeClient);
    m_model = std::make_unique<CatalogueModel>(m_session->catalogue());
    m_treeView->setModel(m_model.get());
    m_presenter =
        std::make_unique<BotTreePresenter>(*m_treeView, *m_model, *m_settings, *m_expandAll, *m_collapseAll);
    m_settings->setIconReload([this] { m_presenter->buildTreeImages(); });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        // What the bots offered took minutes of asking to gather; it goes only when the user says so.
        // A bot counts as answered from its first line on, and lines never go: the count says it.
        const bool offers = m_session->catalogue().answeredCount() > 0;
        if (offers &&
            m_prompter->messageBox("Clear the catalogue? What the bots offered is lost unless it was saved.",
                                   "Packhound", Prompter::Icon::Question,
                                   Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
            return;
        m_presenter->clearBots();
    });
    m_presenter->buildTreeImages();

    m_host->showProgress({});
    m_requests = std::make_unique<Requests>(m_session->asking(), *m_treeView, *m_model, *m_ask, *m_get);
    // The search and the transfers its Gets start share the place beside the tree, the search
    // taking most of it.
    auto* beside = new QSplitter(Qt::Vertical, m_panes);
    beside->setObjectName(QStringLiteral("besideTree"));
    beside->setChildrenCollapsible(false);
    m_search = new SearchPanel(*m_model, m_session->asking(), beside);
    beside->addWidget(m_search);
    m_transfers = new TransfersPanel(m_session->requests(), beside);
    beside->addWidget(m_transfers);
    beside->setStretchFactor(0, 3);
    beside->setStretchFactor(1, 1);
    m_panes->addWidget(beside);
    // Failover picks among the copies the search's index groups, so both agree on what a copy is.
    m_session->setCopyFinder([this](const Request& request) {
        return requestCopies(m_search->results().offerIndex(), m_session->catalogue(), request);
    });
    m_panes->setStretchFactor(1, 1);
    connect(m_search, &SearchPanel::showInTree, this, &MainWindow::showInTree);
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_K), QKeySequence(Qt::Key_Slash)}) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, m_search, &SearchPanel::focusQuery);
    }
    m_joining = std::make_unique<Joining>(*this, *m_session);
    connect(m_join, &QPushButton::clicked, this, [this] { m_joining->joinByHand(); });

    if (m_options.tickMs > 0)
        m_tickTimer.start(m_options.tickMs);
    // The ready line comes first in the log; what start-up found follows it.
    appendLog("Packhound is ready for action!\r\n");
    publishControl();
    for (const Settings::Bounded& value : bounded)
        appendLog("The stored \"" + value.key.toStdString() + "\" of " + std::to_string(value.stored) +
                  " cannot be used as it is; " + std::to_string(value.used) + " is used instead.\r\n");
    restoreCatalogue(m_options.catalogueStore, m_session->catalogue(), m_session->events());
    m_session->keepRequests(m_options.requestStore);
    m_transfers->model().reset(m_session->requests().requests());
    if (m_settings->opensLists())
        m_presenter->expandAll();
    else
        m_presenter->collapseAll();
    connect(m_sweep, &QPushButton::clicked, this, [this] { m_session->cycle().sweepNow(); });

    m_layout.capture(size(), currentLayout());
    setMinimumSize(size());
    m_initialised = true;
    // The template's size fits the tree alone; the window widens by what the search needs, as far
    // as the screen allows. The tree keeps the template's width where there is room, and the
    // search never gets less than two fifths.
    const int treeWidth = m_panes->width();
    constexpr int searchWidth = 560;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int room = screen != nullptr
                         ? screen->availableGeometry().width() - (frameGeometry().width() - width())
                         : width() + searchWidth;
    resize(std::max(width(), std::min(width() + searchWidth, room)), height());
    const int panes = m_panes->width() - m_panes->handleWidth();
    const int search = std::max(panes - treeWidth, panes * 2 / 5);
    m_panes->setSizes({panes - search, search});
    // Centred on the screen, as the window first appears.
    if (screen != nullptr)
        move(screen->availableGeometry().center() - rect().center());
    // Where the user left it last time, which the layout follows like any resize.
    const QByteArray geometry = windowStore().value(kGeometryKey).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    m_panes->restoreState(windowStore().value(kPanesKey).toByteArray());
    m_started = true;
}

void MainWindow::publishControl() {
    // The search's index follows the tree's publications: what came since the last one is
    // published first, so that a script finds what the catalogue holds now.
    m_control = std::make_unique<ControlService>(*m_session, [this](const SearchQuery& query) {
        m_model->publishNow();
        return m_search->results().offerIndex().search(query);
    });
    switch (m_control->publish()) {
    case ControlService::Publication::Published:
        break;
    case ControlService::Publication::NameTaken:
        appendLog("Another Packhound answers scripts in this session; this one does not.\r\n");
        break;
    case ControlService::Publication::NoBus:
        appendLog("Scripts cannot reach Packhound: there is no session bus.\r\n");
        break;
    }
}

QSettings MainWindow::windowStore() const {
    // The window's place is no preference: it has a group of its own in the same file.
    return QSettings(m_settings->fileName(), QSettings::IniFormat);
}

WindowLayout::Controls MainWindow::currentLayout() const {
    return {m_animation->geometry(), m_progress->geometry(), m_panes->geometry(), m_logView->geometry()};
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (!m_initialised)
        return;
    const WindowLayout::Controls placed = m_layout.apply(size());
    m_animation->setGeometry(placed.animation);
    m_progress->setGeometry(placed.progress);
    m_panes->setGeometry(placed.tree);
    m_logView->setGeometry(placed.log);
}

void MainWindow::showInTree(const Pack& line) {
    m_model->publishNow();
    const QModelIndex index = m_model->indexOf(line);
    if (!index.isValid())
        return;
    for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
        m_treeView->expand(above);
    m_treeView->setCurrentIndex(index);
    m_treeView->scrollTo(index);
    m_treeView->setFocus(Qt::OtherFocusReason);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // A dialog would close on Enter or Escape; this window only closes when asked.
    switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    requestClose();
}

void MainWindow::requestClose() {
    if (m_prompter->messageBox("Exit Packhound?", "Packhound", Prompter::Icon::Question,
                               Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
        return;
    if (m_started && !keepCatalogueAtExit(*m_prompter, m_options.catalogueStore, m_session->catalogue()))
        return;
    finish();
}

void MainWindow::endWithoutAsking() {
    // Nobody is there to answer a question: the catalogue is kept if it can be, and the exit goes on.
    if (m_started && !m_options.catalogueStore.isEmpty())
        keepCatalogue(m_options.catalogueStore, m_session->catalogue());
    finish();
}

void MainWindow::interrupt() {
    if (m_ownPrompter)
        m_ownPrompter->dismiss();
    // Each dialog runs an event loop of its own inside the window's (a message box, a file chooser,
    // the preferences); the window's ends only once every one above it has.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog != nullptr && dialog != this && dialog->isVisible())
            dialog->reject();
    }
    done(0);
}

void MainWindow::finish() {
    // Scripts see Packhound gone as soon as it goes; none acts on what it is tidying up.
    m_control.reset();
    m_session->leaveClient();
    if (m_started) {
        windowStore().setValue(kGeometryKey, saveGeometry());
        windowStore().setValue(kPanesKey, m_panes->saveState());
    }
    done(0);
}

void MainWindow::appendLog(std::string_view text) {
    m_log->append(text);
}

void MainWindow::tick() {
    if (m_started)
        m_session->tick();
}

std::int64_t MainWindow::listenStart() const {
    return m_session->isStarted() ? m_session->cycle().listenStart() : 0;
}

void MainWindow::showBusy(bool working) {
    if (working)
        m_animation->play();
    else
        m_animation->stop();
    setWindowTitle(working ? QStringLiteral("Packhound - Working") : QStringLiteral("Packhound"));
}

void MainWindow::showClientStatus(bool present, bool connected) {
    m_linkPicture->setPixmap(statusPicture(present ? StatusPicture::LinkUp : StatusPicture::LinkDown));
    m_serverPicture->setPixmap(
        statusPicture(connected ? StatusPicture::ServerUp : StatusPicture::ServerDown));
    m_join->setEnabled(connected);
}

} // namespace packhound
