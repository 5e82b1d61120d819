#pragma once

#include <QWidget>

#include <cstdint>

class QPushButton;
class QTreeView;

namespace packhound {

class RequestEngine;
class TransfersModel;
struct Request;

/// The requests of this run and earlier ones, one row each, with what can be done to the chosen
/// one: cancel it, send it again, move it to another bot's copy.
class TransfersPanel final : public QWidget {
    Q_OBJECT
public:
    TransfersPanel(RequestEngine& engine, QWidget* parent = nullptr);
    ~TransfersPanel() override;
    TransfersPanel(const TransfersPanel&) = delete;
    TransfersPanel& operator=(const TransfersPanel&) = delete;

    TransfersModel& model() const { return *m_model; }
    QTreeView& view() const { return *m_view; }

    /// Shows a request made or changed.
    void update(const Request& request);
    /// Chooses a request's row, as a click on it would.
    void choose(std::int64_t id);

    void cancelChosen();
    void retryChosen();
    void tryAnotherCopyOfChosen();
    /// Lets the chosen request move to other bots' copies, or keeps it at its bot.
    void setFailoverOfChosen(bool on);

private:
    const Request* chosen() const;
    void showMenu(const QPoint& at);
    void enableActions();

    RequestEngine& m_engine;
    TransfersModel* m_model = nullptr;
    QTreeView* m_view = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_retry = nullptr;
    QPushButton* m_anotherCopy = nullptr;
    QPushButton* m_openFolder = nullptr;
};

} // namespace packhound
