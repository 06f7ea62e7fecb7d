#pragma once

// Texts and small helpers the rules of the paying documents share (cash,
// bank statements, internal documents).

#include "data/DataModUtils.h"
#include "data/QGRegisters.h"
#include "foundation/FDateUtils.h"
#include "data/DataModLsys.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace pelorn::documents::payments {

inline const QString kPostingFailed = QStringLiteral(
    "Nelze provést zaúčtování do deníku, zkontrolujte deník, uložte v deníku provedené změny. Můžete "
    "také v prvotním dokladu nastavit způsob účtování P a zaúčtování provést později.");
inline const QString kRePost =
    QStringLiteral("Účtování v deníku bylo ručně změněno nebo rozúčtováno, zaúčtovat znovu?");
inline const QString kUnpost =
    QStringLiteral("Účtování v deníku bylo ručně změněno nebo rozúčtováno, zrušit účtování?");
inline const QString kManualPosting = QStringLiteral(
    "Záznam nelze smazat, bylo ručně účtováno. Pokud chcete záznam smazat, smažte nejprve zaúčtování v deníku.");

// "Není povoleno provádět změny, protože v deníku …": the journal holds a
// record being edited.
inline const QString kJournalBusy = QStringLiteral(
    "Není povoleno provádět změny, protože v deníku je rozpracovaný a neuložený záznam. Uložte nejprve rozpracovaný "
    "záznam v deníku.");

// A warning that does not stop the save under way: shown once the save has
// committed (never while its unit of work holds the data; not at all when
// the save fails), at once outside a save.
inline void WarnAfterSave(const QString& caption, const QString& text)
{
    if (dataset::TSaveUnit* unit = dataset::TSaveUnit::Current())
        unit->AfterCommit([caption, text] { MsgBoxWarning(caption, text); });
    else
        MsgBoxWarning(caption, text);
}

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
    const QString mena =
        ledger::dmL->taDoklRady.Lookup(QStringLiteral("Rada"), rada, QStringLiteral("Mena")).toString();
    return mena.isEmpty() ? ledger::dmL->FirmaString(QStringLiteral("Mena")) : mena;
}

