/*
 * Lays out a small dialog for typing a channel name and keeps its Join button in step with the
 * text. The caller runs it and reads channel() once it was accepted.
 */
#include "mainwindow/joindialog.h"

#include "settings/toansi.h"
#include "widgets/controlid.h"
#include "widgets/dialogunits.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace packhound {

JoinDialog::JoinDialog(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setFont(DialogUnits::dialogFont());
    setWindowTitle(QStringLiteral("Join"));
    const DialogUnits units(font());
    setFixedSize(units.size(127, 50));

    auto* label = new QLabel(QStringLiteral("&Channel"), this);
    label->setGeometry(units.rect(10, 10, 27, 8));

    m_channel = new QLineEdit(this);
    setControlId(m_channel, ChannelId);
    m_channel->setGeometry(units.rect(40, 5, 80, 15));
    // The limit counts the leading "#" or "&" too, which leaves 31 characters for the rest.
    m_channel->setMaxLength(kMaxChannelLength);
    // The buddy makes the label's Alt+C shortcut move the focus to the text field.
    label->setBuddy(m_channel);

    m_join = new QPushButton(QStringLiteral("&Join"), this);
    setControlId(m_join, JoinId);
    m_join->setGeometry(units.rect(10, 30, 50, 14));
    m_join->setDefault(true);
    // The field starts empty and textChanged has not fired yet, so the button must be disabled
    // here; while it is, Enter in the field joins nothing.
    m_join->setEnabled(false);

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    setControlId(cancel, CancelId);
    cancel->setGeometry(units.rect(70, 30, 50, 14));
    cancel->setAutoDefault(false);

    connect(m_channel, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_join->setEnabled(isChannelName(text)); });
    connect(m_join, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_channel->setFocus();
}

std::string JoinDialog::channel() const {
    return toAnsi(m_channel->text());
}

// Looks at the first character only: "#" alone passes, while " #a" with its leading space does
// not.
bool JoinDialog::isChannelName(const QString& text) {
    return text.startsWith(QLatin1Char('#')) || text.startsWith(QLatin1Char('&'));
}

} // namespace packhound
