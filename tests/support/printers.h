/*
 * Gives GoogleTest a readable form of Qt values in failed comparisons. Strings, byte arrays, lists
 * and variants go through PrintTo, the geometry types through stream operators; GoogleTest picks
 * either up by argument-dependent lookup.
 */
#pragma once

// GoogleTest printers for the Qt types our tests compare, so a failure shows the values.

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <ostream>

// The functions must share the Qt types' namespace, which a Qt build can set, or that lookup would
// miss them.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& value, std::ostream* os) { *os << '"' << value.toStdString() << '"'; }
inline void PrintTo(const QByteArray& value, std::ostream* os) {
    *os << "QByteArray(\"" << value.toStdString() << "\")";
}
inline void PrintTo(const QStringList& value, std::ostream* os) {
    *os << '[' << value.join(QStringLiteral(", ")).toStdString() << ']';
}
inline void PrintTo(const QVariant& value, std::ostream* os) {
    *os << "QVariant(" << value.typeName() << ", " << value.toString().toStdString() << ')';
}
inline std::ostream& operator<<(std::ostream& os, const QPoint& value) {
    return os << '(' << value.x() << ", " << value.y() << ')';
}
inline std::ostream& operator<<(std::ostream& os, const QSize& value) {
    return os << value.width() << 'x' << value.height();
}
// Uses both operators above: QRect(2, 2, 10, 5) prints as 10x5 at (2, 2).
inline std::ostream& operator<<(std::ostream& os, const QRect& value) {
    return os << value.size() << " at " << value.topLeft();
}
QT_END_NAMESPACE
