/*
 * Makes a plain label act as a link and opens its target on a click. After attach installs the
 * event filter, mouse events run through eventFilter, which keeps the hover state with a mouse
 * grab and turns a press and release on the label into click. That calls openUrl, which asks the
 * opener for the desktop's handler and then for a registered command line, and the result either
 * marks the link visited or is reported in a message box. Colour, font and size are derived again
 * from the stored flags by small helpers that work on the attached label, so setters called
 * earlier only store their value.
 */
#include "widgets/hyperlink.h"

#include "widgets/desktoplinkopener.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QUrl>

#include <algorithm>

namespace packhound {

namespace {

// The field codes a desktop entry's command line puts where the target goes.
const QStringList& targetPlaceholders() {
    static const QStringList codes{QStringLiteral("%u"), QStringLiteral("%U"), QStringLiteral("%f"),
                                   QStringLiteral("%F")};
    return codes;
}

// Returns the lowest position at which one of the needles starts, or -1 when none occurs; the
// order of the needles does not matter.
qsizetype firstOf(const QString& line, const QStringList& needles) {
    qsizetype first = -1;
    for (const QString& needle : needles) {
        const qsizetype at = line.indexOf(needle);
        if (at >= 0 && (first < 0 || at < first))
            first = at;
    }
    return first;
}

// Other field codes (icon, name, file location) have nothing to stand for here and are dropped.
bool isFieldCode(const QString& argument) {
    // "%%" does not match, since its second character is no letter, so an escaped percent sign
    // survives until fallbackCommand unescapes it.
    return argument.size() == 2 && argument.at(0) == QLatin1Char('%') && argument.at(1).isLetter();
}

} // namespace

// m_opener may take its pointer from m_desktopOpener, so that member has to stay declared before
// it. The hover colour is read from the palette once, here, and does not follow later palette
// changes.
HyperlinkControl::HyperlinkControl(QObject* parent, LinkOpener* opener)
    : QObject(parent), m_desktopOpener(opener != nullptr ? nullptr : std::make_unique<DesktopLinkOpener>()),
      m_opener(opener != nullptr ? opener : m_desktopOpener.get()),
      m_colourHover(QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight)) {}

HyperlinkControl::~HyperlinkControl() {
    // The pointer is null if the label was destroyed first. Otherwise a label still holding the
    // grab would keep the mouse with no filter left to release it.
    if (m_label != nullptr) {
        m_label->removeEventFilter(this);
        if (QWidget::mouseGrabber() == m_label)
            m_label->releaseMouse();
    }
}

void HyperlinkControl::attach(QLabel* label) {
    m_label = label;
    label->setTextFormat(Qt::PlainText);
    // Without tracking, moves arrive only while a button is held, and hovering would never start.
    label->setMouseTracking(true);
    label->installEventFilter(this);
    // Text and url fill in for each other: a url set beforehand is kept, and a missing one is
    // taken from the text. This comes before the sizing and the tooltip, which use the results.
    if (m_url.isEmpty())
        m_url = label->text();
    if (label->text().isEmpty())
        label->setText(m_url);
    // The font goes first because fitToText measures with m_linkFont.
    applyLinkFont();
    applyColour();
    fitToText();
    label->setCursor(Qt::PointingHandCursor);
    label->setToolTip(m_url);
}

QLabel* HyperlinkControl::label() const {
    // Null before attach and once the label has been destroyed, hence the check in fitToText.
    return qobject_cast<QLabel*>(m_label.data());
}

// Changes the target and tooltip but not the text shown. Before attach the url is only stored.
void HyperlinkControl::setUrl(const QString& url) {
    m_url = url;
    if (m_label == nullptr)
        return;
    fitToText();
    m_label->setToolTip(m_url);
}

void HyperlinkControl::setUnderline(bool underline) {
    m_underline = underline;
    if (m_label == nullptr)
        return;
    applyLinkFont();
    m_label->update();
}

void HyperlinkControl::setVisited(bool visited) {
    m_visited = visited;
    if (m_label == nullptr)
        return;
    applyColour();
    // Paints at once rather than through the event queue, so after a failed click the new colour
    // shows before the message box opens.
    m_label->repaint();
}

