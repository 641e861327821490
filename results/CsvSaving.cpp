#include "CsvSaving.h"

#include "Application.h"
#include "RegularFile.h"
#include "WholeFileSaving.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <sys/stat.h>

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
    ProgressOutput(QSaveFile &file, QProgressDialog &progress)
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
        // QSaveFile takes fewer bytes on a full disk and still commits the cut file.
        if (m_file.write(piece) != piece.size()) {
            m_failure = m_file.errorString();
            return false;
        }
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

    QSaveFile &m_file;
    QProgressDialog &m_progress;
    qint64 m_steps = 0;
    std::optional<QString> m_failure;
};

/// Why nothing was saved, or nothing when the file is in place; also nothing
/// when the player cancelled.
std::optional<QString> writePieces(QWidget *parent, const QString &path, const CsvProducer &produce)
{
    // The same refusals as saveWholeFile: QSaveFile resolves a link past the
    // kernel's rules and renames over a FIFO or a device.
    const std::optional<QString> target = linkTarget(path);
    if (!target)
        return qt_error_string(errno);
    struct stat info {};
    if (::stat(QFile::encodeName(*target).constData(), &info) == 0 && !S_ISREG(info.st_mode))
        return QStringLiteral("ふつうのファイルではないため、置き換えません。");

    QSaveFile file(*target);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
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
    if (!failure && !output.cancelled() && !file.flush())
        failure = file.errorString();
    if (failure || output.cancelled()) {
        // The temporary file goes; the file chosen stays as it was.
        file.cancelWriting();
        return failure;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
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
