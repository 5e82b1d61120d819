#include "widgets/pictures/coinpicture.h"

#include <QPainter>

namespace packhound {

namespace {

// The sixteen colours every display could show, in their usual order.
QList<QRgb> standardColours() {
    return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

} // namespace

QImage drawCoinPicture() {
    const QColor silver(192, 192, 192);
    const QColor olive(128, 128, 0);
    const QColor yellow(255, 255, 0);
    const QColor grey(128, 128, 128);

    QImage picture(48, 48, QImage::Format_RGB32);
    picture.fill(silver);
    QPainter painter(&picture);
    // Hard edges only: every pixel must be one of the sixteen colours.
    painter.setRenderHint(QPainter::Antialiasing, false);

    // A drop shadow to the lower right, the rim, the face and the raised inner ring.
    painter.setPen(Qt::NoPen);
    painter.setBrush(grey);
    painter.drawEllipse(QRect(4, 4, 42, 42));
    painter.setPen(Qt::black);
    painter.setBrush(olive);
    painter.drawEllipse(QRect(2, 2, 42, 42));
    painter.setPen(olive);
    painter.setBrush(yellow);
    painter.drawEllipse(QRect(5, 5, 36, 36));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRect(9, 9, 28, 28));
    painter.setPen(Qt::white);
    painter.drawArc(QRect(6, 6, 34, 34), 100 * 16, 70 * 16);
    painter.drawArc(QRect(10, 10, 26, 26), 280 * 16, 70 * 16);

    // A stamped "P": olive strokes with a white edge where the light catches them.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(QRect(18, 14, 3, 19));
    painter.drawRect(QRect(18, 14, 9, 3));
    painter.drawRect(QRect(18, 22, 9, 3));
    painter.drawRect(QRect(26, 16, 3, 7));
    painter.setBrush(olive);
    painter.drawRect(QRect(19, 15, 3, 19));
    painter.drawRect(QRect(19, 15, 8, 3));
    painter.drawRect(QRect(19, 23, 8, 3));
    painter.drawRect(QRect(27, 17, 3, 7));
    painter.end();

    return picture.convertToFormat(QImage::Format_Indexed8, standardColours(), Qt::ThresholdDither);
}

} // namespace packhound
