// The baseline of the start-up and idle benchmarks: the least a Qt Widgets
// program does to put a window on the screen.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(427, 102);
    window.show();
    return app.exec();
}
