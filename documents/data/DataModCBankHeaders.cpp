// The batch form of the bank statements of a statement import: each
// statement stored with the rows its save and its recount give, by a few
// statements instead of the look-ups of the statement's rules.
#include "documents/data/DataModC.h"
#include "documents/data/QCPaymentRules.h"

#include "data/DataModUtils.h"
#include "data/QDataGlobals.h"
#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/StorageValues.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"

#include <QDateTime>

#include <exception>
#include <stdexcept>
#include <utility>

namespace pelorn::documents {

using dataset::TDataSetState;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// The statement's new-record and save rules and its fields' change rules
// held for its lifetime: the batch gives the values they would.
class TQuietHeader {
public:
    explicit TQuietHeader(TFTable& header)
        : m_held(header, dataset::heNewRecord | dataset::heBeforeWrite | dataset::heAfterWrite |
                             dataset::heAfterCommit | dataset::heFieldChange)
    {
    }

private:
    dataset::THeldEvents m_held;
};

}  // namespace

TdmC::TBankHeadersBatch::TBankHeadersBatch(TdmC& module, const QString& series) : m_module(module), m_series(series)
{
    if (!module.m_journalUnit)
        throw std::logic_error("TBankHeadersBatch needs a journal unit");
    ledger::TdmL& l = *ledger::dmL;
    db::Database& database = module.SharedDb();
    m_headersTable = database.requireTable(u"CBANKA.DB"_s);
    m_seriesCodes = l.SeriesCodes();
    // The rate the statement's rules give a statement of the series: 1 unless
    // the company uses foreign currencies and the series keeps another one.
    const QString mena = payments::SeriesCurrency(series);
    m_homeRate = !(l.FirmaBool(u"PouzitCiziMeny"_s) && mena != l.FirmaString(u"Mena"_s));
}

TdmC::TBankHeadersBatch::~TBankHeadersBatch() = default;

bool TdmC::TBankHeadersBatch::BatchFits(const QString& cislo, const QString& storedNext, const QDate& date)
{
    ledger::TdmL& l = *ledger::dmL;
    if (!m_rulesProven || !m_homeRate || storedNext.isEmpty() || cislo.trimmed().isEmpty())
        return false;
    // Outside the processed period the rules refuse the statement or leave
    // the series' totals alone.
    if (!date.isValid() || !l.IsDateInZpracovavaneObdobi(date))
        return false;
    // The designations the rules split: the next number the new statement
    // is offered first, and the statement's own.
    for (const QString& number : {storedNext, cislo}) {
        QString rada, rest;
        if (!ledger::TdmL::SplitDocumentNumber(m_series + number, m_seriesCodes, rada, rest) || rada != m_series ||
            rest != number)
            return false;
    }
    // A taken next number makes the new statement's rules ask about it.
    if (storedNext != cislo) {
        db::Database& database = m_module.SharedDb();
        if (database.rowCount(m_headersTable,
                              SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {m_series, storedNext})) > 0)
            return false;
    }
    return true;
}

void TdmC::TBankHeadersBatch::Append(const QString& cislo, const QString& storedNext, const QDate& date,
                                     const QString& poznamka)
{
    TdmC& m = m_module;
    TFTable& h = m.taBanka;
    m_currentByRules = !BatchFits(cislo, storedNext, date);
    if (m_currentByRules) {
        h.Append();
        h.FieldByName(u"Doklad"_s)->SetValue(m_series + cislo);
        h.FieldByName(u"KdyVystaveno"_s)->SetValue(date);
        h.FieldByName(u"Poznamka"_s)->SetValue(poznamka);
        data::PostWithoutConfirmation(h);
        m_rulesProven = true;
        return;
    }
    {
        TQuietHeader quiet(h);
        // The values the statement's new record, its designation, date and
        // rate rules give it; the calculated fields once, at the store.
        m.OldBankaValues.clear();
        m.BankaEditStartRada.clear();
        m.BankaEditStartCislo.clear();
        const bool calc = h.AutoCalcFields();
        h.SetAutoCalcFields(false);
        try {
            h.Append();
            const auto f = [&h](const QString& name) { return h.FieldByName(name); };
            f(u"CelkemKredit"_s)->SetValue(0.0);
            f(u"CelkemDebet"_s)->SetValue(0.0);
            f(u"PocetPolozek"_s)->SetValue(0);
            f(u"ZaznamPS"_s)->SetValue(false);
            f(u"Doklad"_s)->SetValue(m_series + cislo);
            f(u"DoklRada"_s)->SetAsString(m_series);
            f(u"DoklCislo"_s)->SetAsString(cislo);
            f(u"Kurz"_s)->SetValue(1.0);
            f(u"KurzMn"_s)->SetValue(1.0);
            f(u"KdyVystaveno"_s)->SetValue(date);
            f(u"Poznamka"_s)->SetValue(poznamka);
        } catch (...) {
            h.SetAutoCalcFields(calc);
            throw;
        }
        h.SetAutoCalcFields(calc);
        // The table's own part of the post: nulls filled, the period check
        // and the stamps, the row, the record read back.
        data::PostWithoutConfirmation(h);
    }
    ++m_batched;
    m.BankaEditStartRada = h.FieldByName(u"DoklRada"_s)->AsString();
    m.BankaEditStartCislo = h.FieldByName(u"DoklCislo"_s)->AsString();
    if (m.taBankaP.Active() && m.taBankaP.State() == TDataSetState::dsBrowse)
        m.taBankaP.Refresh();
    AdvanceNumber(cislo, storedNext);
}