void HyperlinkControl::applyLinkFont() {
    // Starts from the label's own font, so family and size are kept and only the underline
    // changes.
    m_linkFont = m_label->font();
    m_linkFont.setUnderline(m_underline);
    m_label->setFont(m_linkFont);
}

void HyperlinkControl::applyColour() {
    // Hovering wins over visited, so a visit made under the pointer shows its colour only after
    // the pointer leaves.
    const QColor& colour = m_hovering ? m_colourHover : m_visited ? m_colourVisited : m_colourUnvisited;
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, colour);
    m_label->setPalette(palette);
}

void HyperlinkControl::fitToText() {
    QLabel* shown = label();
    if (!m_autoSize || shown == nullptr)
        return;
    QRect rect = shown->geometry();
    const QFontMetrics metrics(m_linkFont);
    const int w = metrics.horizontalAdvance(shown->text());
    const int h = metrics.height();
    const Qt::Alignment alignment = shown->alignment();

    // Centred labels lose (or gain) the same whole pixels on both sides, so an odd difference
    // leaves them one pixel larger than the text.
    if (alignment.testFlag(Qt::AlignVCenter)) {
        // A label 30 high with text 16 high gives 7 and loses 7 pixels at top and bottom. One 10
        // high gives -3 and grows by 3 on both sides.
        const int shrink = (rect.height() - h) / 2;
        rect.adjust(0, shrink, 0, -shrink);
    } else {
        rect.setHeight(h);
    }

    if (alignment.testFlag(Qt::AlignHCenter)) {
        const int shrink = (rect.width() - w) / 2;
        rect.adjust(shrink, 0, -shrink, 0);
    } else if (alignment.testFlag(Qt::AlignRight)) {
        // QRect's right edge is left + width - 1. With left 10 and width 100 it is 109; for text
        // 60 wide, left becomes 50 and the right edge stays at 109.
        rect.setLeft(rect.right() + 1 - w);
    } else {
        rect.setWidth(w);
    }
    shown->setGeometry(rect);
}

HyperlinkControl::OpenResult HyperlinkControl::openUrl(const QString& target) {
    // fromUserInput completes a bare host name with a scheme. The fallback below gets the target
    // exactly as passed in.
    if (m_opener->openWithDesktop(QUrl::fromUserInput(target)))
        return OpenResult::Opened;
    const QString commandLine = m_opener->webPageCommand();
    if (commandLine.isEmpty())
        return OpenResult::NoAssociation;
    QStringList arguments = fallbackCommand(commandLine, target);
    if (arguments.isEmpty())
        return OpenResult::NoAssociation;
    // The list holds at least the program and the target here, so taking the first entry is valid.
    const QString program = arguments.takeFirst();
    return m_opener->startDetached(program, arguments) ? OpenResult::Opened : OpenResult::FileNotFound;
}

QStringList HyperlinkControl::fallbackCommand(const QString& commandLine, const QString& target) {
    QStringList quoted;
    for (const QString& code : targetPlaceholders())
        quoted += QLatin1Char('"') + code + QLatin1Char('"');
    // Quoted codes are sought first, since cutting at the bare code inside quotes would leave an
    // opening quote in the head. For viewer %i --open "%u" --new the result is viewer, --open and
    // the target: %i is dropped, and so is everything after the placeholder.
    qsizetype cut = firstOf(commandLine, quoted);
    if (cut < 0)
        cut = firstOf(commandLine, targetPlaceholders());
    // Without a placeholder the whole line is kept and the target goes at its end.
    const QString head = cut < 0 ? commandLine : commandLine.left(cut);

    // The target travels as one argument of its own and never meets a shell, so no character in
    // it can end the argument or start another command.
    QStringList arguments = QProcess::splitCommand(head);
    // Must precede the unescaping: "%%i" stands for a literal "%i", which would be dropped if it
    // were unescaped first.
    arguments.erase(std::remove_if(arguments.begin(), arguments.end(), isFieldCode), arguments.end());
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    // Happens for a blank line or one that begins with its placeholder.
    if (arguments.isEmpty())
        return {};
    arguments += target;
    return arguments;
}

