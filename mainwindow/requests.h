#pragma once

#include "catalogue/cataloguewalk.h"

#include <QModelIndex>
#include <QObject>

#include <optional>

class QAbstractButton;
class QTreeView;

namespace packhound {

class Asking;
class CatalogueModel;

/// The "&Ask" and "&Get" buttons: they ask the session's asking for the tree's selection and are
/// enabled only for the kind of entry they act on. Enter on a pack works as "&Get".
class Requests final : public QObject {
    Q_OBJECT
public:
    /// What "&Ask" says of itself while it can be used.
    static constexpr const char* kAskTip = "Ask the selected bot for its pack list";

    /// The view shows the model and keeps its selection model from now on.
    Requests(Asking& asking, QTreeView& tree, const CatalogueModel& model, QAbstractButton& askButton,
             QAbstractButton& getButton, QObject* parent = nullptr);
    Requests(const Requests&) = delete;
    Requests& operator=(const Requests&) = delete;

    /// A bot was asked, by hand or by the walk: asking again needs a new selection.
    void asked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void askSelected();
    void getSelected();
    void selectionChanged();
    QModelIndex selected() const;

    Asking& m_asking;
    QTreeView& m_tree;
    const CatalogueModel& m_model;
    /// What the selection named when the buttons were last weighed. A view reports its selection
    /// anew when rows move or go; only another entry is a new choice of the user's.
    /// None until the first choice and after a reset, which forgets a selection without a word.
    std::optional<CatalogueEntry> m_chosen;
    QAbstractButton& m_askButton;
    QAbstractButton& m_getButton;
};

} // namespace packhound
