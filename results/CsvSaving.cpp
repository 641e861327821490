#include "CsvSaving.h"

#include "Application.h"
#include "WholeFileSaving.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>

#include <algorithm>
#include <limits>

namespace pekarun {

namespace {

/// The file the player chose, or empty when they chose none.
QString askPath(QWidget *parent, const QString &baseName)
{
    const QString suggested = QDir::home().filePath(
        QStringLiteral("%1-%2.csv").arg(baseName, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm"))));
    // The dialog asks before it lets an existing file be chosen.
    return QFileDialog::getSaveFileName(parent, QStringLiteral("CSV に保存"), suggested, QStringLiteral("CSV ファイル (*.csv)"));
}

void sayNotSaved(QWidget *parent, const QString &path, const QString &reason)
{
    // The name is the player's own typing: shown as it is, never as markup.
    QMessageBox box(QMessageBox::Warning, TApplication::Title(),
                    QStringLiteral("%1 に保存できませんでした。\n%2").arg(QDir::toNativeSeparators(path), reason),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

class ProgressOutput : public CsvOutput
{
public:
    ProgressOutput(WholeFileWriter &file, QProgressDialog &progress)
        : m_file(file)
        , m_progress(progress)
    {
    }

    void setSteps(qint64 steps) override
    {
        m_steps = steps;
        m_progress.setMaximum(int(std::min<qint64>(steps, std::numeric_limits<int>::max())));
        showDone(0);
    }

    bool put(const QByteArray &piece, qint64 done) override
    {
        if (stopped())
            return false;
        m_failure = m_file.write(piece);
        if (m_failure)
            return false;
        showDone(done);
        return !stopped();
    }

    bool cancelled() const { return m_progress.wasCanceled(); }
    const std::optional<QString> &failure() const { return m_failure; }

private:
    bool stopped() const { return m_failure || cancelled(); }

    void showDone(qint64 done)
    {
        m_progress.setLabelText(QStringLiteral("CSV に保存しています（%1／%2）").arg(done).arg(m_steps));
        // A modal progress dialog lets the cancel button be pressed here.
        m_progress.setValue(int(std::min<qint64>(done, m_progress.maximum())));
    }

    WholeFileWriter &m_file;
    QProgressDialog &m_progress;
    qint64 m_steps = 0;
    std::optional<QString> m_failure;
};

/// Why nothing was saved, or nothing when the file is in place; also nothing
/// when the player cancelled.
std::optional<QString> writePieces(QWidget *parent, const QString &path, const CsvProducer &produce)
{
    WholeFileWriter file(path);
    if (const std::optional<QString> refused = file.open())
        return refused;
    QProgressDialog progress(QString(), QStringLiteral("キャンセル"), 0, 0, parent);
    progress.setObjectName(QStringLiteral("csvProgress"));
    progress.setWindowTitle(TApplication::Title());
    // Nothing else may touch the history while it is read, nor start a game.
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    ProgressOutput output(file, progress);
    const std::optional<QString> unread = produce(output);

    std::optional<QString> failure = output.failure();
    if (!failure && !output.cancelled() && unread)
        failure = unread;
    if (failure || output.cancelled()) {
        file.cancel();
        return failure;
    }
    return file.commit();
}

} // namespace

void saveCsv(QWidget *parent, const QByteArray &csv, const QString &baseName)
{
    const QString path = askPath(parent, baseName);
    if (path.isEmpty())
        return;
    if (const std::optional<QString> failure = saveWholeFile(path, csv))
        sayNotSaved(parent, path, *failure);
}

void saveCsv(QWidget *parent, const CsvProducer &produce, const QString &baseName)
{
    const QString path = askPath(parent, baseName);
    if (path.isEmpty())
        return;
    if (const std::optional<QString> failure = writePieces(parent, path, produce))
        sayNotSaved(parent, path, *failure);
}

} // namespace pekarun
