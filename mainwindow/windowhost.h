#pragma once

#include "catalogue/cataloguehost.h"
#include "catalogue/progress.h"

#include <cstdint>
#include <functional>

class QProgressBar;

namespace packhound {

class ActivityLog;
class Settings;

/// The catalogue's view of the main window: the activity log, the progress bar that counts
/// answering bots, the time of the last change and "Auto Expand".
class WindowHost final : public CatalogueHost {
public:
    using Clock = std::function<std::int64_t()>;

    WindowHost(ActivityLog& log, QProgressBar& bar, const Settings& settings, Clock clock);

    void appendLog(std::string_view text) override;
    void showProgress(Progress progress) override;
    std::int64_t now() const override { return m_clock(); }
    void setLastActivity(std::int64_t when) override { m_lastActivity = when; }
    bool autoExpand() const override;

    std::int64_t lastActivity() const override { return m_lastActivity; }
    const Progress& progress() const { return m_progress; }

private:

    ActivityLog& m_log;
    QProgressBar& m_bar;
    const Settings& m_settings;
    Clock m_clock;
    Progress m_progress;
    std::int64_t m_lastActivity = 0;
};

} // namespace packhound
