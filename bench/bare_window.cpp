// The yardstick of the start-up and memory figures: a main window of the
// game's size with nothing in it, built with the same flags.
#include "BenchTrace.h"
#include "MainWindowSize.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("ファイル"));
    window.menuBar()->addMenu(QStringLiteral("ヘルプ"));
    auto *client = new QWidget(&window);
    client->setFixedSize(pekarun::MainClientSize);
    window.setCentralWidget(client);
    pekarun::installBenchTrace(&window);
    window.show();
    return application.exec();
}