void TdmC::TBankHeadersBatch::AdvanceNumber(const QString& cislo, const QString& storedNext)
{
    if (ledger::TdmL::CompareDocumentNumbers(storedNext, cislo) > 0)
        return;
    // The series' one advance, in the batch's unit: its refusal fails the header.
    ledger::dmL->AdvanceNextDocumentNumber(m_series, cislo).RaiseIfRefused();
}

void TdmC::TBankHeadersBatch::Recount()
{
    TdmC& m = m_module;
    if (m_currentByRules) {
        m.RecalcBankaFromItems();
        return;
    }
    m.m_bankItemSeriesCurrency = {};
    if (!m.DeferPaidDatesRefresh)
        m.RefreshDeferredPaidDates();
    TFTable& h = m.taBanka;
    const QString rada = ItemsRadaOf(h);
    const QString cislo = ItemsCisloOf(h);
    const TBankaItemTotals t = m.BankaItemTotals(rada, cislo);
    // The totals and the stamps, as the header's store writes them.
    QStringList names{u"PocetPolozek"_s, u"CelkemKredit"_s, u"CelkemDebet"_s, u"ZaznamPS"_s};
    QVariantList values{t.Count, FromHundredths(t.Kredit), FromHundredths(t.Debet), t.ZaznamPS};
    if (h.FindField(u"Uzivatel"_s)) {
        names << u"Uzivatel"_s;
        values << QString::number(data::CurrentUserId());
    }
    if (h.FindField(u"Zmeneno"_s)) {
        names << u"Zmeneno"_s;
        values << QDateTime::currentDateTime();
    }
    for (int i = 0; i < names.size(); ++i) {
        const TField* field = h.FieldByName(names[i]);
        values[i] = dataset::StorageValue(field, field->ConvertValue(values[i]));
    }
    m.SharedDb().queue(SqlBuilder::update(m_headersTable, names, values,
                                          SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {rada, cislo})));
    // The series' totals: the statement as it is on (it was stored with none).
    if (t.ZaznamPS) {
        m_ps += Hundredths(FromHundredths(t.Kredit - t.Debet));
    } else {
        m_prijem += t.Kredit;
        m_vydej += t.Debet;
    }
}

void TdmC::TBankHeadersBatch::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    TdmC& m = m_module;
    m.AddToSeriesField(m_series, u"Prijem"_s, FromHundredths(m_prijem));
    m.AddToSeriesField(m_series, u"Vydej"_s, FromHundredths(m_vydej));
    m.AddToSeriesField(m_series, u"PS"_s, FromHundredths(m_ps));
    // The statements and the series list show what is stored.
    if (m.taBanka.Active() && m.taBanka.State() == TDataSetState::dsBrowse)
        m.taBanka.Refresh();
    if (ledger::dmL && ledger::dmL->taDoklRady.Active() && ledger::dmL->taDoklRady.State() == TDataSetState::dsBrowse)
        ledger::dmL->taDoklRady.Refresh();
}

}  // namespace pelorn::documents
