// The Preferences dialog on the offscreen platform, over a settings record with a store of its own.

#include "preferences/preferencesdialog.h"
#include "settings/settings.h"
#include "tests/support/printers.h"
#include "tests/support/scriptedprompter.h"
#include "widgets/controlid.h"
#include "widgets/dialogunits.h"
#include "widgets/groupframe.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace packhound;
using namespace Qt::Literals::StringLiterals;

namespace {

using Id = PreferencesDialog::ControlId;

class PreferencesTest : public ::testing::Test {
protected:
    PreferencesTest() : settings(dir.filePath(u"Packhound.conf"_s)) {
        settings.load();
        settings.setIconReload([this] { ++iconReloads; });
    }

    // The dialog as the Prefs button opens it, shown so that focus and visibility are real.
    PreferencesDialog& open() {
        dialog = std::make_unique<PreferencesDialog>(settings, prompter);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return *dialog;
    }
    template <class Control = QWidget> Control* control(int id) const {
        auto* found = findControl<Control>(dialog.get(), id);
        EXPECT_NE(found, nullptr) << id;
        return found;
    }
    QLineEdit* edit(int id) const { return control<QLineEdit>(id); }
    QCheckBox* check(int id) const { return control<QCheckBox>(id); }
    // Near the left edge, where a check box or radio button has its mark.
    void click(int id) {
        auto* button = control<QAbstractButton>(id);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->height() / 2, button->height() / 2));
    }
    void type(int id, const QString& text) {
        edit(id)->clear();
        QTest::keyClicks(edit(id), text);
    }
    QStringList items(int id) const {
        QStringList out;
        const auto* list = control<QListWidget>(id);
        for (int i = 0; i < list->count(); ++i)
            out.append(list->item(i)->text());
        return out;
    }
    void selectItem(int id, const QString& text) {
        auto* list = control<QListWidget>(id);
        list->setCurrentItem(list->findItems(text, Qt::MatchExactly).value(0));
    }
    QByteArray store() const {
        QFile file(settings.fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    Settings settings;
    test::ScriptedPrompter prompter;
    int iconReloads = 0;
    std::unique_ptr<PreferencesDialog> dialog;
};

TEST_F(PreferencesTest, OpensWithTheTemplatesControlsShowingTheRecord) {
    settings.joinList = {u"#zeta"_s, u"#Alpha"_s, u"#beta"_s};
    settings.timeoutMinutes = 25;
    settings.autoAsk = 1;
    settings.autoJoin = 0;
    settings.visual = 1;
    settings.purge = 0;
    settings.unloadOnQuit = 2;
    settings.nagDelayMinutes = 7;
    settings.nagRetries = 250;
    settings.ddeServer = u"Other"_s;
    open();

    EXPECT_EQ(dialog->windowTitle(), u"Preferences"_s);
    const DialogUnits units(dialog->font());
    EXPECT_EQ(dialog->size(), units.size(428, 159));
    EXPECT_EQ(control(1029)->mapTo(dialog.get(), QPoint()), units.rect(227, 47, 20, 14).topLeft());
    EXPECT_EQ(control(2)->geometry(), units.rect(360, 138, 50, 14));

    struct Text {
        int id;
        QString text;
    } texts[] = {
        {1027, u"&Add"_s},
        {1028, u"&Del"_s},
        {1038, u"&Add"_s},
        {1039, u"&Del"_s},
        {1048, u"BeOS"_s},
        {1049, u"Mechanique"_s},
        {1031, u"Auto&join"_s},
        {1030, u"Auto-&ask"_s},
        {1057, u"Part autojoined channels"_s},
        {1058, u"Purge dead bots"_s},
        {1073, u"Part autojoined channels"_s},
        {1072, u"Unload scripts"_s},
        {1075, u"Enable nagging"_s},
        {1092, u"Try other bots' copies"_s},
        {1, u"&Save"_s},
        {2, u"Cancel"_s},
    };
    for (const Text& t : texts)
        EXPECT_EQ(control<QAbstractButton>(t.id)->text(), t.text) << t.id;
    QStringList groups;
    for (const QGroupBox* box : dialog->findChildren<QGroupBox*>())
        groups.append(box->title());
    EXPECT_EQ(groups,
              (QStringList{u"Autojoin &List"_s, u"Possible Bot Name List"_s, u"Visuals"_s, u"Automation"_s,
                           u"Listening"_s, u"Actions"_s, u"Client commands"_s, u"Nagging"_s}));
    QStringList labels;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        labels.append(label->text());
    EXPECT_EQ(labels, (QStringList{u"Listen &Timeout"_s, u"minutes"_s, u"(0 means never)"_s,
                                   u"On timeout, I should..."_s, u"On exit, I should..."_s, u"&DDE Service"_s,
                                   u"LIST cmd"_s, u"GET cmd"_s, u"Nag Retries"_s, u"Nag delay (minutes)"_s,
                                   u"&Lines per bot"_s, u"&Transfers at once"_s}));

    EXPECT_EQ(items(1025), (QStringList{u"#Alpha"_s, u"#beta"_s, u"#zeta"_s})) << "sorted, case aside";
    EXPECT_EQ(items(1010), (QStringList{u"-dcc"_s, u"-mp3"_s, u"mp3-"_s, u"|dcc"_s}));
    EXPECT_EQ(edit(1029)->text(), u"25"_s);
    EXPECT_TRUE(check(1030)->isChecked());
    EXPECT_FALSE(check(1031)->isChecked());
    EXPECT_FALSE(control<QRadioButton>(1048)->isChecked());
    EXPECT_TRUE(control<QRadioButton>(1049)->isChecked());
    EXPECT_TRUE(check(1057)->isChecked());
    EXPECT_FALSE(check(1058)->isChecked());
    EXPECT_FALSE(check(1072)->isChecked()) << "only 1 ticks a box";
    EXPECT_EQ(edit(1060)->text(), u"Other"_s);
    EXPECT_EQ(edit(1064)->text(), u"/msg %bot% xdcc list"_s);
    EXPECT_EQ(edit(1077)->text(), u"7"_s);
    EXPECT_EQ(edit(1076)->text(), u"250"_s);
    EXPECT_EQ(edit(1090)->text(), u"5000"_s) << "Lines per bot";
    EXPECT_EQ(edit(1091)->text(), u"2"_s) << "Transfers at once";
    EXPECT_TRUE(check(1092)->isChecked()) << "other bots' copies are tried";
    EXPECT_TRUE(edit(1026)->text().isEmpty());
    EXPECT_FALSE(control(1027)->isEnabled());
    EXPECT_FALSE(control(1038)->isEnabled());
    EXPECT_TRUE(check(1075)->isChecked());
    EXPECT_FALSE(edit(1066)->isEnabled()) << "the GET cmd is unused while nagging is on";
}

// The boxes' lines run where the templates expect them, through the middle of the title; every
// control sits inside its box's lines and clear of its title.
TEST_F(PreferencesTest, NoControlCrossesTheFrameOrTitleOfItsGroupBox) {
    open();
    const QList<QGroupBox*> boxes = dialog->findChildren<QGroupBox*>();
    ASSERT_EQ(boxes.size(), 8);
    for (const QGroupBox* box : boxes) {
        const auto* frame = dynamic_cast<const GroupFrame*>(box);
        ASSERT_NE(frame, nullptr) << box->title().toStdString();
        const QRect inside = box->contentsRect();
        EXPECT_TRUE(frame->frameRect().adjusted(1, 1, -1, -1).contains(inside));
        EXPECT_LT(frame->frameRect().top(), frame->titleRect().center().y() + 1)
            << "the line runs through the title";
        for (const QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            SCOPED_TRACE(box->title().toStdString() + ": " + child->metaObject()->className() + " " +
                         child->property("text").toString().toStdString());
            EXPECT_TRUE(inside.contains(child->geometry())) << child->geometry() << " outside " << inside;
            EXPECT_FALSE(child->geometry().intersects(frame->titleRect()))
                << child->geometry() << " over the title " << frame->titleRect();
        }
    }
}

TEST_F(PreferencesTest, AddingAChannelChecksItsFirstCharacterAndLength) {
    struct Case {
        QString channel;
        const char* message;
    } cases[] = {
        {u"#abc"_s, nullptr},
        {u"&local"_s, nullptr},
        {u"abc"_s, "IRC channel names must begin with # or &"},
        {u" #abc"_s, "IRC channel names must begin with # or &"},
        {u"#"_s + QString(64, u'c'), nullptr},
        {u"#"_s + QString(65, u'c'), "Maximum length for a channel name is 64 characters"},
    };
    settings.joinList = {u"#mmm"_s};
    open();
    QStringList expected{u"#mmm"_s};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel.size());
        prompter.shown.clear();
        type(1026, c.channel);
        ASSERT_TRUE(control(1027)->isEnabled());
        click(1027);
        if (c.message == nullptr) {
            EXPECT_TRUE(prompter.shown.empty());
            expected.append(c.channel);
            EXPECT_TRUE(edit(1026)->text().isEmpty());
            EXPECT_FALSE(control(1027)->isEnabled()) << "emptied, so disabled again";
        } else {
            ASSERT_EQ(prompter.shown.size(), 1u);
            EXPECT_EQ(prompter.shown[0].text, c.message);
            EXPECT_EQ(prompter.shown[0].caption, "Add Error");
            EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Stop);
            EXPECT_EQ(edit(1026)->text(), c.channel) << "the text stays";
        }
    }
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(items(1025), expected);
    EXPECT_EQ(settings.joinList, QStringList{u"#mmm"_s}) << "nothing reaches the record before Save";
}

