/*
 * Keeps the program-wide list of report types, each a number with the routine that prepares its
 * data, and beside it the template hooks. RegisterFrameworkReportTypes fills the list and Find
 * looks a number up; the routine then receives the run record, changes it and answers whether the
 * data is ready. RoutineFirmy shows the full course: create work tables, fill them in a
 * transaction, open them and hand them to the run, which owns them from then on.
 * CheckStatementReportPeriod stands apart from the list and tells the user itself when a statement
 * cannot be shown.
 */
#include "reports/data/QRepTypes.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/tables/MakeTables.h"
#include "foundation/FMsgBoxes.h"
#include "ledger/data/QLVykazy.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepOverview.h"
#include "reports/data/QRepRun.h"

namespace pelorn::reports {

namespace {

// Takes the size from the table definitions so that the work table's columns follow them. If the
// table or the field is not found, 30 is used.
int KtskpFieldSize(const QString& field)
{
    for (const db::TableDef& def : tables::TablesK())
        if (def.storedName().compare(QStringLiteral("Ktskp"), Qt::CaseInsensitive) == 0)
            if (const db::FieldDef* f = def.field(field))
                return f->size;
    return 30;
}

// The company's summary text: names, address, contacts, registration
// numbers and whether it pays VAT.
QString FirmaInfoText(const data::TBoFirma& f)
{
    QStringList lines;
    lines << f.Nazev();
    if (!f.ObchJmeno().isEmpty() && f.ObchJmeno() != f.Nazev())
        lines << f.ObchJmeno();
    QString street = f.Ulice();
    // The parts join as "Dlouhá 12/5". Without a street name the leading space is trimmed below,
    // leaving "12/5".
    if (!f.CisloPopisne().isEmpty())
        street += QLatin1Char(' ') + f.CisloPopisne();
    if (!f.CisloOrientacni().isEmpty())
        street += QLatin1Char('/') + f.CisloOrientacni();
    if (!street.trimmed().isEmpty())
        lines << street.trimmed();
    // Trimmed so that a missing postcode or town leaves no stray space and, with both missing, no
    // line.
    const QString place = (f.PSC() + QLatin1Char(' ') + f.Misto()).trimmed();
    if (!place.isEmpty())
        lines << place;
    if (!f.Telefon().isEmpty())
        lines << QStringLiteral("Telefon: ") + f.Telefon();
    if (!f.Email().isEmpty())
        lines << QStringLiteral("E-mail: ") + f.Email();
    if (!f.ICO().isEmpty())
        lines << QStringLiteral("IČ: ") + f.ICO();
    if (!f.DIC().isEmpty())
        lines << QStringLiteral("DIČ: ") + f.DIC();
    // Added in either case, so the text always ends with the VAT line.
    lines << (f.PlatDPH() ? QStringLiteral("Plátce DPH") : QStringLiteral("Neplátce DPH"));
    return lines.join(QLatin1Char('\n'));
}

// The caller owns the table. It is held by a unique_ptr from the start, so it is freed if opening
// it throws.
std::unique_ptr<dataset::TTable> OpenWorkTable(db::Database& work, const QString& tableName, const QString& name)
{
    auto t = std::make_unique<dataset::TTable>(&work);
    t->SetTableName(tableName);
    t->SetName(name);
    t->Open();
    return t;
}

// Companies and their official forms: the work table Firmy (one row for the
// open company with the current-record choice, else one per company of
// this station) with the empty detail Tiskopisy.
bool RoutineFirmy(TrppInfo& info)
{
    db::Database& work = ReportWorkDatabase();
    const QString firmy = NewWorkTableName(QStringLiteral("Firmy"));
    const QString tiskopisy = NewWorkTableName(QStringLiteral("Tiskopisy"));
    // A failure to create the tables is answered with false; errors in the later inserts or while
    // opening leave the routine as exceptions.
    try {
        CreateWorkTable(work, firmy,
                        {{QStringLiteral("ID"), db::FieldType::Int32, 1},
                         {QStringLiteral("Oznaceni"), db::FieldType::String, 50},
                         {QStringLiteral("Nazev"), db::FieldType::String, 255},
                         {QStringLiteral("FirmaInfo"), db::FieldType::BlobMemo, 1}});
        // The label column allows 60 characters beyond UsrPozn but at most 255: a size of 30 gives
        // 90, a size of 200 gives 255 rather than 260.
        CreateWorkTable(
            work, tiskopisy,
            {{QStringLiteral("ID"), db::FieldType::Int32, 1},
             {QStringLiteral("AuxDORok"), db::FieldType::Int32, 1},
             {QStringLiteral("AuxOrder"), db::FieldType::Int32, 1},
             {QStringLiteral("AuxSubTskp"), db::FieldType::Int32, 1},
             {QStringLiteral("Klic"), db::FieldType::Int32, 1},
             {QStringLiteral("RokZdanovaciObdobi"), db::FieldType::Int32, 1},
             {QStringLiteral("RokPodani"), db::FieldType::Int32, 1},
             {QStringLiteral("TskpLabel"), db::FieldType::String,
              std::min(255, KtskpFieldSize(QStringLiteral("UsrPozn")) + 60)},
             {QStringLiteral("TskpSysPozn"), db::FieldType::String, KtskpFieldSize(QStringLiteral("SysPozn"))},
             {QStringLiteral("TskpInfo"), db::FieldType::BlobMemo, 1}});
    } catch (const std::exception&) {
        return false;
    }
    // Both inserts below list their values in this order.
    const QStringList fields = {QStringLiteral("ID"), QStringLiteral("Oznaceni"), QStringLiteral("Nazev"),
                                QStringLiteral("FirmaInfo")};
    auto tx = work.begin();
    if (info.SelectionKind == skCurrent) {
        const auto* open = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
        // With no company open, or one of another type, the cast gives null; the table stays empty
        // and the routine still answers true.
        if (open)
            work.exec(db::SqlBuilder::insert(firmy, fields,
                                             {open->ID(), open->Oznaceni(), open->Nazev(), FirmaInfoText(*open)}));
    } else {
        data::TBoFirmy list;
        list.LoadForThisStation();
        for (int i = 0; i < list.Count(); ++i) {
            const data::TBoFirma* f = list.GetFirma(i);
            // Oznaceni is left null here, unlike in the row for the open company.
            work.exec(db::SqlBuilder::insert(firmy, fields, {f->ID(), QVariant(), f->Nazev(), FirmaInfoText(*f)}));
        }
    }
    tx.commit();
    TReportRunState& run = info.Report->Run();
    // Both tables are opened before the run record is touched, so a failure here leaves it
    // unchanged.
    auto master = OpenWorkTable(work, firmy, QStringLiteral("Firmy"));
    auto detail = OpenWorkTable(work, tiskopisy, QStringLiteral("Tiskopisy"));
    // Taken before the move below. Moving the unique_ptr does not move the table, so the pointer
    // stays valid as long as the run keeps the dataset.
    info.DataSet = master.get();
    info.DataSetNames << QStringLiteral("Firmy") << QStringLiteral("Tiskopisy");
    // The master goes in front of whatever the run already holds, the detail behind it.
    run.PreparedDataSets.insert(run.PreparedDataSets.begin(), std::move(master));
    run.PreparedDataSets.push_back(std::move(detail));
    return true;
}

}  // namespace

TReportTypes& TReportTypes::Instance()
{
    // Built on first use, so types can be added even during static initialisation.
    static TReportTypes types;
    return types;
}

// Duplicates are not checked. Find returns the first match, so a second routine under the same
// number would never be found.
void TReportTypes::Add(int number, TReportRoutine routine) { m_types.push_back({number, std::move(routine)}); }

const TReportType* TReportTypes::Find(int number) const
{
    for (const TReportType& t : m_types)
        if (t.Number == number)
            return &t;
    return nullptr;
}

// True is answered silently. False comes after the message box has been shown, so the caller need
// not report the failure again.
bool CheckStatementReportPeriod(const TrppInfo& info, const QString& statementId)
{
    QString reason;
    db::Database* company = FindReportDatabase(QString());
    if (company && ledger::CheckVykazAlgorithmExists(*company, statementId, reason))
        return true;
    // Without a database the check above is never called and has given no reason, so one is set
    // here.
    if (!company)
        reason = QStringLiteral("Není otevřena žádná firma.");
    // A bound counts when its switch is on and its date is valid; either alone is not enough.
    const bool from = info.UseDateFrom && info.DateFrom.isValid();
    const bool to = info.UseDateTo && info.DateTo.isValid();
    QString period;
    if (from && to)
        period = QStringLiteral("%1 - %2").arg(CzechDateText(info.DateFrom), CzechDateText(info.DateTo));
    else if (from)
        period = QStringLiteral("od %1").arg(CzechDateText(info.DateFrom));
    else if (to)
        period = QStringLiteral("do %1").arg(CzechDateText(info.DateTo));
    QString text = QStringLiteral("Nelze zobrazit sestavu %1.").arg(info.Report ? info.Report->GetTitle() : QString()) +
                   QStringLiteral("\n\n") + reason;
    const int rok = ledger::TVykazyDesc::GetRok(statementId);
    // Advice is added when the statement has a year and the period starts in another. For a
    // statement of 2002, a start in 2000 points to "Výkazy/Do roku 2001" and one in 2003 to
    // "Výkazy"; a start in 2002 adds nothing.
    if (info.DateFrom.isValid() && rok > 0 && info.DateFrom.year() != rok) {
        const QString folder =
            info.DateFrom.year() < rok ? QStringLiteral("Výkazy/Do roku 2001") : QStringLiteral("Výkazy");
        text += QStringLiteral("\n") +
                QStringLiteral("Pro období %1 doporučujeme použít sestavu ze složky %2.").arg(period, folder);
    }
    MsgBoxInfo(QString(), text);
    return false;
}

namespace {
// The single stored set, default-constructed until SetTemplateHooks replaces it as a whole.
// TemplateHooks returns a reference to it, so a reference held by a caller sees later changes.
TTemplateHooks& Hooks()
{
    static TTemplateHooks hooks;
    return hooks;
}
}  // namespace

void SetTemplateHooks(TTemplateHooks hooks) { Hooks() = std::move(hooks); }
const TTemplateHooks& TemplateHooks() { return Hooks(); }

void RegisterFrameworkReportTypes()
{
    TReportTypes& types = TReportTypes::Instance();
    // Type 3 is added first and marks that registration has run, so a repeated call adds nothing.
    // No other code may take this number beforehand, or the types below would be skipped.
    if (types.Find(3))
        return;
    // No preparation: the tables and queries of the description, filtered
    // by the run.
    types.Add(3, [](TrppInfo& info) {
        // Filters the dataset already in the run record in place; no work table is made and the
        // answer is always true.
        FilterMainDataSet(info.DataSet, info.SelectionKind, info.SelectionFilter, info.FilterOptions,
                          info.PeriodFilter);
        return true;
    });
    types.Add(1100, RoutineFirmy);
    types.Add(kFinancialOverviewType, PrepareFinancialOverview);
}

}  // namespace pelorn::reports
