#include "mainwindow/activitylog.h"

#include "catalogue/rollinglog.h"

#include <QPlainTextEdit>
#include <QScrollBar>

namespace packhound {

ActivityLog::ActivityLog(QPlainTextEdit* view, QObject* parent) : QObject(parent), m_view(view) {
    m_view->setReadOnly(true);
    m_view->clear();
}

void ActivityLog::append(std::string_view text) {
    appendRolling(m_text, text);
    // The bytes stay the truth; the box shows them with CR LF as its line break.
    QString shown = QString::fromLatin1(m_text.data(), static_cast<qsizetype>(m_text.size()));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_view->setPlainText(shown);
    QScrollBar* bar = m_view->verticalScrollBar();
    bar->setValue(bar->maximum());
}

} // namespace packhound