TEST_F(PreferencesTest, PatternsAreAddedUncheckedAndDeletingNeedsASelection) {
    open();
    type(1037, u"XDCC#"_s);
    click(1038);
    EXPECT_TRUE(items(1010).contains(u"XDCC#"_s));
    EXPECT_TRUE(edit(1037)->text().isEmpty());
    EXPECT_FALSE(control(1038)->isEnabled());

    // Enter in a field that holds text adds it instead of saving.
    QTest::keyClicks(edit(1037), u"bot-"_s);
    QTest::keyClick(edit(1037), Qt::Key_Return);
    EXPECT_TRUE(items(1010).contains(u"bot-"_s));
    EXPECT_TRUE(dialog->isVisible());

    control<QListWidget>(1010)->clearSelection();
    click(1039);
    EXPECT_EQ(items(1010).size(), 6);
    selectItem(1010, u"-mp3"_s);
    click(1039);
    EXPECT_FALSE(items(1010).contains(u"-mp3"_s));
    selectItem(1025, u"#freewarez"_s);
    click(1028);
    EXPECT_EQ(items(1025), (QStringList{u"#united"_s, u"#warez98"_s}));
}

TEST_F(PreferencesTest, EnableNaggingSwitchesTheGetCommandAtOnce) {
    settings.enableNags = 0;
    open();
    EXPECT_TRUE(edit(1066)->isEnabled());
    click(1075);
    EXPECT_FALSE(edit(1066)->isEnabled());
    click(1075);
    EXPECT_TRUE(edit(1066)->isEnabled());
}

