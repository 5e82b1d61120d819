#pragma once

#include "catalogue/bottree.h"

#include <QIcon>
#include <QList>
#include <QObject>

class QTreeWidget;
class QTreeWidgetItem;

namespace packhound {

/// The catalogue's bot tree over a QTreeWidget. Texts are bytes of the ANSI code page and show as
/// Latin-1; "dimmed" is the greyed look of the platform's cut state.
class QtBotTree final : public QObject, public BotTree {
    Q_OBJECT
public:
    explicit QtBotTree(QTreeWidget* view, QObject* parent = nullptr);
    ~QtBotTree() override;
    QtBotTree(const QtBotTree&) = delete;
    QtBotTree& operator=(const QtBotTree&) = delete;

    TreeItem insertItem(TreeItem parent, Position position, TreeItem after, std::string_view text,
                        int image) override;
    void setRecord(TreeItem item, RecordRef record) override;
    RecordRef record(TreeItem item) const override;
    void setText(TreeItem item, std::string_view text) override;
    void setImage(TreeItem item, int image) override;
    void setDimmed(TreeItem item, bool dimmed) override;
    void setBold(TreeItem item, bool bold) override;
    bool isBold(TreeItem item) const override;
    void removeItem(TreeItem item) override;
    void removeAll() override;
    void setExpanded(TreeItem item, bool expanded) override;
    TreeItem firstVisible() const override;
    void setFirstVisible(TreeItem item) override;
    void sortChildren(TreeItem parent, const Less& less) override;
    void setRedraw(bool enabled) override;

    /// The pictures behind the image indexes; entries keep their indexes and show the new pictures.
    void setImages(const QList<QIcon>& images);
    int image(TreeItem item) const;
    bool isDimmed(TreeItem item) const;

    QTreeWidget* view() const { return m_view; }
    static QTreeWidgetItem* widgetItem(TreeItem item);
    static TreeItem handle(QTreeWidgetItem* item);
    /// The record behind a widget item, for the window's selection and double-click handling.
    static RecordRef recordOf(const QTreeWidgetItem* item);

Q_SIGNALS:
    /// The user (not the program) expanded or collapsed a top-level entry.
    void userExpansionChanged(packhound::RecordRef record, bool expanded);

private:
    void applyIcon(QTreeWidgetItem* item) const;

    QTreeWidget* m_view;
    QList<QIcon> m_images;
    int m_redrawSuspended = 0;
    int m_programmaticExpansion = 0;
};

} // namespace packhound
