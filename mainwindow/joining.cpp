/*
 * Runs the Join dialog modally and hands the channel to the session only if the user accepted;
 * cancelling changes nothing.
 */
#include "mainwindow/joining.h"

#include "mainwindow/joindialog.h"
#include "session/session.h"

namespace packhound {

Joining::Joining(QWidget& window, Session& session) : m_window(window), m_session(session) {}

void Joining::joinByHand() {
    JoinDialog dialog(&m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_session.joinChannel(dialog.channel());
}

} // namespace packhound
