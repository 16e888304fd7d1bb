// The reference of bench_startup: a bare QApplication with one QWidget of the till's window size,
// marking its first paint the same way.
#include "ui/paint_mark.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(1280, 800);
    ui::markFirstPaint(&window, "bare");
    window.show();
    return QApplication::exec();
}