// The VAT date, bases and rates of a paying record (header or item).
inline void AttachVatFieldRules(dataset::TDataSet& ds, bool flagFollowsPaidDocument)
{
    ds.FieldByName(QStringLiteral("DatumDPH"))->OnChange = [flagFollowsPaidDocument](dataset::TField& fl) {
        dataset::TDataSet& d = *fl.DataSet();
        const auto f = [&d](const QString& name) { return d.FieldByName(name); };
        if (!fl.IsNull()) {
            for (const QString& name : {QStringLiteral("ZaklDPHz"), QStringLiteral("DPHz"), QStringLiteral("ZaklDPHs"),
                                        QStringLiteral("DPHs"), QStringLiteral("BezDane")})
                if (f(name)->IsNull())
                    f(name)->SetValue(0.0);
            f(QStringLiteral("ZpracovatDPH"))
                ->SetValue(!flagFollowsPaidDocument || f(QStringLiteral("DokladS"))->AsString().isEmpty());
            // The legal rates come from the general registers.
            double basic = 0.0, reduced = 0.0;
            if (data::GeneralDatabasesSet() && data::GetVatRatesAtDocDate(fl.AsDate(), basic, reduced)) {
                f(QStringLiteral("ESazbaDPHz"))->SetValue(basic);
                f(QStringLiteral("ESazbaDPHs"))->SetValue(reduced);
            }
        } else {
            for (const QString& name : {QStringLiteral("TypDPH"), QStringLiteral("ZaklDPHz"), QStringLiteral("DPHz"),
                                        QStringLiteral("ZaklDPHs"), QStringLiteral("DPHs"), QStringLiteral("BezDane"),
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
                ->SetValue(
                    data::FirmaVatAmount(d.FieldByName(QStringLiteral("ESazbaDPH") + rate)->AsFloat(), fl.AsFloat(),
                                         ledger::dmL ? ledger::dmL->FirmaInt(QStringLiteral("DPHZaokMist")) : 2));
        };
    }
}

// The warnings of a counterparty's bank account (prefix "-" number, no
// bank code): a "/" in it, and the modulo-11 test of the prefix and the
// number each on their own weights.
inline void CheckBankAccount(dataset::TField* baUcet, data::TCheckList& warnings)
{
    const QString account = baUcet->AsString();
    if (account.isEmpty())
        return;
    if (account.contains(u'/'))
        warnings.Add(QStringLiteral("Nepovolený znak (/) v čísle účtu. Odtraňte lomítko z čísla účtu, kód banky "
                                    "zadejte do samostatného údaje."),
                     baUcet);
    if (!ledger::IsValidBankAccount(account))
        warnings.Add(QStringLiteral("Chybný bankovní účet, není splněna kontrola na modulo 11. Zkontrolujte bankovní "
                                    "účet."),
                     baUcet);
}

// Whether the register of banks knows the code (an unreadable register
// knows none).
inline bool BankKnown(const QString& kod)
{
    try {
        return data::BankCodeExists(kod);
    } catch (const std::exception&) {
        return false;
    }
}

// The partner's name and address copied from the address book into a
// record holding them (each empty when the partner Firma is not found).
inline void CopyPartnerFromAddressBook(dataset::TDataSet& ds)
{
    if (!ledger::dmL)
        return;
    const QString firma = ds.FieldByName(QStringLiteral("Firma"))->AsString();
    const auto address = [&firma](const QString& name) { return ledger::dmL->LookupAdresyField(firma, name); };
    ds.FieldByName(QStringLiteral("FirmaNazev"))->SetValue(address(QStringLiteral("Nazev")));
    ds.FieldByName(QStringLiteral("FirmaJmeno"))
        ->SetValue(data::JoinWithSpaces(address(QStringLiteral("Titul")), address(QStringLiteral("KrestniJmeno")),
                                        address(QStringLiteral("Prijmeni")), address(QStringLiteral("ZaPrijmenim"))));
    for (const QString& name : {QStringLiteral("Ulice"), QStringLiteral("PSC"), QStringLiteral("Misto"),
                                QStringLiteral("Stat"), QStringLiteral("ICO"), QStringLiteral("DIC")})
        ds.FieldByName(QStringLiteral("Firma") + name)->SetValue(address(name));
}

// The VAT-period validation of a record with VAT data: while it is edited
// with ZpracovatDPH set, a change of any of Fields is refused with the
// discrepancy list when the VAT date the record had as its edit began (in
// Old, by field index; none when empty) or its current one lies outside
// the company's open VAT period. The caption of the list is read when a
// change is refused, so it follows the open company's books.
inline void AttachVatPeriodValidation(dataset::TDataSet& ds, const QStringList& fields, const QVariantList* old,
                                      std::function<QString()> caption)
{
    for (const QString& name : fields)
        ds.FieldByName(name)->OnValidate = [old, caption](dataset::TField& fl) {
            dataset::TDataSet& d = *fl.DataSet();
            if (!Editing(d) || !ledger::dmL || !d.FieldByName(QStringLiteral("ZpracovatDPH"))->AsBoolean())
                return;
            const dataset::TField* datum = d.FieldByName(QStringLiteral("DatumDPH"));
            const QDate oldDate = old ? old->value(datum->Index()).toDate() : QDate();
            if (!ledger::dmL->IsOutsideObdobiDPH(oldDate, datum->AsDate()))
                return;
            data::ShowDiscrepancyList(
                caption(), {QStringLiteral("Nelze měnit údaje v uzavřeném období DPH. Zadejte povolené datum DPH nebo "
                                           "změňte zpracovávané období DPH %1 - %2 v nastavení firmy).")
                                .arg(CzechDateText(ledger::dmL->FirmaDate(QStringLiteral("ObdobiDPHOd"))),
                                     CzechDateText(ledger::dmL->FirmaDate(QStringLiteral("ObdobiDPHDo"))))});
            dataset::Abort();
        };
}

// The same under a caption of its own.
inline void AttachVatPeriodValidation(dataset::TDataSet& ds, const QStringList& fields, const QVariantList* old,
                                      const QString& caption)
{
    AttachVatPeriodValidation(ds, fields, old, std::function<QString()>([caption] { return caption; }));
}

}  // namespace pelorn::documents::payments
