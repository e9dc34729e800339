// The baseline of bench_app_startup: a bare Qt 6 window as large as the tester's main
// window, nothing in it. With LUMO_PROBE set it says "shown <µs>" after its first paint,
// as lumo-tester does.
#include "app/gui/Probe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.resize(1000, 700);
    if (lumo::app::probeWanted())
        lumo::app::reportFirstPaint(&window);
    window.show();
    return app.exec();
}
