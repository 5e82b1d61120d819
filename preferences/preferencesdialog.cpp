/*
 * Shows the settings record in a fixed-size dialog and copies the edited controls back when the
 * user saves. The constructor builds the controls and then fills them from the record; from there
 * on the controls hold the working copy, and the record stays untouched until accept() has passed
 * the number checks. The two lists are edited in place through add and delete buttons, so their
 * changes too reach the record on Save and are dropped on Cancel. The dialog keeps references to
 * the settings and the prompter, which must both outlive it.
 */
#include "preferences/preferencesdialog.h"

#include "settings/settings.h"
#include "widgets/controlid.h"
#include "widgets/dialogunits.h"
#include "widgets/groupframe.h"
#include "widgets/prompter.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace packhound {

namespace {

// The longest channel name the add check lets through, counting its leading # or &.
constexpr qsizetype kMaxChannelLength = 65;

// A sorted list box orders its items the way the desktop compares words: case aside first, so
// that "#Zeta" does not come before "#alpha".
class SortedItem final : public QListWidgetItem {
public:
    explicit SortedItem(const QString& text) : QListWidgetItem(text) {}
    // Texts that differ in case alone fall back to an exact comparison, so "#Chat" and "#chat"
    // have a fixed order instead of counting as equal.
    bool operator<(const QListWidgetItem& other) const override {
        const int folded = text().compare(other.text(), Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : text() < other.text();
    }
};

QListWidget* sortedList(QWidget* parent) {
    auto* list = new QListWidget(parent);
    // With sorting on, an added item goes to its sorted place, so callers add without looking for
    // a position.
    list->setSortingEnabled(true);
    return list;
}

void fill(QListWidget* list, const QStringList& items) {
    // Clearing deletes the old items; the list takes ownership of the new ones handed to
    // addItem().
    list->clear();
    for (const QString& item : items)
        list->addItem(new SortedItem(item));
}

QStringList itemsOf(const QListWidget* list) {
    QStringList items;
    // Rows are read from top to bottom, so the result has the list's sorted order and not the
    // order in which the items were entered.
    for (int i = 0; i < list->count(); ++i)
        items.append(list->item(i)->text());
    return items;
}

void deleteSelected(QListWidget* list) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    // A QListWidgetItem takes itself out of its list when deleted, so no separate removal is
    // needed. With nothing selected the button does nothing.
    if (!selected.isEmpty())
        delete selected.first();
}

// Check boxes are ticked for 1 only and give 1 or 0.
void setTicked(QCheckBox* box, int value) {
    // A stored 2, for instance, shows as unticked and goes back as 0 on the next Save.
    box->setChecked(value == 1);
}
int valueOf(const QCheckBox* box) {
    return box->isChecked() ? 1 : 0;
}

} // namespace

