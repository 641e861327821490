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
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit())
        QMessageBox::warning(parent, TApplication::Title(),
                             QStringLiteral("%1 に保存できませんでした。\n%2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

} // namespace pekarun
