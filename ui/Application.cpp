#include "Application.h"

#include "ApplicationStyle.h"
#include "DesignLook.h"

#include <QEvent>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

namespace pekarun {

namespace {

// The game speaks Japanese whatever the system's language, and so do Qt's own
// texts in it: the file dialog, the edit boxes' context menus. None is on the
// first screen (its combo box's edit field has no context menu), and every
// window that has one is opened by a key or a click: the translation is loaded
// then, not at start-up.
class QtTextsOnFirstInput : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::MouseButtonPress)
            return false;
        qApp->removeEventFilter(this);
        deleteLater();
        auto *qtTexts = new QTranslator(qApp);
        if (qtTexts->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(qtTexts);
        return false;
    }
};

} // namespace

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Pekarun"));
    setStyle(new ApplicationStyle);
    installEventFilter(new QtTextsOnFirstInput(this));
}

// Kept on the application object, which the program shares with the modules it loads.
static const char TitleProperty[] = "pekarunTitle";

QString TApplication::Title()
{
    return qApp->property(TitleProperty).toString();
}

void TApplication::SetTitle(const QString &text)
{
    qApp->setProperty(TitleProperty, text);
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
