#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace packhound {

/// The modeless Find window: a text, "Include nicks", "Find Next >>" and "&Close". It keeps
/// nothing between windows; each press of "Find Next >>" hands the text and the option to the
/// search it was given. It deletes itself when closed.
class FindDialog final : public QDialog {
    Q_OBJECT
public:
    /// The ids of the window's controls in its dialog template (resource 213).
    enum ControlId { TextId = 1080, IncludeNicksId = 1087, FindNextId = 1079, CloseId = 1 };
    using Search = std::function<void(const QString& text, bool includeNicks)>;

    FindDialog(QWidget* owner, Search search);
    FindDialog(const FindDialog&) = delete;
    FindDialog& operator=(const FindDialog&) = delete;

    QLineEdit* text() const { return m_text; }
    QCheckBox* includeNicks() const { return m_includeNicks; }
    QPushButton* findNext() const { return m_findNext; }
    QPushButton* closeButton() const { return m_close; }

private:
    Search m_search;
    QLineEdit* m_text;
    QCheckBox* m_includeNicks;
    QPushButton* m_findNext;
    QPushButton* m_close;
};

} // namespace packhound
