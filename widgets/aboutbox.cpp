/*
 * Builds a frameless dialog with scrolling credits on top, a read-only notice below and a bottom
 * row of two links around a hint. The constructor does nearly all the work: it sets the font,
 * derives the dialog units from it, places the controls, then attaches the links and starts the
 * credits. Both links share the opener passed in. The credits travel as one string whose separator
 * the constructor and creditsText() must agree on. Afterwards the box just paints its edge and
 * closes on a left click.
 */
#include "widgets/aboutbox.h"

#include "widgets/controlid.h"
#include "widgets/creditsscroller.h"
#include "widgets/dialogunits.h"
#include "widgets/hyperlink.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <qdrawutil.h>

namespace packhound {

namespace {

// The thin raised edge around the box, which has no title bar to show where it ends.
constexpr int kFrameWidth = 2;

// Each address comes as a pair: the text shown, without a scheme, and the full target that is
// opened. Change both together.
const QString kWebAddress = QStringLiteral("packhound.example.org");
const QString kWebTarget = QStringLiteral("https://packhound.example.org");
const QString kMailAddress = QStringLiteral("packhound@example.org");
const QString kMailTarget = QStringLiteral("mailto:packhound@example.org");

// Takes its rectangle in template units and returns a label owned by the box. At base units of 6
// by 13, (5, 180, 60, 10) becomes (8, 293, 90, 16) in pixels, and the frame then moves it to (10,
// 295). Plain text is set explicitly because a QLabel otherwise guesses whether its text is
// markup.
QLabel* addLabel(QWidget* box, const DialogUnits& units, const QString& text, Qt::Alignment alignment,
                 const QRect& template_) {
    auto* label = new QLabel(text, box);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    label->setGeometry(units.rect(template_.x(), template_.y(), template_.width(), template_.height())
                           .translated(kFrameWidth, kFrameWidth));
    return label;
}

} // namespace

AboutBox::AboutBox(QWidget* owner, LinkOpener* opener)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
    // Must come before the units are made, as they are measured from font().
    setFont(DialogUnits::dialogFont());
    setWindowTitle(QStringLiteral("About Packhound"));
    const DialogUnits units(font());
    // The frame is added outside the template area, so the controls keep their full size. At 6 by
    // 13 the template is 345 by 309 pixels and the box 349 by 313.
    setFixedSize(units.size(230, 190) + QSize(2 * kFrameWidth, 2 * kFrameWidth));
    const auto place = [&](QWidget* control, int x, int y, int width, int height) {
        control->setGeometry(units.rect(x, y, width, height).translated(kFrameWidth, kFrameWidth));
    };

    // Created in template order, which is also the order the focus moves in.
    m_credits = new CreditsScroller(this);
    setControlId(m_credits, CreditsId);
    place(m_credits, 0, 0, 230, 130);
    // The credits are no control of their own: a click on them is a click on the box.
    m_credits->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_notice = new QPlainTextEdit(this);
    setControlId(m_notice, NoticeId);
    // The rows meet without gaps: credits from 0 to 130, notice from 130 to 180 and the bottom row
    // from 180 to 190, the template's full height. A change to one height has to be made up in the
    // others.
    place(m_notice, 0, 130, 230, 50);
    m_notice->setReadOnly(true);
    m_notice->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    QLabel* web = addLabel(this, units, kWebAddress, Qt::AlignLeft | Qt::AlignTop, QRect(5, 180, 60, 10));
    setControlId(web, WebLinkId);
    QLabel* hint = addLabel(this, units, QStringLiteral("(click to dismiss)"),
                            Qt::AlignHCenter | Qt::AlignTop, QRect(87, 180, 55, 10));
    // Lets a click on the hint fall through to the box, which then closes as the hint says.
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Ends at 170 + 55 = 225, five units short of the right edge, to match the five units left of
    // the web link. Right alignment keeps that edge in place when the link shrinks the label to
    // its text.
    QLabel* mail =
        addLabel(this, units, kMailAddress, Qt::AlignRight | Qt::AlignTop, QRect(170, 180, 55, 10));
    setControlId(mail, MailLinkId);

    m_notice->setPlainText(noticeText());

