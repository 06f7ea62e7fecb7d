#pragma once

#include <QColor>
#include <QHash>
#include <QString>

#include <functional>

namespace pelorn::forms_official {

// How the form windows show amounts and calculated fields (the main
// window's official-form options).
struct TTskpLook {
    bool TwoDecimals = false;    // "U2DD"
    bool ThousandsMode = false;  // "SepThousand"
    QColor CalcColour = Qt::blue;
    // Printed values: a calculated amount of 0 as "---" ("O0P"), an empty
    // field as "---" ("NP").
    bool ZeroAsDashes = false;
    bool EmptyAsDashes = false;
    // Items of printed pages marked "&" print their text ("TI").
    bool ItemTexts = false;
};

// What the official forms take from the main window, set by it at start:
// the look of the form windows, the program's current printer (an index of
// the installed printers, -1 for the system's default) and the tax
// adviser's data of the program settings (by their option names, "DKJmeno",
// "DKPrijmeni", ...), and the main window's status bar, where the form
// windows show the hint of the focused control. Unset parts give the
// defaults.
struct TTskpMainLink {
    std::function<TTskpLook()> Look;
    std::function<void(const QString& hint)> StatusHint;
    std::function<int()> PrinterIndex;
    std::function<void(int index)> SetPrinterIndex;
    std::function<QHash<QString, QString>()> AdviserData;
    // The main window's settings file (its "Main" section holds "Kopii",
    // "ClrPrn" and "PrnEmpty" for the printed forms).
    std::function<QString()> MainIniFile;
    // The current printer's name (empty for the system's default), and
    // whether a printer makes the copies of a job itself ("UmiKopie" of
    // its settings).
    std::function<QString()> PrinterName;
    std::function<bool(const QString& printer)> PrinterMakesCopies;
};

void SetTskpMainLink(TTskpMainLink link);
const TTskpMainLink& TskpMainLink();
// The look of the main window, the defaults without one.
TTskpLook TskpMainLook();
// The main window's settings file; the logged-on user's without a main
// window.
QString TskpMainIniFile();
// The program's current printer; empty for the system's default.
QString TskpCurrentPrinterName();
// Whether the printer makes a job's copies itself; false without a main
// window (each copy is then a job of its own).
bool TskpPrinterMakesCopies(const QString& printer);

// Lays the shipped form definitions into the local forms folder (a newer
// installed one is kept); called at start. Errors are only logged.
void InstallTskpDefinitions();

}  // namespace pelorn::forms_official
