#pragma once

#include <QPersistentModelIndex>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTreeView;

namespace packhound {

class Asking;
class Catalogue;
class CatalogueModel;
class Pack;
class SearchResultsModel;
struct OfferEntry;

/// The search beside the tree: a query box, the offers that match it in columns, and below them
/// how many there are. Enter or a double-click gets an offer; the context menu also asks its bot,
/// shows it in the tree or copies its line.
class SearchPanel final : public QWidget {
    Q_OBJECT
public:
    SearchPanel(CatalogueModel& model, Asking& asking, QWidget* parent = nullptr);
    ~SearchPanel() override;
    SearchPanel(const SearchPanel&) = delete;
    SearchPanel& operator=(const SearchPanel&) = delete;

    SearchResultsModel& results() const { return *m_results; }
    QLineEdit& queryBox() const { return *m_query; }
    QTreeView& view() const { return *m_view; }
    /// Puts the keyboard in the query box, its text selected so that typing replaces it.
    void focusQuery();

    /// What the context menu offers for the chosen result; the actions work on it.
    void getChosen();
    void askChosenBot();
    void copyChosenLine();

Q_SIGNALS:
    /// The user asked to see an offer's line in the tree.
    void showInTree(const packhound::Pack& line);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const OfferEntry* chosen() const;
    void showCounts();
    void showMenu(const QPoint& at);
    void keepTopRow();

    CatalogueModel& m_model;
    Asking& m_asking;
    std::unique_ptr<SearchResultsModel> m_results;
    QLineEdit* m_query = nullptr;
    QLabel* m_error = nullptr;
    QTreeView* m_view = nullptr;
    QCheckBox* m_grouped = nullptr;
    QLabel* m_counts = nullptr;
    /// The row at the top of the results while rows change around it.
    QPersistentModelIndex m_top;
};

} // namespace packhound