PreferencesDialog::PreferencesDialog(Settings& settings, Prompter& prompter, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_settings(settings), m_prompter(prompter) {
    setWindowTitle(QStringLiteral("Preferences"));
    // The font has to be set before createControls(), which measures its dialog units from font();
    // set later, the sizes would belong to another font.
    setFont(DialogUnits::dialogFont());
    createControls();
    showRecord();
}

void PreferencesDialog::createControls() {
    const DialogUnits units(font());
    setFixedSize(units.size(428, 159));

    // Controls sit in their group boxes, so a group's mnemonic reaches its first control; their
    // places are the template's, relative to the box. Creation follows the template, which is
    // also the order the focus moves in.
    QWidget* group = this;
    // `group` and `origin` are shared by the helpers below: box() switches both, and the controls
    // made after it become children of that box until the next call. The order of the calls
    // therefore decides the parent of each control.
    QPoint origin;
    const auto box = [&](const char* title, int x, int y, int width, int height) {
        auto* frame = new GroupFrame(QString::fromLatin1(title), this);
        frame->setGeometry(units.rect(x, y, width, height));
        group = frame;
        // The frame is a child of the dialog, so this is its corner in dialog pixels, the amount
        // put() has to take off again.
        origin = frame->geometry().topLeft();
    };
    // Coordinates are given relative to the dialog, turned into pixels, and then shifted into the
    // parent box. The join list at x 10 in a box at x 5 thus lies 5 units inside it. An id of 0
    // means the control gets none, as for the labels.
    const auto put = [&]<class Control>(Control* control, int id, int x, int y, int width, int height) {
        if (id != 0)
            setControlId(control, id);
        control->setGeometry(units.rect(x, y, width, height).translated(-origin));
        return control;
    };
    const auto label = [&](const char* text, int x, int y, int width, int height,
                           Qt::Alignment alignment = {}) {
        auto* shown = put(new QLabel(QString::fromLatin1(text), group), 0, x, y, width, height);
        shown->setAlignment(alignment | Qt::AlignVCenter);
        return shown;
    };
    const auto edit = [&](int id, int x, int y, int width, int height) {
        return put(new QLineEdit(group), id, x, y, width, height);
    };
    const auto check = [&](const char* text, int id, int x, int y, int width, int height) {
        return put(new QCheckBox(QString::fromLatin1(text), group), id, x, y, width, height);
    };
    const auto button = [&](const char* text, int id, int x, int y, int width, int height) {
        auto* pushed = put(new QPushButton(QString::fromLatin1(text), group), id, x, y, width, height);
        // Push buttons in a QDialog are auto-default unless told otherwise, and would take over
        // Enter whenever they had the focus. Turning this off leaves the role to Save.
        pushed->setAutoDefault(false);
        return pushed;
    };

    box("Autojoin &List", 5, 0, 82, 135);
    m_joinList = put(sortedList(group), JoinListId, 10, 12, 70, 78);
    m_newChannel = edit(NewChannelId, 10, 96, 70, 15);
    m_addChannel = button("&Add", AddChannelId, 9, 116, 30, 15);
    m_deleteChannel = button("&Del", DeleteChannelId, 50, 116, 30, 15);

    box("Possible Bot Name List", 87, 0, 82, 135);
    m_botList = put(sortedList(group), BotListId, 92, 12, 70, 79);
    m_newPattern = edit(NewPatternId, 92, 96, 70, 15);
    m_addPattern = button("&Add", AddPatternId, 91, 115, 30, 15);
    m_deletePattern = button("&Del", DeletePatternId, 132, 115, 30, 15);

    box("Visuals", 170, 0, 65, 35);
    m_beOs = put(new QRadioButton(QStringLiteral("BeOS"), group), BeOsId, 175, 10, 35, 10);
    m_mechanique = put(new QRadioButton(QStringLiteral("Mechanique"), group), MechaniqueId, 175, 20, 55, 10);

    box("Automation", 240, 0, 55, 35);
    m_autoJoin = check("Auto&join", AutoJoinId, 245, 10, 41, 10);
    m_autoAsk = check("Auto-&ask", AutoAskId, 245, 20, 44, 10);

    box("Listening", 170, 40, 125, 35);
    QLabel* timeoutLabel = label("Listen &Timeout", 177, 52, 47, 10);
    m_timeout = edit(TimeoutId, 227, 47, 20, 14);
    // The label's mnemonic moves the focus to its buddy, so Alt+T reaches the field; a label
    // cannot take the focus itself.
    timeoutLabel->setBuddy(m_timeout);
    label("minutes", 252, 52, 25, 8);
    label("(0 means never)", 212, 63, 52, 8);

    box("Actions", 296, 0, 125, 75);
    label("On timeout, I should...", 302, 10, 70, 8);
    m_autoPart = check("Part autojoined channels", AutoPartId, 312, 18, 94, 10);
    m_purge = check("Purge dead bots", PurgeId, 312, 30, 68, 10);
    label("On exit, I should...", 302, 40, 115, 10);
    m_partOnQuit = check("Part autojoined channels", PartOnQuitId, 312, 50, 95, 10);
    m_unloadOnQuit = check("Unload scripts", UnloadOnQuitId, 312, 60, 60, 10);

    box("Client commands", 170, 80, 125, 55);
    QLabel* serviceLabel = label("&DDE Service", 175, 90, 42, 8, Qt::AlignRight);
    m_ddeServer = edit(DdeServerId, 220, 90, 70, 12);
    serviceLabel->setBuddy(m_ddeServer);
    label("LIST cmd", 175, 105, 40, 10, Qt::AlignRight);
    m_listCommand = edit(ListCommandId, 220, 105, 70, 12);
    label("GET cmd", 175, 120, 40, 10, Qt::AlignRight);
    m_getCommand = edit(GetCommandId, 220, 120, 70, 12);

    box("Nagging", 296, 80, 125, 55);
    m_enableNags = check("Enable nagging", EnableNagsId, 302, 90, 115, 10);
    m_nagRetries = edit(NagRetriesId, 302, 105, 25, 12);
    label("Nag Retries", 332, 105, 70, 10);
    m_nagDelay = edit(NagDelayId, 302, 120, 25, 12);
    label("Nag delay (minutes)", 332, 120, 70, 10);

    // Leaves the last box: the controls from here on are children of the dialog, and a zero origin
    // keeps their coordinates as given.
    group = this;
    origin = QPoint();
    // Under the lists: how much of each bot's list the catalogue keeps.
    QLabel* linesLabel = label("&Lines per bot", 10, 140, 45, 10);
    m_linesPerBot = edit(LinesPerBotId, 57, 138, 30, 14);
    linesLabel->setBuddy(m_linesPerBot);
    // Beside it, how requests for files behave.
    QLabel* transfersLabel = label("&Transfers at once", 90, 140, 65, 10, Qt::AlignRight);
    m_transfersAtOnce = edit(TransfersAtOnceId, 158, 138, 20, 14);
    transfersLabel->setBuddy(m_transfersAtOnce);
    m_failOver = check("Try other bots' copies", FailOverId, 186, 140, 108, 10);
    m_failOver->setToolTip(QStringLiteral("When a bot refuses or does not answer, a new request moves to "
                                          "another bot that offers the same file"));
    m_save = button("&Save", SaveId, 299, 138, 50, 14);
    m_cancel = button("Cancel", CancelId, 360, 138, 50, 14);
    // Enter presses Save unless a focused control or eventFilter() takes the key first.
    m_save->setDefault(true);

    // Both fields start empty, and textChanged is not sent until their text changes, so the
    // starting state is set by hand.
    m_addChannel->setEnabled(false);
    m_addPattern->setEnabled(false);
    connect(m_newChannel, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_addChannel->setEnabled(!text.isEmpty()); });
    connect(m_newPattern, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_addPattern->setEnabled(!text.isEmpty()); });
    connect(m_addChannel, &QPushButton::clicked, this, &PreferencesDialog::addChannel);
    connect(m_addPattern, &QPushButton::clicked, this, &PreferencesDialog::addPattern);
    connect(m_deleteChannel, &QPushButton::clicked, this, [this] { deleteSelected(m_joinList); });
    connect(m_deletePattern, &QPushButton::clicked, this, [this] { deleteSelected(m_botList); });
    // The get command is not used while nagging is on.
    connect(m_enableNags, &QCheckBox::clicked, this, [this](bool on) { m_getCommand->setEnabled(!on); });
    connect(m_save, &QPushButton::clicked, this, &PreferencesDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &PreferencesDialog::reject);
    // Lets eventFilter() see key presses before the two fields handle them.
    m_newChannel->installEventFilter(this);
    m_newPattern->installEventFilter(this);
}

