#include "mainwindow/windowhost.h"

#include "mainwindow/activitylog.h"

#include <QProgressBar>

namespace packhound {

WindowHost::WindowHost(ActivityLog& log, QProgressBar& bar) : m_log(log), m_bar(bar) {
    showProgress({});
}

void WindowHost::appendLog(std::string_view text) {
    m_log.append(text);
}

void WindowHost::showProgress(Progress progress) {
    m_progress = progress;
    // An empty range would make Qt's bar run its "busy" animation; an empty bar is what it means.
    const int maximum = m_progress.maximum();
    m_bar.setRange(0, maximum > 0 ? maximum : 1);
    m_bar.setValue(m_progress.position());
}

} // namespace packhound
