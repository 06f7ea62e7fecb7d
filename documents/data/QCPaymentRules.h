#pragma once

// Texts and small helpers the rules of the paying documents share (cash,
// bank statements, internal documents).

#include "data/DataModUtils.h"
#include "data/QGRegisters.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

#include <QString>
#include <QVariantList>

namespace pelorn::documents::payments {

inline const QString kPostingFailed =
    QStringLiteral("Nelze provést zaúčtování do deníku, zkontrolujte deník, uložte v deníku provedené změny. Můžete "
                   "také v prvotním dokladu nastavit způsob účtování P a zaúčtování provést později.");
inline const QString kRePost =
    QStringLiteral("Účtování v deníku bylo ručně změněno nebo rozúčtováno, zaúčtovat znovu?");
inline const QString kUnpost = QStringLiteral("Účtování v deníku bylo ručně změněno nebo rozúčtováno, zrušit účtování?");
inline const QString kManualPosting = QStringLiteral(
    "Záznam nelze smazat, bylo ručně účtováno. Pokud chcete záznam smazat, smažte nejprve zaúčtování v deníku.");

// The record's values by field index, calculated fields included.
inline QVariantList Snapshot(dataset::TDataSet& ds)
{
    QVariantList values;
    for (int i = 0; i < ds.FieldCount(); ++i)
        values.append(ds.Fields(i)->Value());
    return values;
}

inline bool Editing(const dataset::TDataSet& ds)
{
    return ds.State() == dataset::TDataSetState::dsEdit || ds.State() == dataset::TDataSetState::dsInsert;
}

// The currency of a document series; the home currency when it names none.
inline QString SeriesCurrency(const QString& rada)
{
    if (!ledger::dmL)
        return {};
    const QString mena = ledger::dmL->taDoklRady.Lookup(QStringLiteral("Rada"), rada, QStringLiteral("Mena")).toString();
    return mena.isEmpty() ? ledger::dmL->FirmaString(QStringLiteral("Mena")) : mena;
}

// The VAT date, bases and rates of a paying record (header or item).
inline void AttachVatFieldRules(dataset::TDataSet& ds, bool flagFollowsPaidDocument)
{
    ds.FieldByName(QStringLiteral("DatumDPH"))->OnChange = [flagFollowsPaidDocument](dataset::TField& fl) {
        dataset::TDataSet& d = *fl.DataSet();
        const auto f = [&d](const QString& name) { return d.FieldByName(name); };
        if (!fl.IsNull()) {
            for (const QString& name : {QStringLiteral("ZaklDPHz"), QStringLiteral("DPHz"), QStringLiteral("ZaklDPHs"), QStringLiteral("DPHs"), QStringLiteral("BezDane")})
                if (f(name)->IsNull())
                    f(name)->SetValue(0.0);
            f(QStringLiteral("ZpracovatDPH"))->SetValue(!flagFollowsPaidDocument || f(QStringLiteral("DokladS"))->AsString().isEmpty());
            // The legal rates come from the general registers.
            double basic = 0.0, reduced = 0.0;
            if (data::GeneralDatabasesSet() && data::GetVatRatesAtDocDate(fl.AsDate(), basic, reduced)) {
                f(QStringLiteral("ESazbaDPHz"))->SetValue(basic);
                f(QStringLiteral("ESazbaDPHs"))->SetValue(reduced);
            }
        } else {
            for (const QString& name : {QStringLiteral("TypDPH"), QStringLiteral("ZaklDPHz"), QStringLiteral("DPHz"), QStringLiteral("ZaklDPHs"), QStringLiteral("DPHs"), QStringLiteral("BezDane"),
                                        QStringLiteral("ESazbaDPHz"), QStringLiteral("ESazbaDPHs")})
                f(name)->Clear();
            f(QStringLiteral("ZpracovatDPH"))->SetValue(false);
        }
    };
    for (const QString& rate : {QStringLiteral("z"), QStringLiteral("s")}) {
        ds.FieldByName(QStringLiteral("ZaklDPH") + rate)->OnChange = [rate](dataset::TField& fl) {
            dataset::TDataSet& d = *fl.DataSet();
            if (fl.IsNull()) {
                d.FieldByName(QStringLiteral("DPH") + rate)->Clear();
                return;
            }
            d.FieldByName(QStringLiteral("DPH") + rate)
                ->SetValue(data::FirmaVatAmount(d.FieldByName(QStringLiteral("ESazbaDPH") + rate)->AsFloat(), fl.AsFloat(),
                                                ledger::dmL ? ledger::dmL->FirmaInt(QStringLiteral("DPHZaokMist")) : 2));
        };
    }
}

}  // namespace pelorn::documents::payments
