#pragma once

#include "catalogue/cataloguehost.h"
#include "catalogue/progress.h"

#include <string>
#include <vector>

namespace packhound {

/// A catalogue host without a window: it keeps every log line and the progress bar's state.
class HeadlessHost final : public CatalogueHost {
public:
    void appendLog(std::string_view text) override { m_log.emplace_back(text); }
    void showProgress(Progress progress) override { m_progress = progress; }

    const std::vector<std::string>& log() const { return m_log; }
    const Progress& progress() const { return m_progress; }

private:
    std::vector<std::string> m_log;
    Progress m_progress;
};

} // namespace packhound
