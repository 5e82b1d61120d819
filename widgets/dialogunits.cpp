#include "widgets/dialogunits.h"

#include <QFontMetrics>

namespace packhound {

namespace {

// Rounds like the templates' own mapping does, so a control lands on the same pixel as there.
int scale(int units, int base, int divisor) {
    const long long product = static_cast<long long>(units) * base;
    const long long half = divisor / 2;
    return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

} // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width is taken over both alphabets and rounded, as the templates were laid out.
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_baseX = (letters / 26 + 1) / 2;
    m_baseY = metrics.height();
}

DialogUnits::DialogUnits(int baseX, int baseY) : m_baseX(baseX), m_baseY(baseY) {}

QFont DialogUnits::dialogFont() {
    QFont font(QStringLiteral("Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

int DialogUnits::x(int units) const {
    return scale(units, m_baseX, 4);
}

int DialogUnits::y(int units) const {
    return scale(units, m_baseY, 8);
}

QSize DialogUnits::size(int width, int height) const {
    return {x(width), y(height)};
}

QRect DialogUnits::rect(int left, int top, int width, int height) const {
    return {x(left), y(top), x(width), y(height)};
}

} // namespace packhound