TEST_F(PreferencesTest, SaveCopiesEveryControlIntoTheRecordAndTheStore) {
    open();
    type(1026, u"#zeta"_s);
    click(1027);
    type(1026, u"#alpha"_s);
    click(1027);
    for (const char* gone : {"#united", "#freewarez", "#warez98"}) {
        selectItem(1025, QString::fromLatin1(gone));
        click(1028);
    }
    type(1029, u" 0 "_s);
    click(1030);
    click(1031);
    click(1049);
    click(1057);
    click(1058);
    type(1060, u"Other"_s);
    type(1064, u"/msg %bot% list"_s);
    click(1073);
    click(1072);
    click(1075);
    type(1066, u"/get %pack%"_s);
    type(1077, u"60"_s);
    type(1076, u"0"_s);
    type(1090, u"52"_s);
    type(1091, u"5"_s);
    click(1092);
    click(1);

    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(settings.joinList, (QStringList{u"#alpha"_s, u"#zeta"_s}));
    EXPECT_EQ(settings.timeoutMinutes, 0);
    EXPECT_EQ(settings.autoAsk, 1);
    EXPECT_EQ(settings.autoJoin, 0);
    EXPECT_EQ(settings.visual, 1);
    EXPECT_EQ(settings.autoPart, 0);
    EXPECT_EQ(settings.purge, 0);
    EXPECT_EQ(settings.ddeServer, u"Other"_s);
    EXPECT_EQ(settings.listCommand, u"/msg %bot% list"_s);
    EXPECT_EQ(settings.getCommand, u"/get %pack%"_s);
    EXPECT_EQ(settings.partOnQuit, 0);
    EXPECT_EQ(settings.unloadOnQuit, 0);
    EXPECT_EQ(settings.enableNags, 0);
    EXPECT_EQ(settings.nagDelayMinutes, 60);
    EXPECT_EQ(settings.nagRetries, 0);
    EXPECT_EQ(settings.linesPerBot, 52);
    EXPECT_EQ(settings.transfersAtOnce, 5);
    EXPECT_EQ(settings.failOver, 0);
    EXPECT_EQ(iconReloads, 1) << "Visual changed";

    QSettings stored(settings.fileName(), QSettings::IniFormat);
    EXPECT_EQ(stored.value(u"Preferences/Join List"_s).toString(), u"#alpha #zeta"_s);
    EXPECT_EQ(stored.value(u"Preferences/Visual"_s).toInt(), 1);
    EXPECT_EQ(stored.value(u"Preferences/Get Command"_s).toString(), u"/get %pack%"_s);

    // Unchanged a second time: the same store, and no icons reloaded.
    const QByteArray before = store();
    open();
    click(1);
    EXPECT_EQ(store(), before);
    EXPECT_EQ(iconReloads, 1);
}

