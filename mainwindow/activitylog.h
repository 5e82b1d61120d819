#pragma once

#include <QObject>

#include <string>
#include <string_view>

class QPlainTextEdit;

namespace packhound {

/// The activity log over a read-only text box: the last 4096 bytes of everything appended, shown
/// as Latin-1 with its CR LF line breaks, and always scrolled to its end.
class ActivityLog final : public QObject {
    Q_OBJECT
public:
    /// Makes the view read-only and shows the (empty) log in it.
    explicit ActivityLog(QPlainTextEdit* view, QObject* parent = nullptr);
    ActivityLog(const ActivityLog&) = delete;
    ActivityLog& operator=(const ActivityLog&) = delete;

    /// Appends text (ANSI bytes; callers end lines with CR LF), cuts the front, scrolls to the end.
    void append(std::string_view text);
    /// The log's content, byte for byte.
    const std::string& text() const { return m_text; }
    QPlainTextEdit* view() const { return m_view; }

private:
    QPlainTextEdit* m_view;
    std::string m_text;
};

} // namespace packhound
