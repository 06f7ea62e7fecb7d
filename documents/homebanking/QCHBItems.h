#pragma once

#include "documents/data/DataModC.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace pelorn::dataset {
class TDataSet;
class TDataSource;
}  // namespace pelorn::dataset

// What the statement import and the postal-order import share: the
// statements bound to their series and the items to their statement while
// a file is written, and one imported item stored through the item rules.
namespace pelorn::documents::homebanking::detail {

// For its lifetime the statements follow a series list positioned on the
// series (unless the window already binds them) and the items follow the
// current statement; everything is put back at the end.
class TStatementTables {
public:
    TStatementTables(TdmC& module, const QString& series);
    TStatementTables(const TStatementTables&) = delete;
    TStatementTables& operator=(const TStatementTables&) = delete;
    ~TStatementTables();
    // False when the series is not in the list.
    bool Ready() const { return m_ready; }

private:
    TdmC& m_module;
    std::unique_ptr<dataset::TDataSource> m_source;  // the series list, when the window gave none
    QVariant m_previousSeries;
    bool m_linked = false;
    bool m_ready = false;
};

// One item of the current statement as an import fills it.
struct TImportedItem {
    QString SmerPlatby, BaUcet, KodBanky, VarSym, KonSym, SpecSym, Text, Poznamka, AV, MenaCizi;
    double Castka = 0.0;
    std::optional<double> CastkaCizi, Kurz;
    QDate KdyUcPripad, DatumOdepsani;
};

// Appends the item to the current statement, fills it in the import's
// order (amounts, the variable symbol that finds the paid document, the
// other symbols, texts, currency, posting mode) and stores it through the
// item rules: the paid document, the posting and the statement's totals
// move in the save. The paid document found by the symbol gives the item
// its payment's kind, accounts and VAT by the rules of a payment
// (TdmC::SettlementOf, TdmC::TakeVatFromPaidDocument); the item is stored
// without the "save the record?" question. HomeCurrency: the series keeps the company's currency
// (otherwise the rule converts at the statement's rate). With a batch the
// item is stored in its batch form, otherwise by the item's Post.
void StoreImportedItem(TdmC& module, const TImportedItem& item, bool homeCurrency,
                       TdmC::TBankItemsBatch* batch = nullptr);
// The posting mode of an imported item: "A" in a household; otherwise "P"
// (later) when its kind, or in double-entry books its kind or an account,
// is missing, and the company's default mode when it is complete.
QString ImportPostingMode(dataset::TDataSet& item);
// Whether the series keeps the company's own currency.
bool SeriesInHomeCurrency(const QString& series);

}  // namespace pelorn::documents::homebanking::detail
