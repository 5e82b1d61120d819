#pragma once

#include <QPushButton>

class QPainter;

namespace packhound {

/// A push button cut to a circle that paints itself: a shaded double ring, raised when up and
/// sunken when pressed, the caption in the middle and focus marks while it has the focus.
class RoundButton final : public QPushButton {
    Q_OBJECT
public:
    /// What the painting of the button depends on.
    enum class ItemState { Selected = 0x1, Focus = 0x2, Disabled = 0x4 };
    Q_DECLARE_FLAGS(ItemStates, ItemState)

    explicit RoundButton(const QString& text, QWidget* parent = nullptr);
    ~RoundButton() override;
    RoundButton(const RoundButton&) = delete;
    RoundButton& operator=(const RoundButton&) = delete;

    /// Squares the button from the smaller side of its present size, keeping its top-left corner,
    /// and cuts its shape to the inscribed circle. Call once the button has its laid-out geometry.
    void attach();

    /// Paints the whole button in the given state onto the painter's device.
    void drawItem(ItemStates state, const QRect& rect, QPainter& painter) const;

    int centreX() const { return m_centreX; }
    int centreY() const { return m_centreY; }
    int radius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_centreX = 0;
    int m_centreY = 0;
    int m_radius = 0;
    bool m_showFocus = true;
};

} // namespace packhound

Q_DECLARE_OPERATORS_FOR_FLAGS(packhound::RoundButton::ItemStates)
