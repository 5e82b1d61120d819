#pragma once

#include <QDialog>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace packhound {

class Prompter;
class Settings;

/// The Preferences dialog over the one settings record: it shows the record's values when built,
/// and Save copies the controls back and writes the record to the store. A Save whose number
/// field fails its check changes neither the record nor the store; Cancel changes nothing.
class PreferencesDialog final : public QDialog {
    Q_OBJECT
public:
    /// The ids of the dialog's controls in its template (resource 131).
    enum ControlId {
        JoinListId = 1025,
        NewChannelId = 1026,
        AddChannelId = 1027,
        DeleteChannelId = 1028,
        BotListId = 1010,
        NewPatternId = 1037,
        AddPatternId = 1038,
        DeletePatternId = 1039,
        BeOsId = 1048,
        MechaniqueId = 1049,
        AutoJoinId = 1031,
        AutoAskId = 1030,
        TimeoutId = 1029,
        AutoPartId = 1057,
        PurgeId = 1058,
        PartOnQuitId = 1073,
        UnloadOnQuitId = 1072,
        DdeServerId = 1060,
        ListCommandId = 1064,
        GetCommandId = 1066,
        EnableNagsId = 1075,
        NagRetriesId = 1076,
        NagDelayId = 1077,
        LinesPerBotId = 1090,
        TransfersAtOnceId = 1091,
        FailOverId = 1092,
        SaveId = 1,
        CancelId = 2,
    };

    /// Message boxes (the channel checks, the number ranges) go through the prompter.
    PreferencesDialog(Settings& settings, Prompter& prompter, QWidget* owner = nullptr);
    PreferencesDialog(const PreferencesDialog&) = delete;
    PreferencesDialog& operator=(const PreferencesDialog&) = delete;

    /// Save: checks the number fields, then copies every control into the record, writes it and
    /// closes. On a failed check the dialog stays open with the focus on the field.
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void showRecord();
    void addChannel();
    void addPattern();
    /// The whole number in the field when it lies in the range; otherwise the range message, the
    /// focus on the field, and nothing.
    std::optional<int> checkedNumber(QLineEdit* field, int minimum, int maximum);

    Settings& m_settings;
    Prompter& m_prompter;

    QListWidget* m_joinList = nullptr;
    QLineEdit* m_newChannel = nullptr;
    QPushButton* m_addChannel = nullptr;
    QPushButton* m_deleteChannel = nullptr;
    QListWidget* m_botList = nullptr;
    QLineEdit* m_newPattern = nullptr;
    QPushButton* m_addPattern = nullptr;
    QPushButton* m_deletePattern = nullptr;
    QRadioButton* m_beOs = nullptr;
    QRadioButton* m_mechanique = nullptr;
    QCheckBox* m_autoJoin = nullptr;
    QCheckBox* m_autoAsk = nullptr;
    QLineEdit* m_timeout = nullptr;
    QCheckBox* m_autoPart = nullptr;
    QCheckBox* m_purge = nullptr;
    QCheckBox* m_partOnQuit = nullptr;
    QCheckBox* m_unloadOnQuit = nullptr;
    QLineEdit* m_ddeServer = nullptr;
    QLineEdit* m_listCommand = nullptr;
    QLineEdit* m_getCommand = nullptr;
    QCheckBox* m_enableNags = nullptr;
    QLineEdit* m_nagRetries = nullptr;
    QLineEdit* m_nagDelay = nullptr;
    QLineEdit* m_linesPerBot = nullptr;
    QLineEdit* m_transfersAtOnce = nullptr;
    QCheckBox* m_failOver = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace packhound
