// The link on screen (its text, size, colours while hovered and once followed) and what a click
// does: which command it would start, and what it tells the user when nothing opens the target.

#include "tests/support/printers.h"
#include "tests/support/signalwaiter.h"
#include "widgets/desktoplinkopener.h"
#include "widgets/hyperlink.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>
#include <optional>

using namespace packhound;

namespace {

// Opens nothing: answers as told and remembers what it was asked to start.
class ScriptedOpener final : public LinkOpener {
public:
    bool desktopOpens = false;
    QString command;
    bool starts = false;
    QList<QUrl> desktopTargets;
    QStringList started;

    // Targets are appended, not overwritten, so a test can tell one attempt from two.
    bool openWithDesktop(const QUrl& target) override {
        desktopTargets += target;
        return desktopOpens;
    }
    QString webPageCommand() const override { return command; }
    // The program goes in front of its arguments, so one list comparison checks the whole command.
    // Since the program is always part of the list, an empty list means nothing was started.
    bool startDetached(const QString& program, const QStringList& arguments) override {
        started = QStringList{program} + arguments;
        return starts;
    }
};

// Answers the next message box with OK and keeps its text; empty when none came.
class MessageBoxCatcher {
public:
    // A modal box that runs its own event loop holds up the click that raised it, so the answer
    // can't come from the test's next line. The timer fires inside that loop every 10 ms and
    // closes the box from there.
    MessageBoxCatcher() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The cast gives null both when no modal widget is up and when it is of another type.
            // Either way the timer keeps polling.
            if (box == nullptr)
                return;
            // Everything is copied before accept(), because that ends the box and its owner may
            // then destroy it.
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            title = box->windowTitle();
            box->accept();
        });
        m_timer.start();
    }

    // Optional, so that a box with an empty text still differs from no box at all.
    std::optional<QString> text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QString title;

private:
    // The timeout handler captures this catcher without a context object. As a member, the timer
    // dies with the catcher and takes the connection with it, so no late timeout reaches a
    // destroyed object.
    QTimer m_timer;
};

// Holds one window with one label and a link that is not yet attached. Each test decides when to
// attach and show, and sets the opener's answers before it clicks.
class HyperlinkTest : public ::testing::Test {
protected:
    HyperlinkTest() {
        window.resize(400, 200);
        // Hard-edged text, so the link's pixels are exactly its colour.
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(16);
        font.setStyleStrategy(QFont::NoAntialias);
        window.setFont(font);
        label = new QLabel(QStringLiteral("packhound.example.org"), &window);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The label ends at y = 59, which leaves the point (5, 150) outside it. The tests park the
        // pointer there to end a hover.
        label->setGeometry(20, 20, 300, 40);
    }

    void attach() { link.attach(label); }

    // Must run before moveTo() or clickLink(), which send their events through the native window
    // handle. A failed ASSERT here returns from this helper alone; the test itself goes on.
    void showWindow() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Draws the label as it is now and looks for at least one pixel of exactly this colour. This
    // works because the font is not antialiased; blended edges could hide the pure colour in thin
    // strokes.
    bool labelShows(const QColor& colour) const {
        const QImage image = label->grab().toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) == colour)
                    return true;
            }
        }
        return false;
    }

    // Events go to the window rather than to the label, so Qt picks the receiver as it does for a
    // real pointer, a mouse grab included.
    void moveTo(QPoint pointInWindow) { QTest::mouseMove(window.windowHandle(), pointInWindow); }
    void clickLink() {
        // The geometry is read at the time of the click because attaching shrinks the label to its
        // text. The label is a direct child, so its geometry is already in window coordinates.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, label->geometry().center());
    }

    // Members are destroyed in reverse order: the link goes first, then the opener it points to,
    // and last the window, which deletes the label. Moving the link above either would leave it
    // with a dangling pointer.
    QWidget window;
    QLabel* label;
    ScriptedOpener opener;
    HyperlinkControl link{nullptr, &opener};
};