// The record into the controls, in the order of the exchange.
void PreferencesDialog::showRecord() {
    const Settings& s = m_settings;
    m_timeout->setText(QString::number(s.timeoutMinutes));
    setTicked(m_autoAsk, s.autoAsk);
    setTicked(m_autoJoin, s.autoJoin);
    // Any other value of "Visual" ticks neither button.
    m_beOs->setChecked(s.visual == 0);
    // Both buttons share a parent, and Qt makes such radio buttons exclusive, so ticking one later
    // clears the other.
    m_mechanique->setChecked(s.visual == 1);
    setTicked(m_autoPart, s.autoPart);
    setTicked(m_purge, s.purge);
    m_ddeServer->setText(s.ddeServer);
    m_listCommand->setText(s.listCommand);
    m_getCommand->setText(s.getCommand);
    setTicked(m_partOnQuit, s.partOnQuit);
    setTicked(m_unloadOnQuit, s.unloadOnQuit);
    setTicked(m_enableNags, s.enableNags);
    m_nagDelay->setText(QString::number(s.nagDelayMinutes));
    m_nagRetries->setText(QString::number(s.nagRetries));
    m_linesPerBot->setText(QString::number(s.linesPerBot));
    m_transfersAtOnce->setText(QString::number(s.transfersAtOnce));
    setTicked(m_failOver, s.failOver);
    // The lists are sorted as they fill, so a Save without edits can still change the stored order
    // of the names.
    fill(m_joinList, s.joinList);
    fill(m_botList, s.botList);
    // Matches the handler in createControls(), which does not run for values set by code.
    m_getCommand->setEnabled(s.enableNags == 0);
}

