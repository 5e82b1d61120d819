/*
 * Builds a fixed-size search window and passes what the user typed to a callback, leaving the
 * searching itself to the owner. The window stays open after a search, so pressing the button
 * again repeats it with the current text and option.
 */
#include "mainwindow/finddialog.h"

#include "widgets/controlid.h"
#include "widgets/dialogunits.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

namespace packhound {

FindDialog::FindDialog(QWidget* owner, Search search)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_search(std::move(search)) {
    // Closing deletes the object, so it must be created with new, and a plain pointer to it
    // dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Find"));
    // The font is set before the units are made from it, because each size and position below is
    // computed from those units.
    setFont(DialogUnits::dialogFont());
    const DialogUnits units(font());
    setFixedSize(units.size(186, 86));

    // Created in template order, which is also the order the focus moves in.
    auto* label = new QLabel(QStringLiteral("Text to find"), this);
    label->setGeometry(units.rect(5, 5, 175, 10));

    m_text = new QLineEdit(this);
    setControlId(m_text, TextId);
    m_text->setGeometry(units.rect(10, 15, 165, 15));

    m_includeNicks = new QCheckBox(QStringLiteral("Include nicks"), this);
    setControlId(m_includeNicks, IncludeNicksId);
    m_includeNicks->setGeometry(units.rect(15, 35, 70, 10));

    m_findNext = new QPushButton(QStringLiteral("Find Next >>"), this);
    setControlId(m_findNext, FindNextId);
    m_findNext->setGeometry(units.rect(70, 65, 50, 14));

    // The default button: Enter in the text closes the window rather than searching.
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    setControlId(m_close, CloseId);
    m_close->setGeometry(units.rect(130, 65, 50, 14));
    m_close->setDefault(true);

    connect(m_findNext, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so without a search the button does nothing.
        if (m_search)
            m_search(m_text->text(), m_includeNicks->isChecked());
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    m_text->setFocus();
}

} // namespace packhound