TEST_F(HyperlinkTest, ShowsItsOwnTextAndLinksToItsUrl) {
    struct Case {
        const char* name;
        QString text, urlBefore, urlAfter;
        QString shown, url;
    };
    // In the first case the text has no scheme, so what is shown and what is opened differ. In the
    // second setUrl() is never called and the text serves as both. In the third the label is empty
    // and takes its text from the url.
    const Case cases[] = {
        {"url set after attach", QStringLiteral("packhound.example.org"), QString(),
         QStringLiteral("https://packhound.example.org"), QStringLiteral("packhound.example.org"),
         QStringLiteral("https://packhound.example.org")},
        {"text taken as url", QStringLiteral("https://packhound.example.org"), QString(), QString(),
         QStringLiteral("https://packhound.example.org"), QStringLiteral("https://packhound.example.org")},
        {"empty label shows the url", QString(), QStringLiteral("mailto:packhound@example.org"), QString(),
         QStringLiteral("mailto:packhound@example.org"), QStringLiteral("mailto:packhound@example.org")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLabel caseLabel(c.text, &window);
        HyperlinkControl caseLink(nullptr, &opener);
        // An empty string in a case means that setUrl() is not called at that point, not that the
        // url is cleared.
        if (!c.urlBefore.isEmpty())
            caseLink.setUrl(c.urlBefore);
        caseLink.attach(&caseLabel);
        if (!c.urlAfter.isEmpty())
            caseLink.setUrl(c.urlAfter);
        EXPECT_EQ(caseLabel.text(), c.shown);
        EXPECT_EQ(caseLink.url(), c.url);
        EXPECT_EQ(caseLabel.toolTip(), c.url);
        EXPECT_EQ(caseLabel.cursor().shape(), Qt::PointingHandCursor);
        EXPECT_TRUE(caseLabel.font().underline());
    }
}

// Attaching shrinks the label around its text while the side named by the alignment stays put. The
// expected rectangles are worked out from the starting one and the text's measured size.
TEST_F(HyperlinkTest, FitsToItsTextByItsAlignment) {
    using Expected = QRect (*)(QRect start, int w, int h);
    const Expected left = [](QRect s, int w, int h) { return QRect(s.left(), s.top(), w, h); };
    // QRect::right() is left + width - 1, hence the + 1. From x = 20 and width 300, right() is
    // 319; a text 150 wide then starts at 170 and still ends at 319.
    const Expected right = [](QRect s, int w, int h) { return QRect(s.right() + 1 - w, s.top(), w, h); };
    // Centred: the same whole pixels come off both sides, so an odd difference leaves one more.
    const Expected hcentre = [](QRect s, int w, int h) {
        // Integer division drops the odd pixel. Width 301 with a text of 150 gives a cut of 75 and
        // a result of 151, one wider than the text; width 300 gives exactly 150.
        const int cut = (s.width() - w) / 2;
        return QRect(s.left() + cut, s.top(), s.width() - 2 * cut, h);
    };
    const Expected vcentre = [](QRect s, int w, int h) {
        const int cut = (s.height() - h) / 2;
        return QRect(s.left(), s.top() + cut, w, s.height() - 2 * cut);
    };
    struct Case {
        Qt::Alignment alignment;
        Expected expected;
    };
    const Case cases[] = {
        {Qt::AlignLeft | Qt::AlignTop, left},
        {Qt::AlignRight | Qt::AlignTop, right},
        {Qt::AlignHCenter | Qt::AlignTop, hcentre},
        {Qt::AlignLeft | Qt::AlignVCenter, vcentre},
    };
    // Sizes of both parities, so that one of them leaves an odd difference to the text.
    for (const QRect& start : {QRect(20, 10, 300, 40), QRect(20, 10, 301, 41)}) {
        for (const Case& c : cases) {
            QLabel caseLabel(QStringLiteral("packhound@example.org"), &window);
            caseLabel.setAlignment(c.alignment);
            caseLabel.setGeometry(start);
            HyperlinkControl caseLink(nullptr, &opener);
            caseLink.attach(&caseLabel);
            // Measured after attach() with the label's own font, so the numbers belong to the font
            // the link left in place.
            const QFontMetrics metrics(caseLabel.font());
            const int w = metrics.horizontalAdvance(caseLabel.text());
            const int h = metrics.height();
            // A text as wide as the label would leave nothing to cut, and the alignments could no
            // longer be told apart.
            ASSERT_LT(w, start.width());
            EXPECT_EQ(caseLabel.geometry(), c.expected(start, w, h))
                << int(c.alignment) << " " << start.width();
        }
    }
}

TEST_F(HyperlinkTest, ColoursFollowHoverAndVisits) {
    attach();
    showWindow();
    const QColor unvisited(0, 0, 238);
    const QColor visited(85, 26, 139);
    const QColor hover = link.colourHover();
    // Were the hover colour equal to one of the others, the pixel checks below would pass whatever
    // state the link was in.
    ASSERT_NE(hover, unvisited);
    ASSERT_NE(hover, visited);
    EXPECT_TRUE(labelShows(unvisited));

    moveTo(label->geometry().center());
    EXPECT_TRUE(link.isHovering());
    EXPECT_TRUE(labelShows(hover));
    EXPECT_FALSE(labelShows(unvisited));

    // Leaving is seen through the capture: the move outside the label still reaches the link.
    moveTo(QPoint(5, 150));
    EXPECT_FALSE(link.isHovering());
    EXPECT_TRUE(labelShows(unvisited));
    EXPECT_FALSE(labelShows(hover));

    // From here the scripted desktop accepts the target, which is what turns the click into a
    // visit.
    opener.desktopOpens = true;
    clickLink();
    EXPECT_TRUE(link.isVisited());
    // Hover wins over visited, as the lines below show, so the pointer has to leave before the
    // visited colour can be seen.
    moveTo(QPoint(5, 150));
    EXPECT_TRUE(labelShows(visited));
    moveTo(label->geometry().center());
    EXPECT_TRUE(labelShows(hover));
    moveTo(QPoint(5, 150));
    EXPECT_TRUE(labelShows(visited));
}

TEST_F(HyperlinkTest, FallbackCommandCutsAtThePlaceholderAndAddsTheTargetAsOneArgument) {
    // Holds a space, quotes and shell characters on purpose. The target must come out as a single
    // list element with none of them split or interpreted.
    const QString target = QStringLiteral("https://packhound.example.org/a b;rm -rf ~ \"$(x)\"");
    struct Case {
        QString line;
        QStringList expected;
    };
    // The line is cut at the placeholder and what follows is lost: in the third case "--private"
    // disappears. In the case with "%f" and a quoted "%u", the cut is at the quoted one, so
    // "--tab" survives and the bare code is dropped.
    const Case cases[] = {
        {QStringLiteral("/usr/bin/webby \"%u\""), {QStringLiteral("/usr/bin/webby"), target}},
        {QStringLiteral("/usr/bin/webby %U"), {QStringLiteral("/usr/bin/webby"), target}},
        {QStringLiteral("\"/opt/Web Browser/webby\" --new-window %u --private"),
         {QStringLiteral("/opt/Web Browser/webby"), QStringLiteral("--new-window"), target}},
        // Without a placeholder the target goes at the end.
        {QStringLiteral("webby --new-window"),
         {QStringLiteral("webby"), QStringLiteral("--new-window"), target}},
        // A quoted placeholder wins over an earlier bare one.
        {QStringLiteral("webby %f --tab \"%u\""), {QStringLiteral("webby"), QStringLiteral("--tab"), target}},
        // Codes with nothing to stand for are dropped; "%%" is a percent sign.
        {QStringLiteral("env RATE=100%% webby %i %c %u"),
         {QStringLiteral("env"), QStringLiteral("RATE=100%"), QStringLiteral("webby"), target}},
        // A line that names no program never runs the target itself.
        {QStringLiteral("%u"), {}},
        {QStringLiteral("\"%U\" --x"), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HyperlinkControl::fallbackCommand(c.line, target), c.expected) << c.line.toStdString();
}

TEST_F(HyperlinkTest, ClickTriesTheDesktopThenTheWebPageCommandAndReportsFailure) {
    const QString prefix = QStringLiteral("Unable to open hyperlink:\n\n");
    struct Case {
        const char* name;
        bool desktopOpens;
        QString command;
        bool starts;
        QStringList started;
        bool visited;
        QString message; // empty: no message
    };
    const QString url = QStringLiteral("https://packhound.example.org");
    // The first case also has a command that would start, so its empty started list proves that
    // the desktop is asked first and the command is left alone once it succeeds.
    const Case cases[] = {
        {"desktop opens", true, QStringLiteral("webby %u"), true, {}, true, QString()},
        {"command starts",
         false,
         QStringLiteral("webby \"%u\""),
         true,
         {QStringLiteral("webby"), url},
         true,
         QString()},
        {"no command",
         false,
         QString(),
         false,
         {},
         false,
         prefix + QStringLiteral("There is no application associated\nwith the given filename extension.")},
        {"command fails",
         false,
         QStringLiteral("/nonexistent/webby %u"),
         false,
         {QStringLiteral("/nonexistent/webby"), url},
         false,
         prefix + QStringLiteral("The specified file was not found.")},
    };
    // Without a display name of its own the application falls back to this name, which gives the
    // title check at the end a known text.
    QCoreApplication::setApplicationName(QStringLiteral("Packhound"));
    attach();
    link.setUrl(url);
    showWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned in place: the link keeps its pointer to this object, while the calls recorded
        // by the previous case are cleared.
        opener = ScriptedOpener();
        opener.desktopOpens = c.desktopOpens;
        opener.command = c.command;
        opener.starts = c.starts;
        // A link followed before shows as not followed after a failure.
        link.setVisited(true);
        // Has to exist before the click, which may not return until the box is answered. A new one
        // for each case keeps an earlier message from counting again.
        MessageBoxCatcher catcher;
        clickLink();
        // Takes the pointer off the link, so that the colour checked below is the visited or
        // unvisited one and not the hover colour.
        moveTo(QPoint(5, 150));
        // Asserted rather than expected, because front() on an empty list is undefined.
        ASSERT_EQ(opener.desktopTargets.size(), 1);
        EXPECT_EQ(opener.desktopTargets.front(), QUrl(url));
        EXPECT_EQ(opener.started, c.started);
        EXPECT_EQ(link.isVisited(), c.visited);
        EXPECT_TRUE(labelShows(c.visited ? link.colourVisited() : link.colourUnvisited()));
        if (c.message.isEmpty()) {
            EXPECT_FALSE(catcher.text.has_value());
            continue;
        }
        ASSERT_TRUE(catcher.text.has_value());
        EXPECT_EQ(*catcher.text, c.message);
        EXPECT_EQ(catcher.icon, QMessageBox::Warning);
        EXPECT_EQ(catcher.buttons, QMessageBox::Ok);
        EXPECT_EQ(catcher.title, QGuiApplication::applicationDisplayName());
    }
}

TEST_F(HyperlinkTest, ErrorTextsKeepTheirExactWording) {
    // The trailing space after "occurred." and the line breaks are part of the wording. Codes
    // without a text of their own, here 33 and -1, give their number, sign included.
    const std::pair<int, QString> cases[] = {
        {0, QStringLiteral("The operating system is out\nof memory or resources.")},
        {26, QStringLiteral("A sharing violation occurred. ")},
        {30, QStringLiteral("The DDE transaction could not\nbe completed because other DDE transactions\n"
                            "were being processed.")},
        {33, QStringLiteral("Unknown Error (33) occurred.")},
        {-1, QStringLiteral("Unknown Error (-1) occurred.")},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(HyperlinkControl::errorText(code), text) << code;
}

// The desktop's handler for web pages, found as the desktop finds it, from a small XDG tree.
class WebPageCommandTest : public ::testing::Test {
protected:
    WebPageCommandTest() {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                                 "XDG_CURRENT_DESKTOP"}) {
            // qgetenv() returns an empty array for an unset variable as well as for an empty one,
            // so whether it was set is kept separately.
            m_saved.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
        }
        // All four directories point into the temporary tree, so the desktop settings of the
        // machine running the test can't change the result. Nothing exists there until a test
        // writes it.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(path("etc")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path("data")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(path("share")));
        qputenv("XDG_CURRENT_DESKTOP", "Plain:Other");
    }
    // The body runs before the members are destroyed, so the environment is restored while the
    // temporary directory still exists.
    ~WebPageCommandTest() override {
        for (const auto& [name, value, wasSet] : m_saved) {
            if (wasSet)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }

    QString path(const char* relative) const { return m_root.filePath(QString::fromLatin1(relative)); }

    // Creates the parent directories too. The file is closed, and so flushed, when the function
    // returns, which lets the test read it straight away.
    void write(const char* relative, const char* content) const {
        const QString file = path(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    }

    // The command goes into the entry as given, so a test that needs desktop-file escapes has to
    // write them itself.
    void entry(const char* relative, const char* exec) const {
        const QByteArray content =
            QByteArray("[Desktop Entry]\nType=Application\nName=W\nExec=") + exec + '\n';
        write(relative, content.constData());
    }

    QTemporaryDir m_root;
    std::vector<std::tuple<const char*, QByteArray, bool>> m_saved;
};

TEST_F(WebPageCommandTest, UsesTheDefaultApplicationForWebPages) {
    entry("share/applications/webby.desktop", "/opt/webby/webby --new-tab %u");
    entry("share/applications/other.desktop", "other %U");
    write("share/applications/mimeapps.list", "[Default Applications]\ntext/html=other.desktop;\n");
    // The user's list beats the one under share. Within it, the added association, the comment and
    // the text/plain line must not match, and missing.desktop is passed over because it has no
    // file, which leaves webby.desktop.
    write("config/mimeapps.list",
          "[Added Associations]\ntext/html=other.desktop;\n"
          "[Default Applications]\n# the user's "
          "choice\ntext/plain=other.desktop\ntext/html=missing.desktop;webby.desktop;\n");
    // The command comes back with its "%u" still in place; putting in the target is left to
    // fallbackCommand().
    EXPECT_EQ(DesktopLinkOpener().webPageCommand(), QStringLiteral("/opt/webby/webby --new-tab %u"));
}

TEST_F(WebPageCommandTest, DesktopSpecificChoiceComesFirst) {
    entry("data/applications/webby.desktop", "webby %u");
    // The C++ literal writes a backslash and an s into the file, the desktop-file escape for a
    // space, which the expected command shows as a real one.
    entry("data/applications/kiosk/web.desktop", "\"/opt/kiosk web/run\"\\s--fullscreen %U");
    write("config/mimeapps.list", "[Default Applications]\ntext/html=webby.desktop\n");
    // The file's prefix is the first name in XDG_CURRENT_DESKTOP, "Plain", in lower case. The dash
    // in kiosk-web.desktop stands for a subdirectory, so the entry is found at kiosk/web.desktop.
    write("config/plain-mimeapps.list", "[Default Applications]\ntext/html=kiosk-web.desktop\n");
    EXPECT_EQ(DesktopLinkOpener().webPageCommand(), QStringLiteral("\"/opt/kiosk web/run\" --fullscreen %U"));
}

TEST_F(WebPageCommandTest, FallsBackToAnyHandlerAndElseToNothing) {
    // With the tree still empty there is no default and no handler, and the answer is an empty
    // string rather than an error.
    EXPECT_EQ(DesktopLinkOpener().webPageCommand(), QString());
    entry("share/applications/webby.desktop", "webby %u");
    // No mimeapps.list exists in this test, so the handler can be found through the cache alone.
    write("share/applications/mimeinfo.cache", "[MIME Cache]\ntext/html=webby.desktop;\n");
    EXPECT_EQ(DesktopLinkOpener().webPageCommand(), QStringLiteral("webby %u"));
}

} // namespace
