#pragma once

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;

namespace packhound {

/// Asks for the name of a channel to join; "&Join" is enabled only for a name that begins with
/// "#" or "&".
class JoinDialog final : public QDialog {
    Q_OBJECT
public:
    /// Template ids of the controls.
    static constexpr int ChannelId = 1039;
    static constexpr int JoinId = 1;
    static constexpr int CancelId = 2;
    static constexpr int kMaxChannelLength = 32;

    explicit JoinDialog(QWidget* parent = nullptr);
    JoinDialog(const JoinDialog&) = delete;
    JoinDialog& operator=(const JoinDialog&) = delete;

    /// The name as typed, in the client's code page.
    std::string channel() const;

    static bool isChannelName(const QString& text);

private:
    QLineEdit* m_channel;
    QPushButton* m_join;
};

} // namespace packhound
