// A bare Qt Widgets window of the main form's size, ending after its first
// paint: the floor a start-up of ours is compared with in compare_startup.py.

#include "bench/FirstPaint.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    new TFirstPaintExit(&application);
    QWidget window;
    window.resize(880, 601);
    window.show();
    return application.exec();
}
