// The baseline of the start-up and idle benchmarks: the least a Qt Widgets
// program does to put a window on the screen. With --clock it shows the
// time in a label, set by a one-second timer, as any Qt clock does.
#include <QApplication>
#include <QLabel>
#include <QTime>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(427, 102);
    if (argc > 1 && QByteArray(argv[1]) == "--clock") {
        auto* clock = new QLabel(&window);
        clock->setGeometry(10, 10, 200, 30);
        auto* tick = new QTimer(&window);
        QObject::connect(tick, &QTimer::timeout, clock,
                         [clock] { clock->setText(QTime::currentTime().toString()); });
        tick->start(1000);
        clock->setText(QTime::currentTime().toString());
    }
    window.show();
    return app.exec();
}
