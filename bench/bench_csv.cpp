// The history's CSV export as the history page makes it, on the X display in $DISPLAY:
//   bench_csv HISTORY CSV
// shows the page on HISTORY, clicks 履歴を CSV に保存 once the page's figures are shown,
// names CSV in the file dialog once the dialog's first paint is on the screen, and
// prints "dialog <ms from the click to that paint> export <ms from accepting the dialog
// to the file in place> rss <KiB resident before the click> peak <KiB peak resident
// from the click to the end>".
#include "Application.h"
#include "DesignLook.h"
#include "HistoryKeeper.h"
#include "HistoryView.h"
#include "ProcessStatus.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <cstdio>

using namespace pekarun;

namespace {

// The page is up and read, as a player's is before the click.
constexpr int SettleMs = 500;

// From here VmHWM is the peak of what follows, not of the page's own reading.
void resetPeakResident()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
        qFatal("cannot reset the peak resident size");
}

/// Names the file in the save dialog once the dialog's first paint is done.
class DialogAnswer : public QObject
{
public:
    DialogAnswer(QString path, const QElapsedTimer &clock)
        : m_path(std::move(path))
        , m_clock(clock)
    {
    }

    qint64 shownNs = -1;
    qint64 acceptedNs = -1;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (shownNs >= 0 || event->type() != QEvent::Expose)
            return false;
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || watched != dialog->windowHandle())
            return false;
        // The exposure's paint is made in its handler: handled here, it can be timed.
        watched->event(event);
        if (!dialog->windowHandle()->isExposed())
            return true;
        shownNs = m_clock.nsecsElapsed();
        QTimer::singleShot(0, dialog, [this, dialog] {
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(m_path);
            acceptedNs = m_clock.nsecsElapsed();
            static_cast<QDialog *>(dialog)->accept();
        });
        return true;
    }

private:
    QString m_path;
    const QElapsedTimer &m_clock;
};

} // namespace

int main(int argc, char **argv)
{
    TApplication application(argc, argv);
    TApplication::SetTitle(QStringLiteral("ペカルン"));
    installFontSubstitutes();
    QApplication::setFont(designFont(12));
    const QStringList args = QApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: bench_csv HISTORY CSV\n");
        return 2;
    }
    HistoryKeeper keeper(args[1]);
    HistoryView view(nullptr, &keeper);
    view.resize(800, 600);

    QElapsedTimer clock;
    DialogAnswer answer(args[2], clock);
    application.installEventFilter(&answer);
    const auto click = [&] {
        auto *save = view.findChild<QPushButton *>(QStringLiteral("historySaveButton"));
        const qint64 residentKiB = statusKiB("VmRSS:");
        resetPeakResident();
        clock.start();
        save->click();
        const qint64 doneNs = clock.nsecsElapsed();
        const qint64 peakKiB = statusKiB("VmHWM:");
        if (answer.acceptedNs < 0 || !QFile::exists(args[2]))
            qFatal("the export did not run to its end");
        std::printf("dialog %.2f export %.2f rss %lld peak %lld\n", double(answer.shownNs) / 1e6,
                    double(doneNs - answer.acceptedNs) / 1e6, residentKiB, peakKiB);
        QCoreApplication::exit(0);
    };
    // The page reads its figures on another thread, and the first look at a zone tallies its days.
    QObject::connect(
        &view, &HistoryView::figuresShown, &view, [&] { QTimer::singleShot(SettleMs, click); }, Qt::SingleShotConnection);
    view.show();
    return application.exec();
}
