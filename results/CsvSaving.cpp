#include "CsvSaving.h"

#include "Application.h"
#include "WholeFileSaving.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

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
    const std::optional<QString> failure = saveWholeFile(path, csv);
    if (!failure)
        return;
    // The name is the player's own typing: shown as it is, never as markup.
    QMessageBox box(QMessageBox::Warning, TApplication::Title(),
                    QStringLiteral("%1 に保存できませんでした。\n%2").arg(QDir::toNativeSeparators(path), *failure),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace pekarun
