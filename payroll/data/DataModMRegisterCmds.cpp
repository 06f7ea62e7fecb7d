// The commands of the payroll's register windows: the rows of the starting
// data a company lacks, the planning calendar of 2008, the bank accounts of
// an address-book firm and the insurer's e-mail link.
#include "payroll/data/DataModM.h"

#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "documents/data/QCSettlements.h"
#include "foundation/QGGenUtils.h"
#include "ledger/data/DataModL.h"
#include "payroll/data/QMBulk.h"
#include "payroll/data/QMShared.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Database.h"
#include "platform/db/Storage.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace pelorn::payroll {

using namespace Qt::Literals::StringLiterals;

const QString kTextSaveRecordFirst = u"Před použitím funkce nejprve uložte záznam."_s;

namespace {

// The refusal of a command while the table's record is not stored, or
// while the user may not add rows to the register; empty when it may run.
dataset::TRefusal CommandRefusal(const TFTable& table, int entity)
{
    if (table.Active() && table.State() != dataset::TDataSetState::dsBrowse)
        return dataset::TRefusal(u"PayrollSaveRecordFirst"_s, kTextSaveRecordFirst);
    if (data::CurrentUser)
        return data::CurrentUser->AppendRefusal(entity);
    return {};
}

// Refused, naming the holder, while another station holds a row of the
// register that Condition selects: the fill refreshes what that station is
// changing, so it waits until the row is stored there.
dataset::TRefusal RegisterRowsHeldElsewhere(db::Database& database, const TFTable& table,
                                            const db::SqlBuilder& condition)
{
    return bulk::HeldByOther(database, table.RecordLocks(), database.requireTable(table.TableName()), condition);
}

}  // namespace

dataset::TRefusal TdmM::FillMissingOdvody(int& added)
{
    added = 0;
    if (dataset::TRefusal refusal = CommandRefusal(taOdvody, data::EntityKategorie))
        return refusal;
    if (dataset::TRefusal refusal = RegisterRowsHeldElsewhere(SharedDb(), taOdvody, db::SqlBuilder(u"1 = 1"_s)))
        return refusal;
    return FillMissingFromImage(taOdvody, u"Odvod"_s, added);
}

dataset::TRefusal TdmM::FillMissingSkladby(int& added)
{
    added = 0;
    if (dataset::TRefusal refusal = CommandRefusal(taSkladby, data::EntitySkladbyMzdy))
        return refusal;
    if (dataset::TRefusal refusal = RegisterRowsHeldElsewhere(SharedDb(), taSkladby, db::SqlBuilder(u"1 = 1"_s)))
        return refusal;
    return FillMissingFromImage(taSkladby, u"Skladba"_s, added);
}

dataset::TRefusal TdmM::FillMissingFromImage(TFTable& table, const QString& keyField, int& added)
{
    // The starting data of new companies lie in the common image's shared
    // database, which the program builds on its first start.
    const QString file = db::storageFile(db::StoragePart::CompanyShared, data::NewFirmaCommonImageDir());
    const QString missing =
        u"Počáteční data nových firem nelze přečíst: chybí obraz dat %1."_s.arg(QDir::toNativeSeparators(file));
    if (!QFileInfo(file).isFile())
        return dataset::TRefusal(u"PayrollImageMissing"_s, missing);
    db::Database image(u"ObrazPocatecnichDatMezd"_s);
    db::DatabaseOptions options = db::Database::defaultOptions();
    options.create = false;
    image.setOptions(options);
    image.setPath(file);
    try {
        image.open();
        if (image.findTable(table.TableName()).isEmpty())
            return dataset::TRefusal(u"PayrollImageMissing"_s, u"Obraz dat %1 nemá tabulku %2."_s.arg(
                                                                   QDir::toNativeSeparators(file), table.TableName()));
        added = MergeMissingRows(SharedDb(), table.TableName(), keyField, image);
    } catch (const std::exception& e) {
        // The merge is one transaction: nothing of it stays.
        return dataset::TRefusal(u"PayrollImageUnreadable"_s, u"Chybějící záznamy tabulky %1 nelze doplnit.\n%2"_s.arg(
                                                                  table.DisplayLabel(), QString::fromUtf8(e.what())));
    }
    if (added > 0 && table.Active())
        table.Refresh();
    return {};
}

dataset::TRefusal TdmM::FillPlanKal2008(int& added)
{
    added = 0;
    if (dataset::TRefusal refusal = CommandRefusal(taPlankal, data::EntityPlanovaciKalendar))
        return refusal;
    if (dataset::TRefusal refusal =
            RegisterRowsHeldElsewhere(SharedDb(), taPlankal, db::SqlBuilder::equals({u"Rok"_s}, {2008})))
        return refusal;
    added = SeedPlanKal2008();
    return {};
}

documents::TSettlementQuery TdmM::FirmAccountsQuery(const QString& firma) const
{
    return documents::TPZSettlements::PartnerAccountsQuery(SharedDb(), firma);
}

QString TdmM::FirmFullName(const QString& firma) const
{
    if (firma.isEmpty())
        return {};
    const auto text = [&](const QString& field) { return m_ledger.LookupAdresyField(firma, field); };
    const QString nazev = text(u"Nazev"_s).trimmed();
    if (!nazev.isEmpty())
        return nazev;
    return FormatPersonName(text(u"Titul"_s), text(u"KrestniJmeno"_s), text(u"Prijmeni"_s), {}, text(u"ZaPrijmenim"_s));
}

QString TdmM::MailLinkAddress(const QString& email)
{
    if (email.left(7).compare(u"mailto:"_s, Qt::CaseInsensitive) == 0)
        return email;
    return u"mailto:"_s + email;
}

}  // namespace pelorn::payroll
