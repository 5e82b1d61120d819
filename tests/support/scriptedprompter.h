#pragma once

#include "widgets/prompter.h"

#include <deque>
#include <string>
#include <vector>

namespace packhound::test {

/// Answers questions and file choices in the user's place, in the order queued, and keeps what
/// was shown. An unqueued question is answered No (or Ok), an unqueued file choice is cancelled.
class ScriptedPrompter final : public Prompter {
public:
    struct Shown {
        std::string text, caption;
        Icon icon;
        Buttons buttons;
    };

    void queueAnswer(Answer answer) { m_answers.push_back(answer); }
    void queueFile(std::optional<std::string> file) { m_files.push_back(std::move(file)); }

    Answer messageBox(std::string_view text, std::string_view caption, Icon icon, Buttons buttons) override {
        shown.push_back({std::string(text), std::string(caption), icon, buttons});
        if (m_answers.empty())
            return buttons == Buttons::Ok ? Answer::Ok : Answer::No;
        const Answer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    std::optional<std::string> chooseFile(FileMode, std::string_view proposedName, std::string_view filters) override {
        proposals.push_back({std::string(proposedName), std::string(filters)});
        if (m_files.empty())
            return std::nullopt;
        auto file = m_files.front();
        m_files.pop_front();
        return file;
    }

    std::vector<Shown> shown;
    std::vector<std::pair<std::string, std::string>> proposals;

private:
    std::deque<Answer> m_answers;
    std::deque<std::optional<std::string>> m_files;
};

} // namespace packhound::test
