#include "widgets/groupframe.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace packhound {

namespace {
// The title starts this far in from the left line, with a little room either side of its text.
constexpr int kTitleIndent = 6;
constexpr int kTitlePadding = 2;
// An etched line is two pixels wide.
constexpr int kLine = 2;
} // namespace

GroupFrame::GroupFrame(const QString& title, QWidget* parent) : QGroupBox(title, parent) { updateMargins(); }

QRect GroupFrame::frameRect() const { return rect().adjusted(0, fontMetrics().height() / 2, 0, 0); }

QRect GroupFrame::titleRect() const {
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, title());
    return {kTitleIndent, 0, text.width() + 2 * kTitlePadding, fontMetrics().height()};
}

void GroupFrame::updateMargins() {
    const int top = frameRect().top() + kLine;
    setContentsMargins(kLine, top, kLine, kLine);
}

void GroupFrame::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        updateMargins();
    QGroupBox::changeEvent(event);
}

void GroupFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect frame = frameRect();
    // Etched: a shadow line with a light line inside it.
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(frame.adjusted(0, 0, -2, -2));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.adjusted(1, 1, -1, -1));
    if (title().isEmpty())
        return;
    const QRect text = titleRect();
    painter.fillRect(text, palette().window());
    style()->drawItemText(&painter, text, Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(), title(),
                          QPalette::WindowText);
}

} // namespace packhound
