/*
 * Edits a measurement protocol in a form and runs sessions from it. The widgets are the only store
 * of the values: protocol() reads them into a Protocol and setProtocol() writes one back, so
 * checking, saving and starting work on what the fields hold at that moment. An edit in a field
 * signals showProblem(), which refreshes the error line and the folder preview. A successful open
 * or save also records the file's path, which the preview and the session's folder depend on.
 * buildFields() must run before buildButtons(), which adds its row to the layout made there, and
 * both before setProtocol().
 */
#include "MeasurementDialog.h"

#include "Application.h"
#include "DesignLook.h"
#include "MeasurementWindow.h"
#include "ProtocolFile.h"
#include "SessionInfo.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pekarun {

namespace {

// Wider than the protocol's ranges, so that protocolError, and not the box,
// says what a value may be.
constexpr int WidestCount = 99999;
// The command line's limit for --session.
constexpr int MaxSession = 9999;
const QString ProtocolFilter = QStringLiteral("手順のファイル (*.ini);;すべてのファイル (*)");

// The object name is the protocol key itself, so that the box can be found by it. setValue()
// clamps to the range, so a number above max would be shown as max. The box has no parent until
// its form joins the dialog's layout.
QSpinBox *countBox(const char *key, int max = WidestCount)
{
    auto *box = new QSpinBox;
    box->setObjectName(QLatin1String(key));
    box->setRange(0, max);
    return box;
}

// A QDoubleSpinBox rounds to its decimals: a share of 1/3 is held, and read back by protocol(), as
// 0.3333.
QDoubleSpinBox *shareBox(const char *key)
{
    auto *box = new QDoubleSpinBox;
    box->setObjectName(QLatin1String(key));
    box->setRange(0, 1);
    box->setDecimals(4);
    box->setSingleStep(0.05);
    return box;
}

QLineEdit *textField(const char *key)
{
    auto *field = new QLineEdit;
    field->setObjectName(QLatin1String(key));
    return field;
}

QLabel *keyLabel(const QString &caption, const char *key)
{
    auto *label = new QLabel(QStringLiteral("%1 (%2)").arg(caption, QLatin1String(key)));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Plain text, because the message can hold a file path, which QMessageBox might otherwise take for
// rich text and render as markup.
void showMessage(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, TApplication::Title(), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

MeasurementDialog::MeasurementDialog(InkPalette palette, QWidget *parent)
    : QDialog(parent)
    , m_palette(palette)
{
    setObjectName(QStringLiteral("MeasurementDialog"));
    setWindowTitle(QStringLiteral("測定"));
    setFont(designFont(12));
    buildFields();
    buildButtons();
    // Goes last, since it writes into the widgets made above. Its closing showProblem() fills the
    // error line and the folder label for the first time.
    setProtocol(Protocol());
}

void MeasurementDialog::buildFields()
{
    m_name = textField("name");
    m_words = new QComboBox;
    m_words->setObjectName(QStringLiteral("words"));
    // The script travels as the entry's data, not as its index, so the entries may be reordered
    // without regard to the enum.
    for (const auto &[caption, script] : {std::pair{u"ひらがな", WordScript::Hiragana}, {u"カタカナ", WordScript::Katakana},
                                          {u"漢字", WordScript::Kanji}, {u"English", WordScript::English}})
        m_words->addItem(QString::fromUtf16(caption), int(script));
    m_trials = countBox("trials");
    m_blocks = countBox("blocks");
    m_congruent = shareBox("congruent");
    m_neutral = shareBox("neutral");
    m_practice = countBox("practice");
    m_fixation = countBox("fixation_ms");
    m_blank = countBox("blank_ms");
    m_deadline = countBox("deadline_ms", 999999);
    m_output = textField("output");
    m_output->setPlaceholderText(QStringLiteral("空なら ドキュメント/pekarun"));
    auto *chooseFolder = new QPushButton(QStringLiteral("選ぶ…"));
    chooseFolder->setObjectName(QStringLiteral("ChooseOutput"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a line edit
    // would then press this one.
    chooseFolder->setAutoDefault(false);
    connect(chooseFolder, &QPushButton::clicked, this, &MeasurementDialog::chooseOutputFolder);
    auto *outputRow = new QHBoxLayout;
    outputRow->addWidget(m_output, 1);
    outputRow->addWidget(chooseFolder);
    m_folder = new QLabel;
    m_folder->setObjectName(QStringLiteral("Folder"));
    m_folder->setTextFormat(Qt::PlainText);
    m_folder->setWordWrap(true);
    m_participant = textField("participant");
    m_session = countBox("session", MaxSession);
    // This also raises the box's value from 0 to 1, the number a new dialog starts with.
    m_session->setMinimum(1);

    auto *form = new QFormLayout;
    form->addRow(keyLabel(QStringLiteral("手順の名前"), "name"), m_name);
    form->addRow(keyLabel(QStringLiteral("ことば"), "words"), m_words);
    form->addRow(keyLabel(QStringLiteral("本番の試行数"), "trials"), m_trials);
    form->addRow(keyLabel(QStringLiteral("ブロック数"), "blocks"), m_blocks);
    form->addRow(keyLabel(QStringLiteral("一致の割合"), "congruent"), m_congruent);
    form->addRow(keyLabel(QStringLiteral("中立の割合"), "neutral"), m_neutral);
    form->addRow(keyLabel(QStringLiteral("練習の試行数"), "practice"), m_practice);
    form->addRow(keyLabel(QStringLiteral("注視点を出す時間 ms"), "fixation_ms"), m_fixation);
    form->addRow(keyLabel(QStringLiteral("試行のあいだの空白 ms"), "blank_ms"), m_blank);
    form->addRow(keyLabel(QStringLiteral("答えを待つ時間 ms"), "deadline_ms"), m_deadline);
    form->addRow(keyLabel(QStringLiteral("保存先"), "output"), outputRow);
    form->addRow(QString(), m_folder);
    form->addRow(QStringLiteral("参加者の ID"), m_participant);
    form->addRow(QStringLiteral("セッション番号"), m_session);

    m_problem = new QLabel;
    m_problem->setObjectName(QStringLiteral("Problem"));
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setWordWrap(true);
    setColor(m_problem, QPalette::WindowText, clRed);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_problem);

    // Connected only once every widget exists, because showProblem() reads all the fields and
    // writes both labels. The first addItem() above, for example, already emits
    // currentIndexChanged, at a time when m_trials is still null.
    const auto changed = [this] { showProblem(); };
    for (QLineEdit *field : {m_name, m_output, m_participant})
        connect(field, &QLineEdit::textChanged, this, changed);
    for (QSpinBox *box : {m_trials, m_blocks, m_practice, m_fixation, m_blank, m_deadline, m_session})
        connect(box, &QSpinBox::valueChanged, this, changed);
    for (QDoubleSpinBox *box : {m_congruent, m_neutral})
        connect(box, &QDoubleSpinBox::valueChanged, this, changed);
    connect(m_words, &QComboBox::currentIndexChanged, this, changed);
}

void MeasurementDialog::buildButtons()
{
    // The type of clicked is left open because reject is inherited: its address is a pointer to a
    // QDialog member, while the other handlers are members of this class.
    const auto button = [this](const QString &caption, const char *name, auto clicked) {
        auto *pushButton = new QPushButton(caption);
        pushButton->setObjectName(QLatin1String(name));
        // Enter in a field must not start a session.
        pushButton->setAutoDefault(false);
        connect(pushButton, &QPushButton::clicked, this, clicked);
        return pushButton;
    };
    auto *row = new QHBoxLayout;
    row->addWidget(button(QStringLiteral("開く…"), "Open", &MeasurementDialog::chooseProtocolToOpen));
    row->addWidget(button(QStringLiteral("保存…"), "Save", &MeasurementDialog::chooseProtocolToSave));
    row->addStretch();
    m_start = button(QStringLiteral("スタート"), "Start", &MeasurementDialog::start);
    row->addWidget(m_start);
    row->addWidget(button(QStringLiteral("閉じる"), "Close", &MeasurementDialog::reject));
    // The cast holds because buildFields() installed a QVBoxLayout; before that, layout() is null.
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
}

Protocol MeasurementDialog::protocol() const
{
    Protocol protocol;
    protocol.name = m_name->text();
    // Undoes the int cast made when the entries were added. With no entry selected the data is
    // invalid, toInt() gives 0 and the script comes out as Hiragana.
    protocol.words = WordScript(m_words->currentData().toInt());
    protocol.trials = m_trials->value();
    protocol.blocks = m_blocks->value();
    protocol.congruentShare = m_congruent->value();
    protocol.neutralShare = m_neutral->value();
    protocol.practiceTrials = m_practice->value();
    protocol.fixationMs = m_fixation->value();
    protocol.blankMs = m_blank->value();
    protocol.deadlineMs = m_deadline->value();
    protocol.outputFolder = m_output->text();
    return protocol;
}

// A setter that changes its field signals showProblem() at once, while later fields still hold the
// old protocol, so the error line can pass through mixtures of the two. The explicit call at the
// end is needed as well: when a file from another folder holds the same values as the fields, no
// setter signals, yet the folder preview may have to change.
void MeasurementDialog::setProtocol(const Protocol &protocol)
{
    m_name->setText(protocol.name);
    m_words->setCurrentIndex(m_words->findData(int(protocol.words)));
    m_trials->setValue(protocol.trials);
    m_blocks->setValue(protocol.blocks);
    m_congruent->setValue(protocol.congruentShare);
    m_neutral->setValue(protocol.neutralShare);
    m_practice->setValue(protocol.practiceTrials);
    m_fixation->setValue(protocol.fixationMs);
    m_blank->setValue(protocol.blankMs);
    m_deadline->setValue(protocol.deadlineMs);
    m_output->setText(protocol.outputFolder);
    showProblem();
}

// The protocol's own error comes before the missing participant. An ID made of spaces counts as
// missing, in line with start(), which trims it.
QString MeasurementDialog::problem() const
{
    if (const auto error = protocolError(protocol()))
        return *error;
    if (m_participant->text().trimmed().isEmpty())
        return QStringLiteral("参加者の ID を書いてください");
    return QString();
}

// With /data/a.ini as the last file this is /data; before a file has been opened or saved it is
// the home folder.
QString MeasurementDialog::protocolFolder() const
{
    return m_protocolPath.isEmpty() ? QDir::homePath() : QFileInfo(m_protocolPath).absolutePath();
}

QString MeasurementDialog::sessionFolder() const
{
    return outputFolder(protocol(), protocolFolder());
}

void MeasurementDialog::showProblem()
{
    m_problem->setText(problem());
    m_folder->setText(QStringLiteral("保存するフォルダー: %1").arg(QDir::toNativeSeparators(sessionFolder())));
}

// True means that the caller must stop; the user has then already been told why.
bool MeasurementDialog::refuseIfWrong()
{
    const QString wrong = problem();
    if (wrong.isEmpty())
        return false;
    showMessage(this, wrong);
    return true;
}

// A failed read leaves the fields and m_protocolPath as they were.
bool MeasurementDialog::openProtocol(const QString &path)
{
    const ProtocolReading reading = readProtocolFile(path);
    if (!reading.protocol) {
        showMessage(this, QStringLiteral("%1 を読めません: %2").arg(QDir::toNativeSeparators(path), reading.error));
        return false;
    }
    // Set before the fields, because setProtocol() ends by working out the folder preview from
    // this path.
    m_protocolPath = path;
    setProtocol(*reading.protocol);
    return true;
}

// Checks the protocol itself, because it is public and can be called without
// chooseProtocolToSave(). Nothing is written while a key is wrong.
bool MeasurementDialog::saveProtocol(const QString &path)
{
    if (const auto error = protocolError(protocol())) {
        showMessage(this, *error);
        return false;
    }
    if (const auto error = saveProtocolFile(path, protocol())) {
        showMessage(this, QStringLiteral("%1 に保存できません: %2").arg(QDir::toNativeSeparators(path), *error));
        return false;
    }
    // Changed only after a successful write. The new path can move the session's folder though no
    // field has changed and signalled, hence the call to showProblem().
    m_protocolPath = path;
    showProblem();
    return true;
}

void MeasurementDialog::chooseProtocolToOpen()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("手順のファイルを開く"), protocolFolder(),
                                                      ProtocolFilter);
    // An empty path means that the user cancelled.
    if (!path.isEmpty())
        openProtocol(path);
}

void MeasurementDialog::chooseProtocolToSave()
{
    // A protocol file holds no participant: only the protocol's own keys must be right.
    if (const auto error = protocolError(protocol())) {
        // Refusing here spares the user from choosing a file name that saveProtocol() would then
        // turn down.
        showMessage(this, *error);
        return;
    }
    // Suggests the protocol's name beside the last file: the folder /data and the name color give
    // /data/color.ini.
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("手順のファイルを保存"),
                                                protocolFolder() + u'/' + m_name->text() + QStringLiteral(".ini"),
                                                ProtocolFilter);
    if (!path.isEmpty())
        saveProtocol(path);
}

void MeasurementDialog::chooseOutputFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("保存先のフォルダー"), sessionFolder());
    // Setting the text signals showProblem(), so the preview follows. After a cancel the field
    // keeps its text.
    if (!folder.isEmpty())
        m_output->setText(folder);
}

void MeasurementDialog::start()
{
    if (refuseIfWrong())
        return;
    // exec() returns only when the session window has closed, so the window can live on the stack.
    // The session info is built anew from the fields at each start.
    MeasurementWindow window(newSessionInfo(protocol(), m_participant->text().trimmed(), m_session->value(), m_palette,
                                            QCoreApplication::applicationVersion()),
                             sessionFolder(), this);
    window.exec();
}

} // namespace pekarun
