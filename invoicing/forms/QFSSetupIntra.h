#pragma once

#include "framework/QFAbs.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pelorn::invoicing::forms {

// The codes every Intrastat record generated from a document gets.
struct TIntrastatDefaults {
    QString StatOdesl, StatPuvodu, Kraj, DodaciPodm, DruhDopr, Transakce, ZvlPohyb;
};

// The value list of a coded field of the Intrastat records ("ZemeOdPrij",
// "DodPodminky", ...), one line per value beginning with its code. The
// invoicing data module provides it with its Intrastat records; without a
// provider the edits offer no list.
using TIntrastatCodeList = std::function<QStringList(const QString& fieldName)>;
void SetIntrastatCodeList(TIntrastatCodeList provider);

// "Nastavení přenosu položek dokladu do Intrastatu": the seven codes, each
// with the value list of its field (F12 or Ctrl+Up), remembered per user
// in the form's settings section.
class TfmSSetupIntra : public shell::TfmAbs {
    Q_OBJECT
public:
    explicit TfmSSetupIntra(QWidget* parent = nullptr);

    // The edit of a field's code and how many characters of a list line it takes.
    struct TCodeEdit {
        QLineEdit* Edit;
        QLabel* Label;
        QString Field, IniKey;
        int Chars;
    };
    const std::vector<TCodeEdit>& Edits() const { return m_edits; }
    QLineEdit* EditOf(const QString& field) const;
    // The list of the edit's field; the chosen line's first characters.
    void PickCodedValue(QLineEdit* edit);
    // The dispatch variant: no state of dispatch.
    void SetDispatch(bool dispatch);
    TIntrastatDefaults Values() const;
    void SetValues(const TIntrastatDefaults& values);
    bool ShowModal();

    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;

    QPushButton* btnOK = nullptr;
    QPushButton* btnStorno = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<TCodeEdit> m_edits;
    bool m_accepted = false;
};

// The codes asked before records are generated from incoming goods: each
// argument that is not empty replaces the remembered code; on "&Generovat"
// the arguments get the edits' codes and the answer is 1, else 2 and they
// stay. The dispatch variant leaves out the state of dispatch.
int SetupIntrastatReceipt(TIntrastatDefaults& values);
int SetupIntrastatDispatch(TIntrastatDefaults& values);

}  // namespace pelorn::invoicing::forms
