#include "Application.h"

#include "DesignLook.h"

#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

namespace pekarun {

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Pekarun"));
    // The game speaks Japanese whatever the system's language, and so do Qt's
    // own texts in it: the file dialog, the edit boxes' context menus.
    auto *qtTexts = new QTranslator(this);
    if (qtTexts->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTexts);
}

static QString &title()
{
    static QString text;
    return text;
}

QString TApplication::Title()
{
    return title();
}

void TApplication::SetTitle(const QString &text)
{
    title() = text;
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ShowException(error);
        return true;
    }
}

static QString withFullStop(QString message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        message.append(QLatin1Char('.'));
    return message;
}

void TApplication::ShowException(const std::exception &error)
{
    QMessageBox box(QMessageBox::Critical, TApplication::Title(), QString(), QMessageBox::Ok);
    // The message names the score file's path, which may hold anything a folder name can.
    box.setTextFormat(Qt::PlainText);
    box.setText(withFullStop(QString::fromUtf8(error.what())));
    box.setFont(designFont(12));
    box.exec();
}

void ShowMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, TApplication::Title(), QString(), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setFont(designFont(12));
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

} // namespace pekarun
