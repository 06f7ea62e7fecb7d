#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Vlastnosti obálky": the heading, kind of letter, return address and
// bottom text of an envelope report, shown before its template is edited.
// The values live in section "Obalky" of the user's INI: read when the
// dialog opens, written whenever it closes, by any of its three buttons.
namespace pelorn::reports {

class TfmVlastnostiObalky : public QDialog {
    Q_OBJECT
public:
    // The result of "&Upravit" (OK gives QDialog::Accepted, Storno
    // QDialog::Rejected).
    static constexpr int kEdit = 2;

    explicit TfmVlastnostiObalky(const QString& iniFileName, QWidget* parent = nullptr);

    void done(int result) override;

    QLineEdit* Nadpis;
    QComboBox* Druh;
    QPlainTextEdit* meZpatecniAdresa;
    QLineEdit* Text;
    QPushButton* btUpravit;
    QPushButton* btOK;
    QPushButton* tbStorno;

private:
    void ReadValues();
    void WriteValues();

    QString m_iniFileName;
};

// Shows the dialog over the user's INI; true when "&Upravit" was pressed
// (only then does the edit of the envelope's template go on).
bool AskEnvelopeProperties(const QString& iniFileName);

}  // namespace pelorn::reports
