#pragma once

#include <QVariant>
#include <QWidget>

namespace packhound {

// Controls keep the numeric ids of their dialog templates in a property, so code and tests can
// find them by the same number; their object names are free for names that say what they are.

inline constexpr const char* kControlIdProperty = "controlId";

/// Gives a control its template id.
inline void setControlId(QWidget* control, int id) { control->setProperty(kControlIdProperty, id); }

/// The control of a dialog with the given template id, or null.
template <typename Control> Control* findControl(const QWidget* dialog, int id) {
    const QList<Control*> controls = dialog->findChildren<Control*>();
    for (Control* control : controls) {
        const QVariant held = control->property(kControlIdProperty);
        if (held.isValid() && held.toInt() == id)
            return control;
    }
    return nullptr;
}

} // namespace packhound
