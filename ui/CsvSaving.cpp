#include "CsvSaving.h"

#include "Application.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSaveFile>

namespace pekarun {

void saveCsv(QWidget *parent, const QByteArray &csv, const QString &baseName)
{
    const QString suggested = QDir::home().filePath(
        QStringLiteral("%1-%2.csv").arg(baseName, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm"))));
    // The dialog asks before it lets an existing file be chosen.
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("CSV に保存"), suggested,
                                                      QStringLiteral("CSV ファイル (*.csv)"));
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    // On a full disk write() takes fewer bytes and commit() still succeeds.
    if (file.open(QIODevice::WriteOnly) && file.write(csv) == csv.size() && file.flush() && file.commit())
        return;
    file.cancelWriting();
    // The name is the player's own typing: shown as it is, never as markup.
    QMessageBox box(QMessageBox::Warning, TApplication::Title(),
                    QStringLiteral("%1 に保存できませんでした。\n%2").arg(QDir::toNativeSeparators(path), file.errorString()),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace pekarun
