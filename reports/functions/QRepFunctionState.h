#pragma once

#include <QString>

#include <functional>

// What the report functions read of the program above the data: the main
// window's options and the signed-in user. The program's start-up fills
// it; tests fill it with their own values. Without a source a function
// reads the empty value (no date option: the date prints).
namespace pelorn::reports::functions {

// The tax adviser as the main window's options keep it.
struct TTaxAdviser {
    QString EvCislo, Jmeno, Prijmeni, Titul, RC, DIC, Obec, Ulice, CisloPop, PSC, Telefon, Fax;
};

struct TReportProgramState {
    std::function<bool()> PrintDate;   // "Tisk data" of the main window's options
    std::function<bool()> PrintOznFy;  // the company's designation on printouts
    std::function<TTaxAdviser()> Adviser;
    std::function<QString()> UserName;
    std::function<QString()> UserIniFileName;  // the main window's settings file
};

void SetReportProgramState(TReportProgramState state);
const TReportProgramState& ReportProgramState();

// The values, each falling back when no source is set.
bool StatePrintDate();
bool StatePrintOznFy();
TTaxAdviser StateAdviser();
QString StateUserName();
QString StateUserIniFileName();

}  // namespace pelorn::reports::functions
