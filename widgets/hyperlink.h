#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;

namespace packhound {

class LinkOpener;

/// Turns a label into a link: underlined text in link colours, a pointing hand, the target as
/// tooltip, and a click that opens the target with the desktop's handler.
class HyperlinkControl final : public QObject {
    Q_OBJECT
public:
    /// How opening a target went. A failure's value is the code of its error text; success keeps
    /// the system's value, the first above those codes.
    enum class OpenResult { FileNotFound = 2, NoAssociation = 31, Opened = 33 };

    /// Uses the given opener, or the desktop's when none is given; it must outlive the control.
    explicit HyperlinkControl(QObject* parent = nullptr, LinkOpener* opener = nullptr);
    ~HyperlinkControl() override;
    HyperlinkControl(const HyperlinkControl&) = delete;
    HyperlinkControl& operator=(const HyperlinkControl&) = delete;

    /// Binds the control to its label, which keeps showing its own text (or the url when empty).
    void attach(QLabel* label);
    QLabel* label() const;

    void setUrl(const QString& url);
    QString url() const { return m_url; }
    void setUnderline(bool underline);
    void setVisited(bool visited);
    bool isVisited() const { return m_visited; }
    bool isHovering() const { return m_hovering; }

    QColor colourUnvisited() const { return m_colourUnvisited; }
    QColor colourVisited() const { return m_colourVisited; }
    QColor colourHover() const { return m_colourHover; }

    /// Shrinks or grows the label to its text, keeping the edge or centre its alignment names.
    void fitToText();

    /// Opens the target with the desktop's handler, or else with the command for web pages.
    OpenResult openUrl(const QString& target);
    /// Tells the user in a message box that a link could not be opened.
    void reportError(OpenResult result);
    /// The message for a result code, without the common first line.
    static QString errorText(int code);
    /// The program and arguments that open the target with a registered command line: the line
    /// cut at its placeholder, then the target as one argument of its own. Empty without a program.
    static QStringList fallbackCommand(const QString& commandLine, const QString& target);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void click();
    void applyLinkFont();
    void applyColour();
    void stopHovering();

    /// The desktop's opener, when the control was given none.
    std::unique_ptr<LinkOpener> m_desktopOpener;
    LinkOpener* m_opener;
    // Held as a widget: while the label is being destroyed it is no longer a label, yet still
    // sends events through the filter.
    QPointer<QWidget> m_label;
    QString m_url;
    QColor m_colourUnvisited{0, 0, 238};
    QColor m_colourVisited{85, 26, 139};
    QColor m_colourHover;
    bool m_hovering = false;
    bool m_visited = false;
    bool m_underline = true;
    bool m_autoSize = true;
    bool m_pressed = false;
    QFont m_linkFont;
};

} // namespace packhound
