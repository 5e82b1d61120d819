// Shows the About box over a plain window, lets the credits run for a while and saves a picture
// of the box to the file named on the command line. Run it under xvfb-run; see
// scripts/screenshots.sh.

#include "widgets/aboutbox.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <picture.png>\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    packhound::AboutBox box;
    box.show();
    int status = 1;
    // Long enough for the title, the coin and the first lines to have risen into view.
    QTimer::singleShot(1900, &box, [&] {
        status = box.grab().save(path) ? 0 : 1;
        box.reject();
    });
    box.exec();
    return status;
}
