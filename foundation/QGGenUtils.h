#pragma once

#include <QString>

// Small services shared by many modules: the VAT arithmetic of the document
// and invoice modules, postal address and personal name formatting, the free
// disk space check, path shortening and the start-up timing object.

namespace pelorn {

// ---- VAT and percentages (rates in per cent) ----
// Amount × (Rate / 100), unrounded.
double PercentOf(double rate, double amount);
// The VAT contained in a gross amount: Gross × RoundEx(-4, Rate / (Rate + 100)).
double VatFromGross(double rate, double gross);
// RoundEx(-2, PercentOf(...)).
double PercentOfToHundredths(double rate, double amount);
// RoundEx(-2, VatFromGross(...)).
double VatFromGrossToHundredths(double rate, double gross);
// Order 0 counts as 9. Below 9: RoundEx(Order, X). Otherwise: with ToTenths
// RoundEx(-1, X); else R := RoundEx(-2, X), and with ToUnits RoundUpEx(0, R),
// else with RoundUp RoundUpEx(-1, R), else R.
double RoundVatAmount(bool roundUp, bool toTenths, bool toUnits, double x, int order);
double RoundVatAmountUp(bool toTenths, bool toUnits, int order, double x);
double VatFromBaseRoundedUp(bool toTenths, bool toUnits, int order, double rate, double base);
double VatFromGrossRoundedUp(bool toTenths, bool toUnits, int order, double rate, double gross);
double VatFromBaseRounded(bool roundUp, bool toTenths, bool toUnits, double rate, double base, int order);
double VatFromGrossRounded(bool roundUp, bool toTenths, bool toUnits, double rate, double gross, int order);

// ---- Texts ----
// A + (CR LF when NewLine, else ", ") + B when both are non-empty, else the
// non-empty one, else "".
QString JoinAddressParts(const QString& a, const QString& b, bool newLine);
QString FormatAddress(const QString& street, const QString& houseNumber, const QString& orientationNumber,
                      const QString& poBox, const QString& zip, const QString& city, const QString& furtherLine,
                      const QString& country, bool newLine);
QString FormatPersonName(const QString& title, const QString& firstName, const QString& surname,
                         const QString& maidenName, const QString& titleAfter);
// Account + "/" + BankCode, or Account alone when BankCode is empty.
QString AccountWithBankCode(const QString& account, const QString& bankCode);

// Path shortened for a status line: when longer than MaxLen (or MaxLen is
// negative) its second part becomes Ellipsis and then, while it is still too
// long and more than 3 parts remain, the third part is removed:
// /a/b/c/d/file → /.../c/d/file → /.../d/file → /.../file.
QString ShortenPath(const QString& path, const QString& separator, const QString& ellipsis, int maxLen);

// ---- Checks ----
// Whether there is enough free space on Path's file system for work that
// needs MinMB. Unknown free space (-1) and at least MinMB count as enough.
// Otherwise, without Warn, False; with Warn the warning box names Path, the
// free and the minimal space; with Ask it asks "Chcete přesto pokračovat?"
// (Yes/No, True for Yes), without Ask it shows OK and gives False.
bool CheckFreeDiskSpace(const QString& path, qint64 minMB, bool warn, bool ask);
// The same decision for FreeMB already known.
bool CheckFreeDiskSpaceOf(qint64 freeMB, const QString& path, qint64 minMB, bool warn, bool ask);

// ---- Timing ----
// Brackets the named start-up steps. Nothing is measured or recorded: the
// calls mark where the steps begin and end.
class TTimeMeasure {
public:
    void Start(const QString& label);
    void Stop(const QString& label);
};

// The one instance the start-up uses.
TTimeMeasure& TimeMeasure();

}  // namespace pelorn