// A failed check leaves everything as it was: the record, the store, and the dialog open on the
// field with the message naming the range.
TEST_F(PreferencesTest, AFailedNumberCheckChangesNothingAndKeepsTheDialogOpenOnTheField) {
    struct Case {
        int id;
        QString text;
        const char* message;
        QString right = u"5"_s; // a number the field takes
    } cases[] = {
        {1029, u"61"_s, "Please enter an integer between 0 and 60."},
        {1029, u"-1"_s, "Please enter an integer between 0 and 60."},
        {1029, u"ten"_s, "Please enter an integer between 0 and 60."},
        {1029, u""_s, "Please enter an integer between 0 and 60."},
        {1077, u"0"_s, "Please enter an integer between 1 and 60."},
        {1077, u"1.5"_s, "Please enter an integer between 1 and 60."},
        {1076, u"251"_s, "Please enter an integer between 0 and 250."},
        {1076, u"99999999999"_s, "Please enter an integer between 0 and 250."},
        {1090, u"51"_s, "Please enter an integer between 52 and 100000.", u"52"_s},
        {1090, u"100001"_s, "Please enter an integer between 52 and 100000.", u"100000"_s},
        {1091, u"0"_s, "Please enter an integer between 1 and 20."},
        {1091, u"21"_s, "Please enter an integer between 1 and 20."},
    };
    settings.save();
    const QByteArray before = store();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        prompter.shown.clear();
        open();
        // Fields before and after the failing one in the exchange's order are changed too.
        type(1060, u"Other"_s);
        click(1031);
        click(1049);
        type(1026, u"#new"_s);
        click(1027);
        type(c.id, c.text);
        click(1);

        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, c.message);
        EXPECT_EQ(prompter.shown[0].buttons, Prompter::Buttons::Ok);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->focusWidget(), edit(c.id));
        EXPECT_EQ(edit(c.id)->selectedText(), c.text.trimmed());
        EXPECT_EQ(settings.ddeServer, u"mIRC"_s);
        EXPECT_EQ(settings.autoJoin, 1);
        EXPECT_EQ(settings.visual, 0);
        EXPECT_EQ(settings.timeoutMinutes, 10);
        EXPECT_EQ(settings.joinList.size(), 3);
        EXPECT_EQ(store(), before);
        EXPECT_EQ(iconReloads, 0);

        // Put right, the same dialog saves.
        type(c.id, c.right);
        click(1);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(settings.ddeServer, u"Other"_s);
        // Back to the start for the next case.
        QFile file(settings.fileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(before);
        file.close();
        settings.load();
        iconReloads = 0;
        ASSERT_EQ(store(), before);
    }
}

TEST_F(PreferencesTest, CancelAndEscapeLeaveRecordAndStoreAsTheyWere) {
    settings.save();
    const QByteArray before = store();
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        open();
        type(1026, u"#new"_s);
        click(1027);
        selectItem(1010, u"|dcc"_s);
        click(1039);
        click(1049);
        type(1029, u"61"_s);
        if (way == 0)
            click(2);
        else
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(settings.joinList, (QStringList{u"#united"_s, u"#freewarez"_s, u"#warez98"_s}));
        EXPECT_EQ(settings.botList.size(), 4);
        EXPECT_EQ(settings.visual, 0);
        EXPECT_EQ(store(), before);
        EXPECT_EQ(iconReloads, 0);
        EXPECT_TRUE(prompter.shown.empty());
    }
}

TEST_F(PreferencesTest, AVisualThatTicksNeitherButtonIsKeptBySave) {
    settings.visual = 7;
    settings.appliedVisual = 7;
    open();
    EXPECT_FALSE(control<QRadioButton>(1048)->isChecked());
    EXPECT_FALSE(control<QRadioButton>(1049)->isChecked());
    click(1);
    EXPECT_EQ(settings.visual, 7);
    EXPECT_EQ(iconReloads, 0);
}

} // namespace
