#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace pelorn {
class TFTable;
}
namespace pelorn::db {
class Database;
}
namespace pelorn::dataset {
class TDataSet;
class TField;
}  // namespace pelorn::dataset

namespace pelorn::data {

struct TCheckList;

// What the discrepancy list window answered.
struct TErrorWarningAnswer {
    bool Ok = false;       // closed with OK
    int PickedIndex = -1;  // index of the picked line within its own list; -1: none
    bool PickedWarning = false;
};

// The list window of errors and warnings (the windows layer installs it;
// without one nothing is shown and the answer is empty).
class TErrorWarningListView {
public:
    virtual ~TErrorWarningListView() = default;
    // Whether warnings are shown at all (the user's option).
    virtual bool ReportWarnings() const = 0;
    virtual TErrorWarningAnswer Show(const QString& title, const QStringList& errors, const QStringList& warnings) = 0;
    // Puts the focus on the editor of the field.
    virtual void FocusField(dataset::TField* field) = 0;
};
TErrorWarningListView* SetErrorWarningListView(TErrorWarningListView* view);  // not owned; answers the previous one
TErrorWarningListView* ErrorWarningListView();

// Shows the record's check results under "Nesrovnalosti - <Caption>".
// False with nothing shown when both lists are empty (or only warnings and
// warnings are not reported). True (the caller refuses the post) when there
// are errors, or when the user picked a warning with OK; the picked line's
// field gets the focus.
bool ShowDiscrepancies(const QString& caption, const TCheckList& errors, const TCheckList& warnings);
void ShowDiscrepancyList(const QString& caption, const QStringList& list);

// Adds the table's label (its description or its TableName) to Names,
// separated by ", ", when it is in edit, insert or set-key state.
bool CollectEditingTable(TFTable& table, QString& names);
// True after the error box "Požadovanou operaci nelze provést, ..." when the
// table holds an unsaved record.
bool WarnIfTableEditing(TFTable& table);

quint16 SuspendTableConfirmations(TFTable& table);
void RestoreTableConfirmations(TFTable& table, quint16 saved);
void PostWithoutConfirmation(TFTable& table);
// Posts a pending record; a value still in an editor is checked as it
// is written into the record, like every other. False silently after an
// abort, after "Nastala chyba: \n<message>" on another error.
bool PostWithErrorMessage(dataset::TDataSet& dataSet);

void CopyFieldValues(const std::vector<dataset::TField*>& sources, const std::vector<dataset::TField*>& targets);
using TCopyProgress = std::function<void(int& position, int& total)>;
// Replaces the rows of Target by the rows of Source (FieldMap lines
// "target=source"), in one transaction on Target's database: on error
// Target keeps the rows it had, the error box "Chyba při převodu dat z
// tabulky <file>\n<message>" is shown and the answer is false.
bool CopyTableRows(TFTable& source, TFTable& target, const QStringList& fieldMap, const TCopyProgress& progress);

// The VAT flags of the open company (its row in the ledger module): Slovak
// rounding to tenths, VAT rounded up. The ledger module installs the
// provider; without one both are off.
struct TFirmaVatFlags {
    bool DPHSlovensko = false;
    bool ZaokDPHNahoru = false;
};
void SetFirmaVatFlagsProvider(std::function<TFirmaVatFlags()> provider);
TFirmaVatFlags FirmaVatFlags();
// The VAT of a tax base, rounded by the company's flags.
double FirmaVatAmount(double rate, double base, int order);
// The VAT contained in a gross amount, rounded by the company's flags.
double FirmaVatInGross(double rate, double gross, int order);
double VatOfBaseRoundedUp(double rate, double base, int order);
double VatInGrossRoundedUp(double rate, double gross, int order);
// Price (plus its VAT when WithVat) rounded to Order, up when RoundUp.
double RoundPriceWithVat(int order, bool withVat, bool roundUp, double price, double rate);
double InvoiceVatAmount(bool pricesWithVat, bool roundUp, bool toTenths, double rate, double amount, bool toUnits,
                        int order);

// Replaces Target's rows by those of the table SourceTableName (Target's
// own name when empty) of the database Source (older data opened by the
// conversion; passed explicitly, no folder is searched). Every field of
// Target takes the source field FieldMap names for it ("target=source")
// when that exists, else the source field of its own name; others are not
// copied. Target is left open or closed as it was. False after the error box.
bool CopyTableFromDatabase(db::Database& source, TFTable& target, const TCopyProgress& progress,
                           const QStringList& fieldMap, const QString& sourceTableName);

// Code-to-text conversions of the calculated fields.
QString DokladKindText(const QString& agenda);
QString PohybKindText(double direction, bool isInitialState, bool isTransfer);
QString SklOperKindText(const QString& typDokladu);
QString CenikItemKindText(const QString& kind);
QString ObjednavkaStateText(const QString& stav);
void ObjednavkaKindTexts(const QString& kind, QString& role, QString& title);
QString PostedStateText(const QString& state);
QString FakturaKindText(const QString& typDokladu);
QString DokladStateText(bool ukonceno);
QString PlneniKindText(const QString& kind);
QString IntrastatUnitText(const QString& code);

// Computations of the calculated fields (unrounded unless stated).
double PohybLineTotal(double unitPrice, double quantity);
double PohybBaseQuantity(double quantity, double direction, double unitsPerBase);
// 0 when Direction >= 0 or UnitsPerBase is 0.
double PohybUnitProfit(double unitPrice, double stockPrice, double unitsPerBase, double direction);
double PohybProfit(double unitProfit, double quantity, double unitsPerBase, double direction);
double SignedQuantity(bool isReceipt, double a, double b);
double SklOperLineTotal(double unitPrice, double quantity);
double InvoiceLineTotal(double unitPrice, double quantity);
double SumOfFive(double a, double b, double c, double d, double e);
double TwoFactorProduct(double a, double b);
double PriceAfterDiscount(double price, double percent);
double Difference(double total, double advances);
double MovementDifference(double a, double b);
double RoundingDifference(bool isForeign, double advances, double vatTableTotal, double exemptTotal, double toPay);
double PriceWithSurcharge(int places, bool roundUp, double addend, double percent, double base);
// 0 when the divisor of the per-base value (Quantity × UnitsPerBase) is 0.
double LinkedUnitValue(bool perUnit, double unitsPerBase, double quantity, double value, double divisor, double factor);
double AvailableQuantity(double a, double b, double c);
QString ConcatTrimmed(const QString& a, const QString& b);
double PriceQuantityProduct(double a, double b);
int AccountSideSign(const QString& typUctu, double psmd, double obratMd, double psd, double obratD);
QString ConcatStr(const QString& a, const QString& b);
bool IsEmptyText(const QString& s);
QString JoinWithSpaces(const QString& a, const QString& b, const QString& c, const QString& d);

}  // namespace pelorn::data
