#pragma once

#include "widgets/prompter.h"

class QWidget;

namespace packhound {

/// Questions and file choices as the desktop shows them: message boxes and file dialogs.
class QtPrompter final : public Prompter {
public:
    explicit QtPrompter(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    Answer messageBox(std::string_view text, std::string_view caption, Icon icon, Buttons buttons) override;
    std::optional<std::string> chooseFile(FileMode mode, std::string_view proposedName,
                                          std::string_view filters) override;

    /// From now on answers every question No (or Ok) and cancels every file choice, showing
    /// nothing: the program is ending and nobody is there to answer.
    void dismiss() { m_dismissed = true; }

private:
    QWidget* m_parent;
    bool m_dismissed = false;
};

} // namespace packhound
