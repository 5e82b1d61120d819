// The main window's buttons that work on the catalogue as a whole and on the settings: Find,
// Load, Save and Prefs.

#include "mainwindow/bottree.h"
#include "mainwindow/finddialog.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/offerlistcommands.h"
#include "mainwindow/windowlayout.h"
#include "preferences/preferencesdialog.h"
#include "widgets/roundbutton.h"

#include <QPushButton>
#include <QScreen>
#include <QTreeView>

namespace packhound {

void MainWindow::connectCommands() {
    // Each press opens one more Find window; several may be open at once, and the main window
    // stays usable beside them.
    connect(m_find, &QPushButton::clicked, this, [this] {
        auto* find = new FindDialog(this, [this](const QString& text, bool nicks) { findItem(text, nicks); });
        // Beside the tree, so that what it finds is not hidden under it; each further one apart.
        const int open = static_cast<int>(findChildren<FindDialog*>(Qt::FindDirectChildrenOnly).size()) - 1;
        const QRect tree(m_treeView->mapToGlobal(QPoint(0, 0)), m_treeView->size());
        const QScreen* screen = this->screen();
        const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(frameGeometry());
        find->move(placeBeside(tree, frameGeometry(), find->frameGeometry().size(), available, open));
        find->show();
    });
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (m_started)
            saveOfferList(*m_prompter, m_session->catalogue());
    });
    connect(m_load, &QPushButton::clicked, this, [this] {
        if (m_started)
            loadOfferList(*m_prompter, m_session->catalogue(), m_session->events(),
                          [this] { m_presenter->clearBots(); });
    });
    connect(m_prefs, &QPushButton::clicked, this, [this] {
        if (!m_settings)
            return;
        PreferencesDialog preferences(*m_settings, *m_prompter, this);
        preferences.exec();
    });
}

} // namespace packhound
