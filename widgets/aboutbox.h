#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace packhound {

class CreditsScroller;
class HyperlinkControl;
class LinkOpener;

/// The About box: a small window without a title bar with the moving credits, the terms of use,
/// a web link and a mail link. A click anywhere but on the links and the terms closes it.
class AboutBox final : public QDialog {
    Q_OBJECT
public:
    /// The ids of the box's controls in its dialog template (resource 190).
    enum ControlId { CreditsId = 1070, NoticeId = 1046, WebLinkId = 1059, MailLinkId = 1055 };

    /// Builds the box, ready to show, with the credits already running; links open through the
    /// given opener, or the desktop's when none is given.
    explicit AboutBox(QWidget* owner = nullptr, LinkOpener* opener = nullptr);
    ~AboutBox() override;
    AboutBox(const AboutBox&) = delete;
    AboutBox& operator=(const AboutBox&) = delete;

    CreditsScroller* credits() const { return m_credits; }
    QPlainTextEdit* notice() const { return m_notice; }
    HyperlinkControl* webLink() const { return m_webLink; }
    HyperlinkControl* mailLink() const { return m_mailLink; }

    /// The credits in the scroller's format, entries divided by "|".
    static QString creditsText();
    /// The terms under which the program may be used and passed on.
    static QString noticeText();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CreditsScroller* m_credits;
    QPlainTextEdit* m_notice;
    HyperlinkControl* m_webLink;
    HyperlinkControl* m_mailLink;
};

} // namespace packhound
