#include "Unit3.h"

#include "Application.h"
#include "DesignLook.h"
#include "FileText.h"
#include "Unit2.h"

#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <exception>
#include <thread>

namespace pekarun {

namespace {

constexpr qsizetype MaxNameBytes = 12;

// A pasted name may carry line breaks or tabs, which the file cannot hold as a value.
QString withoutControlCharacters(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category != QChar::Other_Control && category != QChar::Separator_Line
            && category != QChar::Separator_Paragraph)
            result.append(c);
    }
    return result;
}

} // namespace

TForm3::TForm3(QWidget *owner, const QString &dataFile, AnswerStyle style, qint32 score, qint32 playTime)
    : NoCancelDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_dataFile(dataFile)
    , m_style(style)
    , m_score(score)
    , m_playTime(playTime)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("名前入力"));
    setFixedDialogLook(this, 170, 90);

    addLabel(this, QStringLiteral("Label1"), QStringLiteral("名前を入力してください"), 8, 16);

    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("Edit1"));
    m_nameEdit->setGeometry(8, 32, 153, 20);

    auto *okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("Button1"));
    okButton->setGeometry(112, 64, 51, 17);
    // Not auto-default, or QDialog would make it the default and Enter in the edit would press it.
    okButton->setAutoDefault(false);
    connect(okButton, &QPushButton::clicked, this, &TForm3::Button1Click);

    setTabOrder(m_nameEdit, okButton);
    m_nameEdit->setFocus();
    centreOn(this, owner);
}

void TForm3::Button1Click()
{
    const QString name = withoutControlCharacters(m_nameEdit->text());
    // Counted as the file will store the name: a character code page 932 lacks is one "?".
    if (encodeFileText(name, FileEncoding::Ansi).size() > MaxNameBytes) {
        ShowMessage(QStringLiteral("半角12文字、全角6文字以内で入力して下さい"));
        return;
    }

    int place = 0;
    try {
        place = registerEntry(name);
    } catch (const std::exception &error) {
        // Caught here, as no exception may cross Qt's signal delivery; the dialog stays open.
        TApplication::ShowException(error);
        return;
    }
    {
        TForm2 ranking(parentWidget(), m_dataFile);
        ranking.MarkRow(RankingRow(m_style, place));
        ranking.exec();
    }
    accept();
}

// The registration may wait up to three seconds for another copy of the game to end
// its write. It runs beside the window's thread, so that the windows keep painting;
// what the player clicks or types meanwhile waits until it is over.
int TForm3::registerEntry(const QString &name)
{
    int place = 0;
    std::exception_ptr failure;
    QEventLoop waiting;
    m_registering = true;
    std::thread writer([&] {
        try {
            // An installed copy keeps its scores in a folder of the player's that may not exist yet.
            QDir().mkpath(QFileInfo(m_dataFile).absolutePath());
            place = EntryRanking(m_dataFile, m_style, name, m_score, m_playTime);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
    writer.join();
    m_registering = false;
    if (failure)
        std::rethrow_exception(failure);
    return place;
}

void TForm3::closeEvent(QCloseEvent *event)
{
    // Closed half-way, the dialog would report a registration that is still being made as skipped.
    if (m_registering)
        return event->ignore();
    NoCancelDialog::closeEvent(event);
}

void TForm3::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // As on Windows: Enter presses the focused button and does nothing elsewhere.
        if (auto *button = qobject_cast<QPushButton *>(focusWidget()))
            button->click();
        return event->accept();
    default:
        NoCancelDialog::keyPressEvent(event);
    }
}

} // namespace pekarun
