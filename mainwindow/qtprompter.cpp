/*
 * Puts the program's questions to the user as modal Qt dialogs and turns what comes back into the
 * Prompter's own answers, with text converted from and to UTF-8. Each call blocks until the dialog
 * closes. Once m_dismissed is set, both methods return their refusing answer before a dialog is
 * built, so callers still get a usable value.
 */
#include "mainwindow/qtprompter.h"

#include <QFileDialog>
#include <QMessageBox>

namespace packhound {

namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QMessageBox::Icon iconOf(Prompter::Icon icon) {
    switch (icon) {
    case Prompter::Icon::Information:
        return QMessageBox::Information;
    case Prompter::Icon::Warning:
        return QMessageBox::Warning;
    case Prompter::Icon::Stop:
        return QMessageBox::Critical;
    case Prompter::Icon::Question:
        return QMessageBox::Question;
    }
    // Reached only by a value that no case names; the box then shows no picture.
    return QMessageBox::NoIcon;
}

} // namespace

Prompter::Answer QtPrompter::messageBox(std::string_view text, std::string_view caption, Icon icon,
                                        Buttons buttons) {
    if (m_dismissed)
        return buttons == Buttons::Ok ? Answer::Ok : Answer::No;
    QMessageBox box(iconOf(icon), fromUtf8(caption), fromUtf8(text),
                    buttons == Buttons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    m_parent);
    const int answer = box.exec();
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    // Escape on a Yes/No box counts as No, so agreement takes an explicit Yes.
    return answer == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

std::optional<std::string> QtPrompter::chooseFile(FileMode mode, std::string_view proposedName,
                                                  std::string_view filters) {
    if (m_dismissed)
        return std::nullopt;
    const QString name = fromUtf8(proposedName);
    const QString filter = fromUtf8(filters);
    const QString chosen = mode == FileMode::Open
                               ? QFileDialog::getOpenFileName(m_parent, QString(), name, filter)
                               : QFileDialog::getSaveFileName(m_parent, QString(), name, filter);
    // A cancelled dialog gives an empty string, which callers see as no value instead of an empty
    // path.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.toUtf8().toStdString();
}

} // namespace packhound
