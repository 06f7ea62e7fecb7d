#pragma once

#include <QDialog>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace pelorn::office {

// The insert/delete cells dialog of the spreadsheet: "Vložit objekt" or
// "Smazat objekt", with the sideways shift, the vertical shift, whole rows
// and whole columns.
class TfmKExcelProp : public QDialog {
    Q_OBJECT
public:
    TfmKExcelProp(bool insert, QWidget* parent = nullptr);

    // The kind of the checked option: sideways shift 0, vertical shift 1,
    // "Sloupec" 2, "Řádek" 3.
    int Kind() const;
    // Runs the dialog; true with the kind when confirmed.
    static bool Execute(bool insert, int& kind, QWidget* parent = nullptr);

    QGroupBox* gbObjekt;
    QRadioButton *rbDoprava, *rbDolu, *rbRadek, *rbSloupec;
    QPushButton *btOK, *btStorno;
};

}  // namespace pelorn::office
