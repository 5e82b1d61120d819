#pragma once

#include "catalogue/cataloguehost.h"
#include "catalogue/progress.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace packhound {

/// A catalogue host without a window: it keeps every log line, the progress bar's state and the
/// time of the last change, and reads the time from a clock it is given.
class HeadlessHost final : public CatalogueHost {
public:
    using Clock = std::function<std::int64_t()>;

    /// Without a clock the system's calendar time is used.
    explicit HeadlessHost(Clock clock = {});

    void appendLog(std::string_view text) override { m_log.emplace_back(text); }
    void showProgress(Progress progress) override { m_progress = progress; }
    std::int64_t now() const override { return m_clock(); }
    void setLastActivity(std::int64_t when) override { m_lastActivity = when; }
    bool autoExpand() const override { return m_autoExpand; }

    void setAutoExpand(bool on) { m_autoExpand = on; }
    const std::vector<std::string>& log() const { return m_log; }
    const Progress& progress() const { return m_progress; }
    std::int64_t lastActivity() const override { return m_lastActivity; }

private:
    Clock m_clock;
    std::vector<std::string> m_log;
    Progress m_progress;
    std::int64_t m_lastActivity = 0;
    bool m_autoExpand = false;
};

} // namespace packhound
