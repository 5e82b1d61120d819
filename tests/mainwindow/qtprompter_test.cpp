// Questions as the desktop shows them: real message boxes, answered by the test as a user would.

#include "mainwindow/qtprompter.h"
#include "tests/support/printers.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

using namespace packhound;

namespace {

/// Runs `act` on the next modal window of that type once it shows, from the event loop that the
/// modal window runs.
template <class Modal> class ModalHand {
public:
    explicit ModalHand(std::function<void(Modal&)> act) : m_act(std::move(act)) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* modal = qobject_cast<Modal*>(QApplication::activeModalWidget());
            if (modal == nullptr || m_done)
                return;
            m_done = true;
            m_act(*modal);
        });
        m_timer.start();
    }
    bool done() const { return m_done; }

private:
    std::function<void(Modal&)> m_act;
    QTimer m_timer;
    bool m_done = false;
};

TEST(QtPrompter, AMessageShowsTheNamesOfFilesAsTheyAreWritten) {
    const std::string text = "Unable to load offer list from \"/home/j\xc3\xb6rg/\xe6\x97\xa5\xe6\x9c\xac.pax\".";
    QString shown;
    ModalHand<QMessageBox> hand([&](QMessageBox& box) {
        shown = box.text();
        box.accept();
    });
    QtPrompter prompter;
    prompter.messageBox(text, "Error", Prompter::Icon::Stop, Prompter::Buttons::Ok);
    ASSERT_TRUE(hand.done());
    EXPECT_EQ(shown, QStringLiteral("Unable to load offer list from \"/home/j\u00f6rg/\u65e5\u672c.pax\"."));
}

} // namespace
