#pragma once

#include "Protocol.h"
#include "QuizColors.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace pekarun {

/// ファイル → 測定…: every key of a protocol, opened from and saved to a
/// protocol file, the participant and the session number, and the button that
/// runs the session window. A value the protocol refuses is named under the
/// fields and stops saving and starting.
class MeasurementDialog : public QDialog
{
    Q_OBJECT
public:
    explicit MeasurementDialog(InkPalette palette, QWidget *parent = nullptr);

    /// The protocol as the fields hold it, valid or not.
    Protocol protocol() const;
    void setProtocol(const Protocol &protocol);

    /// What the buttons do once their file dialog has a path: true when the
    /// file was read or written; a message box says why not.
    bool openProtocol(const QString &path);
    bool saveProtocol(const QString &path);

    /// The first thing wrong with the fields, naming the key; empty when none.
    QString problem() const;
    /// Where the files of a session started now would go.
    QString sessionFolder() const;

private:
    void buildFields();
    void buildButtons();
    void showProblem();
    void chooseProtocolToOpen();
    void chooseProtocolToSave();
    void chooseOutputFolder();
    void start();
    bool refuseIfWrong();
    QString protocolFolder() const;

    InkPalette m_palette;
    /// The protocol file last opened or saved; relative output folders start there.
    QString m_protocolPath;

    QLineEdit *m_name = nullptr;
    QComboBox *m_words = nullptr;
    QSpinBox *m_trials = nullptr;
    QSpinBox *m_blocks = nullptr;
    QDoubleSpinBox *m_congruent = nullptr;
    QDoubleSpinBox *m_neutral = nullptr;
    QSpinBox *m_practice = nullptr;
    QSpinBox *m_fixation = nullptr;
    QSpinBox *m_blank = nullptr;
    QSpinBox *m_deadline = nullptr;
    QLineEdit *m_output = nullptr;
    QLabel *m_folder = nullptr;
    QLineEdit *m_participant = nullptr;
    QSpinBox *m_session = nullptr;
    QLabel *m_problem = nullptr;
    QPushButton *m_start = nullptr;
};

} // namespace pekarun
