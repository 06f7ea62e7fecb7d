// The statement tables bound for an import and one imported item stored
// through the item rules.
#include "documents/homebanking/QCHBItems.h"

#include "data/DataModUtils.h"
#include "documents/data/DataModC.h"
#include "documents/data/QCPaymentRules.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"

namespace pelorn::documents::homebanking::detail {

using namespace Qt::Literals::StringLiterals;

TStatementTables::TStatementTables(TdmC& module, const QString& series) : m_module(module)
{
    ledger::TdmL& l = *ledger::dmL;
    TFTable& h = module.taBanka;
    if (!h.MasterSource()) {
        m_previousSeries = l.taDoklRady.IsEmpty() ? QVariant() : l.taDoklRady.FieldByName(u"Rada"_s)->Value();
        m_source = std::make_unique<dataset::TDataSource>();
        m_source->SetDataSet(&l.taDoklRady);
        h.SetMasterFields(u"Rada"_s);
        h.SetMasterSource(m_source.get());
    }
    m_ready = l.taDoklRady.Locate(u"Rada"_s, series);
    m_linked = module.LinkBankaItems();
}

TStatementTables::~TStatementTables()
{
    if (m_linked)
        m_module.UnlinkBankaItems();
    if (m_source) {
        m_module.taBanka.SetMasterSource(nullptr);
        if (!m_previousSeries.isNull() && ledger::dmL)
            ledger::dmL->taDoklRady.Locate(u"Rada"_s, m_previousSeries);
    }
}

bool SeriesInHomeCurrency(const QString& series)
{
    ledger::TdmL& l = *ledger::dmL;
    const QString mena = payments::SeriesCurrency(series);
    return mena.isEmpty() || mena == l.FirmaString(u"Mena"_s) || !l.FirmaBool(u"PouzitCiziMeny"_s);
}

QString ImportPostingMode(dataset::TDataSet& item)
{
    ledger::TdmL& l = *ledger::dmL;
    if (l.IsHousehold())
        return u"A"_s;
    const auto empty = [&item](const QString& name) { return item.FieldByName(name)->AsString().isEmpty(); };
    const bool noKind = empty(u"Druh"_s);
    if (l.IsDoubleEntry() ? noKind && (empty(u"UcetMD"_s) || empty(u"UcetD"_s)) : noKind)
        return u"P"_s;
    return l.FirmaString(u"ImplZpusobUctovani"_s);
}

void StoreImportedItem(TdmC& module, const TImportedItem& item, bool homeCurrency, TdmC::TBankItemsBatch* batch)
{
    TFTable& p = module.taBankaP;
    p.Append();
    const auto f = [&p](const QString& name) { return p.FieldByName(name); };
    f(u"BaUcet"_s)->SetValue(item.BaUcet);
    f(u"KodBanky"_s)->SetValue(item.KodBanky);
    f(u"SmerPlatby"_s)->SetValue(item.SmerPlatby);
    if (item.KdyUcPripad.isValid())
        f(u"KdyUcPripad"_s)->SetValue(item.KdyUcPripad);
    if (homeCurrency && item.Kurz)
        f(u"Kurz"_s)->SetValue(*item.Kurz);
    else if (!homeCurrency)
        // The statement's rate (of its date), whatever the item's date offered.
        f(u"Kurz"_s)->SetValue(module.taBanka.FieldByName(u"Kurz"_s)->Value());
    // In a foreign-currency series the amount's rule converts it at the
    // statement's rate; in the home currency both amounts are the same.
    f(u"Castka"_s)->SetValue(item.Castka);
    if (homeCurrency)
        f(u"CastkaVlastni"_s)->SetValue(item.Castka);
    f(u"VarSym"_s)->SetValue(item.VarSym);
    f(u"KonSym"_s)->SetValue(item.KonSym);
    f(u"SpecSym"_s)->SetValue(item.SpecSym);
    // The paid document may have named the item already.
    if (!item.Text.isEmpty()) {
        if (!f(u"Text"_s)->AsString().isEmpty())
            f(u"Poznamka"_s)->SetValue(item.Text);
        else
            f(u"Text"_s)->SetValue(item.Text);
    }
    if (!item.Poznamka.isEmpty())
        f(u"Poznamka"_s)->SetValue(item.Poznamka);
    if (!item.AV.isEmpty())
        f(u"Poznamka"_s)->SetValue(ReplaceLeadingChars(u';', f(u"Poznamka"_s)->AsString() + u';' + item.AV, QChar(0)));
    if (!item.MenaCizi.isEmpty())
        f(u"MenaCizi"_s)->SetValue(item.MenaCizi);
    if (item.CastkaCizi)
        f(u"CastkaCizi"_s)->SetValue(*item.CastkaCizi);
    f(u"ZpusobUctovani"_s)->SetValue(ImportPostingMode(p));
    if (item.DatumOdepsani.isValid())
        f(u"DatumOdepsani"_s)->SetValue(item.DatumOdepsani);
    f(u"Uctovano"_s)->SetValue(u"N"_s);
    // The VAT flag stays as the paid document left it: set only for the
    // payment of an advance, whose VAT falls due with it.
    if (batch)
        batch->Store();
    else
        data::PostWithoutConfirmation(p);
}

}  // namespace pelorn::documents::homebanking::detail
