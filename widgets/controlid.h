#pragma once

#include <QString>
#include <QWidget>

namespace packhound {

// Controls keep the numeric ids of their dialog templates as object names, so code and tests find
// them by the same number.

/// Gives a control its template id.
inline void setControlId(QWidget* control, int id) {
    control->setObjectName(QString::number(id));
}

/// The control of a dialog with the given template id, or null.
template <typename Control> Control* findControl(const QWidget* dialog, int id) {
    return dialog->findChild<Control*>(QString::number(id));
}

} // namespace packhound