void PreferencesDialog::accept() {
    // Every number is checked before anything is copied, so that a failed Save leaves the record
    // and the store as they were.
    const std::optional<int> timeout = checkedNumber(m_timeout, 0, 60);
    if (!timeout)
        return;
    // Unlike the timeout and the retries, the delay has to be at least one minute.
    const std::optional<int> nagDelay = checkedNumber(m_nagDelay, 1, 60);
    if (!nagDelay)
        return;
    const std::optional<int> nagRetries = checkedNumber(m_nagRetries, 0, 250);
    if (!nagRetries)
        return;
    const std::optional<int> linesPerBot =
        checkedNumber(m_linesPerBot, Settings::kMinLinesPerBot, Settings::kMaxLinesPerBot);
    if (!linesPerBot)
        return;
    const std::optional<int> transfersAtOnce =
        checkedNumber(m_transfersAtOnce, 1, Settings::kMaxTransfersAtOnce);
    if (!transfersAtOnce)
        return;

    // From here on no check can fail, so the record is taken over as a whole.
    Settings& s = m_settings;
    s.timeoutMinutes = *timeout;
    s.autoAsk = valueOf(m_autoAsk);
    s.autoJoin = valueOf(m_autoJoin);
    // With neither button ticked (a stored value other than 0 or 1) the user chose nothing.
    if (m_beOs->isChecked())
        s.visual = 0;
    else if (m_mechanique->isChecked())
        s.visual = 1;
    s.autoPart = valueOf(m_autoPart);
    s.purge = valueOf(m_purge);
    s.ddeServer = m_ddeServer->text();
    s.listCommand = m_listCommand->text();
    s.getCommand = m_getCommand->text();
    s.partOnQuit = valueOf(m_partOnQuit);
    s.unloadOnQuit = valueOf(m_unloadOnQuit);
    s.enableNags = valueOf(m_enableNags);
    s.nagDelayMinutes = *nagDelay;
    s.nagRetries = *nagRetries;
    s.linesPerBot = *linesPerBot;
    s.transfersAtOnce = *transfersAtOnce;
    s.failOver = valueOf(m_failOver);
    s.joinList = itemsOf(m_joinList);
    s.botList = itemsOf(m_botList);
    // Follows the stored value, so the field agrees with the record if the dialog is shown again.
    m_getCommand->setEnabled(s.enableNags == 0);

    // Closes the dialog with the accepted result; the store is written after that, from the record
    // filled above.
    QDialog::accept();
    m_settings.save();
}

std::optional<int> PreferencesDialog::checkedNumber(QLineEdit* field, int minimum, int maximum) {
    bool whole = false;
    // toInt() clears `whole` for empty text, for fractions and for numbers too large for an int,
    // so these get the same message as a number out of range. " 30 " passes as 30, while "2.5"
    // does not.
    const int number = field->text().trimmed().toInt(&whole);
    if (whole && number >= minimum && number <= maximum)
        return number;
    const std::string text = "Please enter an integer between " + std::to_string(minimum) + " and " +
                             std::to_string(maximum) + ".";
    m_prompter.messageBox(text, "Packhound", Prompter::Icon::Warning, Prompter::Buttons::Ok);
    field->setFocus(Qt::OtherFocusReason);
    // With the text selected, the next key typed replaces the refused number.
    field->selectAll();
    return std::nullopt;
}

// A refused name stays in the field to be corrected; the field is emptied once the name is in the
// list.
void PreferencesDialog::addChannel() {
    const QString channel = m_newChannel->text();
    if (channel.isEmpty())
        return;
    if (!channel.startsWith(u'#') && !channel.startsWith(u'&')) {
        m_prompter.messageBox("IRC channel names must begin with # or &", "Add Error", Prompter::Icon::Stop,
                              Prompter::Buttons::Ok);
        return;
    }
    // The message says 64, counting without the # or &; 65 characters in all pass.
    if (channel.size() > kMaxChannelLength) {
        m_prompter.messageBox("Maximum length for a channel name is 64 characters", "Add Error",
                              Prompter::Icon::Stop, Prompter::Buttons::Ok);
        return;
    }
    m_joinList->addItem(new SortedItem(channel));
    // Sends textChanged with an empty text, which disables the add button again.
    m_newChannel->clear();
}

// Takes whatever text is not empty, without the checks a channel name goes through.
void PreferencesDialog::addPattern() {
    if (m_newPattern->text().isEmpty())
        return;
    m_botList->addItem(new SortedItem(m_newPattern->text()));
    m_newPattern->clear();
}

bool PreferencesDialog::eventFilter(QObject* watched, QEvent* event) {
    // The two add buttons are the template's default buttons: Enter in a field that holds text adds
    // it, rather than saving the dialog.
    if (event->type() == QEvent::KeyPress && (watched == m_newChannel || watched == m_newPattern)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        QPushButton* add = watched == m_newChannel ? m_addChannel : m_addPattern;
        // Return is the main key and Enter the one on the keypad. With an empty field the add
        // button is disabled, so the key goes on and can reach Save.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && add->isEnabled()) {
            add->click();
            // Reports the key as handled, so it does not travel on to the dialog and press Save as
            // well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace packhound