QString HyperlinkControl::errorText(int code) {
    // reportError passes the enumerator's value, so FileNotFound picks 2 and NoAssociation picks
    // 31.
    switch (code) {
    case 0:
        return QStringLiteral("The operating system is out\nof memory or resources.");
    case 2:
        return QStringLiteral("The specified file was not found.");
    case 3:
        return QStringLiteral("The specified path was not found.");
    case 5:
        return QStringLiteral("The operating system denied\naccess to the specified file.");
    case 8:
        return QStringLiteral("There was not enough memory to complete the operation.");
    case 11:
        return QStringLiteral("The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).");
    case 26:
        return QStringLiteral("A sharing violation occurred. ");
    case 27:
        return QStringLiteral("The filename association is\nincomplete or invalid.");
    case 28:
        return QStringLiteral("The DDE transaction could not\nbe completed because the request timed out.");
    case 29:
        return QStringLiteral("The DDE transaction failed.");
    case 30:
        return QStringLiteral("The DDE transaction could not\nbe completed because other DDE transactions\n"
                              "were being processed.");
    case 31:
        return QStringLiteral("There is no application associated\nwith the given filename extension.");
    case 32:
        return QStringLiteral("The specified dynamic-link library was not found.");
    default:
        return QStringLiteral("Unknown Error (%1) occurred.").arg(code);
    }
}

void HyperlinkControl::reportError(OpenResult result) {
    // The box belongs to the label's top-level window; without a label it has no owner.
    QWidget* owner = m_label != nullptr ? m_label->window() : nullptr;
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                    QStringLiteral("Unable to open hyperlink:\n\n") + errorText(static_cast<int>(result)),
                    QMessageBox::Ok, owner);
    box.exec();
}

void HyperlinkControl::click() {
    const OpenResult result = openUrl(m_url);
    if (result == OpenResult::Opened) {
        setVisited(true);
        return;
    }
    QApplication::beep();
    // The message box needs the mouse; a link that still held it would leave the box deaf.
    if (m_hovering)
        stopHovering();
    // A failure also clears the mark of an earlier successful visit.
    setVisited(false);
    reportError(result);
}

void HyperlinkControl::stopHovering() {
    // Cleared first: applyColour reads it, and a Leave or Hide arriving during the release then
    // finds nothing to do.
    m_hovering = false;
    if (QWidget::mouseGrabber() == m_label)
        m_label->releaseMouse();
    applyColour();
    m_label->repaint();
}

bool HyperlinkControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_label)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        // The grab keeps moves coming once the pointer has left, which is how leaving is noticed.
        const auto* move = static_cast<QMouseEvent*>(event);
        // The first move over the label starts the hover; no Enter event is needed.
        if (!m_hovering) {
            m_hovering = true;
            applyColour();
            m_label->repaint();
            m_label->grabMouse();
        } else if (!m_label->rect().contains(move->position().toPoint())) {
            stopHovering();
        }
        return false;
    }
    case QEvent::Leave:
    case QEvent::Hide:
        // A label hidden under the pointer gets no move outside it, so the grab has to end here.
        if (m_hovering)
            stopHovering();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Clicks on a link are the link's: they must not reach the dialog behind it.
        const auto* press = static_cast<QMouseEvent*>(event);
        // The second press of a quick pair arrives as a double click and is counted like the
        // first, so its release clicks too.
        if (press->button() == Qt::LeftButton)
            m_pressed = true;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* release = static_cast<QMouseEvent*>(event);
        // The press must have begun on the label and the release must fall inside it; dragging off
        // before letting go cancels the click.
        const bool clicked = m_pressed && release->button() == Qt::LeftButton &&
                             m_label->rect().contains(release->position().toPoint());
        // Reset before click, which may run a message box's event loop and let further events in
        // here. Releasing another button also ends the press.
        m_pressed = false;
        if (clicked)
            click();
        return true;
    }
    default:
        return false;
    }
}

} // namespace packhound
