#pragma once

#include <QObject>

class QAbstractButton;
class QTreeWidget;

namespace packhound {

class Asking;
class CatalogueHost;

/// The "&Ask" and "&Get" buttons: they ask the session's asking for the tree's selection and are
/// enabled only for the kind of entry they act on.
class Requests final : public QObject {
    Q_OBJECT
public:
    /// What "&Ask" says of itself while it can be used.
    static constexpr const char* kAskTip = "Ask the selected bot for its pack list";

    Requests(Asking& asking, const CatalogueHost& host, QTreeWidget& tree, QAbstractButton& askButton,
             QAbstractButton& getButton, QObject* parent = nullptr);
    Requests(const Requests&) = delete;
    Requests& operator=(const Requests&) = delete;

    /// A bot was asked, by hand or by the walk: asking again needs a new selection.
    void asked();

private:
    void askSelected();
    void getSelected();
    void selectionChanged();

    Asking& m_asking;
    const CatalogueHost& m_host;
    QTreeWidget& m_tree;
    QAbstractButton& m_askButton;
    QAbstractButton& m_getButton;
};

} // namespace packhound
