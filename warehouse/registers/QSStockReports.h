#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The reports of the warehouse wizards: the check messages of the stock
// posting by method A and of the Intrastat statement, and the posting of a
// period. They are ordinary reports of the warehouse groups (description
// files with our own templates); the wizards find them by their template's
// name and preview them for the wizard's period.
namespace pelorn::warehouse::registers {

// The report type of these reports: no preparation of its own, the period
// caption "<od> až <do>" (dates as the wizards show them) as the report's
// selection text.
inline constexpr int kStockPeriodReportType = 4061;
void RegisterStockReportTypes();

// The period caption of the reports.
QString StockPeriodCaption(const QDate& od, const QDate& doDne);

// The report of the group (a path below the reports root, e.g.
// {"Sklady", "Pohyby", "Kontroly"}) whose template is TemplateName
// (compared without case), previewed for the period. False when it did not
// reach the output; a report not found is said in an information box.
bool RunStockPeriodReport(const QStringList& groupPath, const QString& templateName, const QDate& od,
                          const QDate& doDne);

// Where the wizards' reports live.
inline const QStringList kPohybyKontrolyGroup = {QStringLiteral("Sklady"), QStringLiteral("Pohyby"),
                                                 QStringLiteral("Kontroly")};
inline const QStringList kPohybyGroup = {QStringLiteral("Sklady"), QStringLiteral("Pohyby")};
inline const QStringList kSkladoveOperaceKontrolyGroup = {QStringLiteral("Sklady"), QStringLiteral("SkladoveOperace"),
                                                          QStringLiteral("Kontroly")};

}  // namespace pelorn::warehouse::registers
