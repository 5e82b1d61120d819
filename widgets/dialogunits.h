#pragma once

#include <QFont>
#include <QRect>

namespace packhound {

/// Converts dialog-template units to pixels by the base units of a dialog's font.
class DialogUnits {
public:
    /// Base units of the given font: its average character width and its cell height.
    explicit DialogUnits(const QFont& font);
    DialogUnits(int baseX, int baseY);

    /// The font every dialog of the program uses: the desktop's sans-serif at 8 points.
    static QFont dialogFont();

    int baseX() const { return m_baseX; }
    int baseY() const { return m_baseY; }

    int x(int units) const;
    int y(int units) const;
    QSize size(int width, int height) const;
    QRect rect(int x, int y, int width, int height) const;

private:
    int m_baseX;
    int m_baseY;
};

} // namespace packhound
