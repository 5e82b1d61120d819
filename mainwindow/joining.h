#pragma once

class QWidget;

namespace packhound {

class Session;

/// The "&Join" button: asks for a channel in the Join dialog and has the session join it.
class Joining {
public:
    Joining(QWidget& window, Session& session);
    Joining(const Joining&) = delete;
    Joining& operator=(const Joining&) = delete;

    void joinByHand();

private:
    QWidget& m_window;
    Session& m_session;
};

} // namespace packhound
