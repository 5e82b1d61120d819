// The activity log: a rolling window of the last 4096 bytes, shown in a read-only box that always
// shows its end.

#include "catalogue/rollinglog.h"
#include "mainwindow/activitylog.h"
#include "tests/support/printers.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace packhound;

namespace {

std::string pattern(std::size_t size, char first = 'a') {
    std::string text;
    for (std::size_t i = 0; i < size; ++i)
        text.push_back(static_cast<char>(first + static_cast<char>(i % 26)));
    return text;
}

TEST(RollingLogTest, KeepsTheLastBytesOfEverythingAppended) {
    struct Case {
        const char* what;
        std::string before;
        std::string appended;
        std::string after;
    };
    const std::string big = pattern(5000);
    const std::string full = pattern(kLogCapacity);
    const std::vector<Case> cases = {
        {"a long text leaves its last 4096 bytes", "", big, big.substr(5000 - 4096)},
        {"a long text pushes out all that was there", "old\r\n", big, big.substr(5000 - 4096)},
        {"exactly full stays whole", "", full, full},
        {"a full log loses as much at the front as it gains", full, "12345", full.substr(5) + "12345"},
        {"a text without line break is continued on the same line", "Asking ", "Zed for a packlist.\r\n",
         "Asking Zed for a packlist.\r\n"},
        {"the cut may fall between CR and LF", pattern(4094) + "\r\n", "x",
         pattern(4094).substr(1) + "\r\nx"},
        {"nothing appended changes nothing", "kept", "", "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string log = c.before;
        appendRolling(log, c.appended);
        EXPECT_EQ(log, c.after);
    }
    std::string crlf = pattern(4095) + "\r";
    appendRolling(crlf, "\n");
    EXPECT_EQ(crlf.front(), 'b');
    appendRolling(crlf, "z");
    EXPECT_EQ(crlf.substr(4093), "\r\nz");
}

class ActivityLogTest : public ::testing::Test {
protected:
    QPlainTextEdit view;
    ActivityLog log{&view};

    void SetUp() override {
        view.resize(300, 120);
        view.show();
    }
    bool lastLineShown() {
        QScrollBar* bar = view.verticalScrollBar();
        return bar->value() == bar->maximum();
    }
};

TEST_F(ActivityLogTest, IsReadOnlyAndShowsTheBytesAsLatin1LinesWhileKeepingThemExact) {
    EXPECT_TRUE(view.isReadOnly());
    log.append("Packhound is ready for action!\r\n");
    log.append("<Zed|dcc> caf\xe9 ");
    log.append("open\r\n");
    EXPECT_EQ(log.text(), "Packhound is ready for action!\r\n<Zed|dcc> caf\xe9 open\r\n");
    EXPECT_EQ(view.document()->firstBlock().text(), QStringLiteral("Packhound is ready for action!"));
    EXPECT_EQ(view.toPlainText(),
              QStringLiteral("Packhound is ready for action!\n<Zed|dcc> caf\u00e9 open\n"));
}

TEST_F(ActivityLogTest, ShowsTheEndAfterEveryAppendEvenWhenScrolledUp) {
    for (int i = 0; i < 60; ++i)
        log.append("Asking bot" + std::to_string(i) + " for a packlist.\r\n");
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the log must be longer than the box for this test";
    EXPECT_TRUE(lastLineShown());

    bar->setValue(0);
    log.append("Getting pack #3 from Zed|dcc.\r\n");
    EXPECT_TRUE(lastLineShown());
}

TEST_F(ActivityLogTest, AppendingMoreThanItHoldsKeepsTheLast4096Bytes) {
    const std::string big = pattern(5000);
    log.append(big);
    EXPECT_EQ(log.text(), big.substr(5000 - 4096));
    EXPECT_EQ(view.toPlainText().size(), 4096);
}

} // namespace
