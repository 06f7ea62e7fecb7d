// The employer's statutory insurance of a period: the computation, its
// print table and report, the payable and the period's stamp.
#include "payroll/data/QMZakPoj.h"

#include "data/DataModUtils.h"
#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FDateUtils.h"
#include "foundation/FMsgBoxes.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMFormulas.h"
#include "payroll/data/QMFormulasDb.h"
#include "payroll/data/QMShared.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"

#include <QDateTime>
#include <QDir>

namespace pelorn::payroll {

using db::FieldType;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

int ZakPojComputationWay(int storedWay)
{
    switch (storedWay) {
        case 1:
            return 1;
        case 2:
            return 0;
        default:
            return 2;
    }
}

void ProposedZakPojPeriod(const QDate& today, QDate& from, QDate& to)
{
    PreviousQuarterRange(today.year(), today.month(), from, to);
}

TZakPojVypocet ComputeZakPoj(db::Database& company, const QDate& from, const QDate& to, double rate, int order,
                             int storedWay)
{
    TZakPojVypocet v;
    v.Od = from;
    v.Do = to;
    v.Zaklad = SumZaklSPObdobi(company, from, to);
    v.Sazba = rate;
    v.Zaokrouhleni = order;
    v.Zpusob = ZakPojComputationWay(storedWay);
    v.Pojistne = ComputeUrazovePojisteni(order, v.Zpusob, v.Zaklad, rate, v.MinPojistne);
    return v;
}

const std::vector<db::FieldDef>& ZakPojColumns()
{
    static const std::vector<db::FieldDef> columns = {
        {u"Zaklad"_s, FieldType::Float, 1},          {u"SazbaPoj"_s, FieldType::Float, 1},
        {u"Pojistne"_s, FieldType::Float, 1},        {u"MinPojistne"_s, FieldType::Float, 1},
        {u"ZaokrouhleniM"_s, FieldType::String, 40}, {u"ZpusZaokr"_s, FieldType::String, 40},
        {u"DatumOd"_s, FieldType::Date, 1},          {u"DatumDo"_s, FieldType::Date, 1},
    };
    return columns;
}

void FillZakPojTable(db::Database& work, const TZakPojVypocet& v)
{
    const QString name = QString::fromLatin1(kZakPojTable);
    auto unit = work.begin();
    reports::CreateWorkTable(work, name, ZakPojColumns());
    QStringList fields;
    for (const db::FieldDef& f : ZakPojColumns())
        fields << f.name;
    work.exec(SqlBuilder::insert(work.requireTable(name), fields,
                                 {v.Zaklad, v.Sazba, v.Pojistne, v.MinPojistne, ZaokrouhleniRadText(v.Zaokrouhleni),
                                  ZaokrouhleniTypText(v.Zpusob), v.Od.isValid() ? QVariant(v.Od) : QVariant(),
                                  v.Do.isValid() ? QVariant(v.Do) : QVariant()}));
    unit.commit();
}

QString ZakPojReportTemplate() { return QDir(reports::ReportsRootDir()).filePath(u"Mzdy/ZakPoj.QR2"_s); }

void PrepareZakPojReport(reports::TReportRec& report, db::Database& work, const TZakPojVypocet& v)
{
    reports::TReportRunState& run = report.Run();
    run.TemplateFile = ZakPojReportTemplate();
    run.TemplateGiven = true;
    run.MarginsFromTemplate = true;
    run.Description = u"Období %1 až %2"_s.arg(CzechDateText(v.Od), CzechDateText(v.Do));
    reports::TAuxQuery* query = reports::CreateReportQuery(QString::fromLatin1(kZakPojTable), report, work);
    if (!query)
        return;
    SqlBuilder select(u"select * from "_s);
    select.ident(work.requireTable(QString::fromLatin1(kZakPojTable)));
    reports::SetReportQueryStatement(*query, select);
    query->OpenChecked();
}

bool ZakPojPeriodHandedOver(const QDate& periodEnd, const QDate& lastZakPoj, bool transferredHere)
{
    return transferredHere || (lastZakPoj.isValid() && periodEnd.isValid() && periodEnd <= lastZakPoj);
}

QString ZakPojRepeatQuestion(const QDate& from, const QDate& to)
{
    return u"Zákonné pojištění za období %1 až %2 již bylo převedeno do pohledávek a závazků. Chcete vytvořit "
           "další závazek?"_s.arg(CzechDateText(from), CzechDateText(to));
}

namespace {

// The run right of the statutory insurance; the refusal names it.
dataset::TRefusal ZakPojRightMissing()
{
    if (data::CurrentUser && data::CurrentUser->HasRight(data::EntityZakonnePojisteni, data::RightPouzit))
        return {};
    return data::TBoUser::RightRefusal(data::RightPouzit, data::EntityZakonnePojisteni);
}

}  // namespace

bool TransferZakPoj(TdmM& module, documents::TdmC& documents, const TZakPojVypocet& v, bool transferredHere,
                    const QDate& today)
{
    if (const dataset::TRefusal refused = ZakPojRightMissing()) {
        MsgBoxError(u"Zákonné pojištění"_s, refused.Message());
        return false;
    }
    const dataset::TField* last = module.taMParZpr.Active() ? module.taMParZpr.FindField(u"LastZakPoj"_s) : nullptr;
    const QDate lastZakPoj = last ? last->AsDate() : QDate();
    if (ZakPojPeriodHandedOver(v.Do, lastZakPoj, transferredHere) &&
        MsgBoxQuestion(u"Zákonné pojištění"_s, ZakPojRepeatQuestion(v.Od, v.Do), MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return false;
    return module.TransferZakPojToPZ(documents, v.Pojistne, today);
}

void StoreLastZakPoj(TdmM& module, const QDate& periodEnd)
{
    // The stamp of the run is the run's, not a change of the settings: it
    // needs the run right only.
    ZakPojRightMissing().RaiseIfRefused();
    db::Database& company = module.SharedDb();
    company.exec(SqlBuilder::update(company.requireTable(module.taMParZpr.TableName()), {u"LastZakPoj"_s, u"Zmeneno"_s},
                                    {periodEnd, QDateTime::currentDateTime()}));
    TFTable& par = module.taMParZpr;
    if (par.Active() && par.State() == dataset::TDataSetState::dsBrowse)
        par.Refresh();
}

}  // namespace pelorn::payroll
