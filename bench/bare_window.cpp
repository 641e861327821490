// The yardstick of the start-up and memory figures: what the game's first
// screen shows of its own, and nothing else. A main window of the game's size
// with its title, its two menu titles, the white panel and the opening prompt,
// in the same font and built with the same flags.
#include "BenchTrace.h"
#include "DesignLook.h"
#include "MainWindowSize.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

using namespace pekarun;

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    installFontSubstitutes();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("ペカルン"));
    window.setFont(designFont(12));
    window.menuBar()->addMenu(QStringLiteral("ファイル"));
    window.menuBar()->addMenu(QStringLiteral("ヘルプ"));
    auto *client = new QWidget(&window);
    client->setFixedSize(pekarun::MainClientSize);
    window.setCentralWidget(client);

    auto *panel = new QFrame(client);
    panel->setGeometry(QuestionPanelGeometry);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setAutoFillBackground(true);
    setColor(panel, QPalette::Window, clWhite);
    auto *prompt = new QLabel(panel);
    prompt->setTextFormat(Qt::PlainText);
    prompt->setText(QStringLiteral("次に出る文字の色を答えなさい。"));
    prompt->setGeometry(QuestionGeometry);
    prompt->setAlignment(Qt::AlignCenter);
    prompt->setFont(designFont(16));

    installBenchTrace(&window);
    window.show();
    return application.exec();
}