    m_mailLink = new HyperlinkControl(this, opener);
    m_mailLink->attach(mail);
    // Needed because the label's text has no scheme: without its own url, the link would use the
    // bare address as its target.
    m_mailLink->setUrl(kMailTarget);
    m_mailLink->setUnderline(true);

    m_webLink = new HyperlinkControl(this, opener);
    m_webLink->attach(web);
    m_webLink->setUrl(kWebTarget);
    m_webLink->setUnderline(true);

    // The separator must be the character creditsText() joins with.
    m_credits->setText(creditsText(), QLatin1Char('|'));
    m_credits->setSpeed(2, 0);
    m_credits->setColour(0, QColor(15, 15, 63));
    m_credits->setColour(1, QColor(191, 191, 79));
    m_credits->setTransparentBitmaps(true);
    // Started last, once the text, speed and colours are set.
    m_credits->start();
}

AboutBox::~AboutBox() = default;

// Also receives clicks on the credits and the hint, which are transparent to the mouse. Buttons
// other than the left go on to the base class.
void AboutBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        accept();
        return;
    }
    QDialog::mouseReleaseEvent(event);
}

void AboutBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Without a fill brush this draws the raised edge alone. It stays visible because every
    // control is shifted inwards by kFrameWidth.
    qDrawWinPanel(&painter, rect(), palette(), false);
}

// Each entry is one line, and an empty entry is a blank one. A character appended to the text
// marks its style. No entry may contain '|', or it would be split in two.
QString AboutBox::creditsText() {
    const QString title = QStringLiteral("\t");
    const QString heading = QStringLiteral("\n");
    const QString subheading = QStringLiteral("\r");
    QStringList entries{
        QStringLiteral("Packhound") + title,
        QStringLiteral("IDB_COIN16^"),
        QStringLiteral("Version ") + QStringLiteral(PACKHOUND_VERSION),
        QStringLiteral("by the Packhound developers") + heading,
        QStringLiteral("after the first Packhound, by the same crew"),
        QString(),
        QString(),
        QStringLiteral("Ideas, bug reports or a kind word?"),
        QStringLiteral("We read every mail sent to"),
        kMailAddress,
        QString(),
        QString(),
        QStringLiteral("Helped with this version") + subheading,
        QStringLiteral("everyone who filed an issue"),
        QString(),
        QStringLiteral("Helped with the first version") + subheading,
        QStringLiteral("the first testers on #packhound"),
        QStringLiteral("the bot keepers who let us listen"),
        QStringLiteral("whoever wrote the first offer list"),
        QStringLiteral("everyone who ever heard \"try again\""),
        QString(),
        QStringLiteral("Dedicated to") + heading,
        QStringLiteral("everyone who has waited"),
        QStringLiteral("for a pack to finish"),
        QStringLiteral("at three kilobytes a second"),
        QStringLiteral("*") + subheading,
        QStringLiteral("and to every bot"),
        QStringLiteral("that answered"),
        QStringLiteral("on the first ask"),
        QString(),
        QStringLiteral("Greetings") + heading,
        QStringLiteral("#packhound") + subheading,
        QStringLiteral("for the long nights of testing"),
        QStringLiteral("Rover") + subheading,
        QStringLiteral("the demo bot that never says no"),
    };
    // Blank lines that hold the closing line apart from the greetings; the loop after it adds more
    // behind it.
    for (int i = 0; i < 14; ++i)
        entries += QString();
    entries += QStringLiteral("*** fin ***") + subheading;
    for (int i = 0; i < 12; ++i)
        entries += QString();
    // Empty entries survive the join as adjacent separators: "a" followed by two empty entries
    // becomes "a||".
    return entries.join(QLatin1Char('|'));
}

QString AboutBox::noticeText() {
    // The pieces join into one paragraph without line breaks, so the edit wraps it to its own
    // width. Each piece but the last needs its trailing space.
    return QStringLiteral(
        "Packhound is free of charge for anyone to use, at home or at work. You may copy it and pass it "
        "on to others, as long as you pass it on whole and unchanged, with this notice, and ask nothing "
        "for it. Packhound comes without any warranty: you use it at your own risk, and the Packhound "
        "developers are not liable for any loss or damage that comes from using it. Packhound only "
        "catalogues what bots offer; what you request from them, and whether you may, is up to you.");
}

} // namespace packhound
