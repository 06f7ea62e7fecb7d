#pragma once

// Texts and small helpers the rules of the paying documents share (cash,
// bank statements, internal documents).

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

}  // namespace pelorn::documents::payments
