#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace packhound {

/// Every modal question and file choice goes through here, so that the logic around it runs
/// without a screen and tests can answer in the user's place. Texts are UTF-8, and so are the
/// paths chosen, as the file system takes them: a path in a message shows as it is named.
class Prompter {
public:
    enum class Icon { Information, Warning, Stop, Question };
    enum class Buttons { Ok, YesNo };
    enum class Answer { Ok, Yes, No };
    enum class FileMode { Open, Save };

    virtual ~Prompter() = default;

    /// Shows a message box and waits for the user's answer.
    virtual Answer messageBox(std::string_view text, std::string_view caption, Icon icon, Buttons buttons) = 0;
    /// Asks for a file; filters in the "Description (*.ext);;..." form. No value when cancelled.
    virtual std::optional<std::string> chooseFile(FileMode mode, std::string_view proposedName,
                                                  std::string_view filters) = 0;
};

} // namespace packhound
