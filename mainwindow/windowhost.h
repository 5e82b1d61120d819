#pragma once

#include "catalogue/cataloguehost.h"
#include "catalogue/progress.h"

class QProgressBar;

namespace packhound {

class ActivityLog;

/// What the main window shows of the catalogue besides the tree: the activity log, and the
/// progress bar that counts answering bots.
class WindowHost final : public CatalogueHost {
public:
    WindowHost(ActivityLog& log, QProgressBar& bar);

    void appendLog(std::string_view text) override;
    void showProgress(Progress progress) override;

    const Progress& progress() const { return m_progress; }

private:
    ActivityLog& m_log;
    QProgressBar& m_bar;
    Progress m_progress;
};

} // namespace packhound
