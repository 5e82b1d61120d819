#pragma once

#include <QGroupBox>

namespace packhound {

/// A group box drawn as the dialog templates expect it: the title on the top line, which runs
/// through the middle of the title's text. Styles draw their frame lower, under the title, where
/// it would cross the controls that the templates place close to the top.
class GroupFrame final : public QGroupBox {
public:
    explicit GroupFrame(const QString& title, QWidget* parent = nullptr);
    GroupFrame(const GroupFrame&) = delete;
    GroupFrame& operator=(const GroupFrame&) = delete;

    /// The rectangle of the frame's lines.
    QRect frameRect() const;
    /// Where the title is written, over the top line.
    QRect titleRect() const;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void updateMargins();
};

} // namespace packhound
