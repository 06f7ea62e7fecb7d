#include "exchange/conversion/QCnvProgramData.h"

#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FIniCopy.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"
#include "platform/db/Transaction.h"

#include <QFileInfo>

#include <initializer_list>

namespace pelorn::exchange::conversion {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

int ConvertPelornCalendar(db::Database& old, db::Database& program, const data::TOlderRecordProgress& progress)
{
    const QString from = old.requireTable(u"GKalend.DB"_s);
    const QString to = program.requireTable(u"GKALEND.DB"_s);
    const QStringList fields = {u"Dan"_s, u"Akce"_s, u"Upozornit"_s, u"Poznamka"_s, u"Jmeno"_s, u"Svatek"_s};
    const int total = static_cast<int>(old.rowCount(from));
    const QVariant uid = data::CurrentUser ? QVariant(data::CurrentUser->ID()) : QVariant();
    if (progress)
        progress(0, total);
    auto unit = program.begin();
    SqlBuilder select;
    select.raw(u"select "_s).ident(u"Datum"_s).raw(u", "_s).identList(fields).raw(u" from "_s).ident(from);
    db::Statement rows = old.prepare(select);
    int position = 0;
    while (rows.next()) {
        if (progress && position > 0)
            progress(position, total);
        ++position;
        const QDate day = rows.date(0);
        if (!day.isValid())
            continue;
        QVariantList values;
        for (int i = 0; i < fields.size(); ++i) {
            const int column = i + 1;
            if (rows.isNull(column))
                values << QVariant();
            else if (fields.at(i) == u"Upozornit"_s || fields.at(i) == u"Svatek"_s)
                values << (rows.int64(column) != 0);
            else
                values << rows.text(column);
        }
        QStringList written = fields;
        written << u"UID"_s;
        values << uid;
        if (program.rowCount(to, SqlBuilder::equals({u"Datum"_s}, {day})) > 0) {
            program.exec(SqlBuilder::update(to, written, values, SqlBuilder::equals({u"Datum"_s}, {day})));
        } else {
            written.prepend(u"Datum"_s);
            values.prepend(day);
            program.exec(SqlBuilder::insert(to, written, values));
        }
    }
    unit.commit();
    if (progress)
        progress(total, total);
    return total;
}

QStringList OldUserIniRules()
{
    QStringList rules;
    for (const char* section :
         {"Params.THistExpr", "TUserDefBarvy", "Params.TParDirPelorn2K21xJUDULRoot",
          "Params.TParDirPelorn2K25xJUPULRoot", "Params.TParDirPelorn2K123xDKLRoot", "Params.TParDirPelornDosLRoot",
          "Params.TParDirVormLRoot", "Params.TParDirPelornDosRoot", "tbNavigator", "tbAgendy", "tbFunkce"})
        rules << QString::fromLatin1(section) + u";;;"_s;
    for (const char* key : {"RootColors", "L",      "T",      "MinX",   "MinY",    "MaxX",        "MaxY",     "WS",
                            "clForm",     "clCalc", "clGrid", "clLkp",  "clSel",   "SepThousand", "CalcEn",   "paLeft",
                            "Kopii",      "ClrPrn", "rbVse",  "rbSude", "rbLiche", "rbVybrane",   "edVybrane"})
        rules << u";"_s + QString::fromLatin1(key) + u";;"_s;
    const std::pair<const char*, const char*> keys[] = {
        {"Preview", "PgNo,Z2F,Z2W,Z,Clt,File,Cop,Fr,To,Rng"},
        {"DPHPruv", "ckSkipChk,ckSetObd"},
        {"GrMapa", "Slozka"},
        {"Kalkulac", "SplA,W0,W1,W2,W3,AR,More"},
        {"Main",
         "Tiskarna,IntZaloh,clRForm,clRGrid,clRCalc,clRLkp,clRSel,Hints,SepThousand,Bkg,AskDupl,ZipEmail,ConfDel,"
         "ConfPost,IM,TiToEd,TiToAb,TiEdEn,DKUsrFo,DKfoNm,DKfoChS,DKfoPi,DKfoSi,DKfoBo,DKfoIt,DKfoUn,DKfoSt,DKfoCl,"
         "DKEvCislo,DKJmeno,DKPrijmeni,DKTitul,DKRC,DKDIC,DKObec,DKUlice,DKCisloPop,DKPSC,DKTelefon,DKFax,U2DD,"
         "TdoPozic,SL,NP,O0P,V1000,Kopii,ClrPrn,PrnEmpty"},
        {"RozsahTisku", "DatumOd,DatumDo"},
        {"Sestavy", "paPopisSestavy,PageControl1,Aktualni,Oznacene,Vsechny,PodleFiltru"},
        {"ImportPr", "fckDosPrgOdstranitLomitka,fckJenNeuhrazenePZ"},
        {"KJizdy", "LastDatumOdjezdu,LastDatumPrijezdu"},
        {"SCenik", "LastTypPolozky,LastJednotka,LastDPHn,LastPrirazka,LastRada"},
        {"SPrijate",
         "LastDatum,LastDruh,LastUhrada,LastText,LastStredisko,LastVykon,LastZakazka,LastDovoz,LastCenySDPH"},
        {"SVydaneD",
         "LastDruh,LastUhrada,LastText,LastStredisko,LastVykon,LastZakazka,LastDoprava,LastVyvoz,LastCenySDPH,"
         "LastDatum"},
    };
    for (const auto& [section, list] : keys)
        for (const QString& key : QString::fromLatin1(list).split(u','))
            rules << QString::fromLatin1(section) + u';' + key + u";;"_s;
    return rules;
}

QStringList OldSystemIniRules()
{
    QStringList rules;
    for (const char* key : {"Top", "Left", "Right", "Bottom", "UmiKopie", "MensiFormat"})
        rules << u";"_s + QString::fromLatin1(key) + u";;"_s;
    return rules;
}

bool ConvertPelornUserIni(const QString& oldRoot, TExIniFile& destination)
{
    if (!data::CurrentUser)
        return false;
    const auto apply = [&](const QString& relative, const QStringList& rules) {
        const QString file = db::findPathIgnoringCase(oldRoot + u'/' + relative);
        if (file.isEmpty() || !QFileInfo(file).isFile())
            return;
        const TExIniFile source(file);
        CopyIniByRules(source, destination, rules);
    };
    apply(u"PelornUsr00.ini"_s, OldUserIniRules());
    apply(u"DataPrg/PelornSyst.ini"_s, OldSystemIniRules());
    return true;
}

namespace {

QString Grant(std::initializer_list<int> entities, std::initializer_list<int> rights)
{
    if (!data::DbUser)
        return u"Uživatelé nejsou připojeni."_s;
    data::TBoUser administrator(data::DbUser);
    administrator.SetID(1);
    administrator.Load();
    if (administrator.UserName().isEmpty())
        return u"Správce programu (uživatel 1) není evidován."_s;
    for (int entity : entities)
        for (int right : rights)
            administrator.SetRight(data::FirmaAll, entity, true, right);
    if (administrator.Save() < 0)
        return administrator.LastError().isEmpty() ? u"Práva nelze uložit."_s : administrator.LastError();
    return {};
}

}  // namespace

// The full level and the two function rights (250, 251) of the entities
// added since.
QString GrantConversionRights()
{
    return Grant({data::EntityKnihaPosty, data::EntityTypyPosty, data::EntityZasilky}, {data::RightFull, 251, 250});
}

QString GrantUpdateRights() { return Grant({data::EntityUzavreniMezd}, {data::RightFull, 251, 250}); }

}  // namespace pelorn::exchange::conversion
