#include "forms-official/data/QTskpDb.h"

#include "data/DataModLsys.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/tables/MakeTables.h"
#include "forms-official/data/QTskpData.h"
#include "foundation/FStrUtils.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"

#include <stdexcept>

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

namespace {

std::function<void()>& TestHook()
{
    static std::function<void()> hook;
    return hook;
}

// A text cut to the length of its column of the forms table.
QString Cut(const QString& field, const QString& text)
{
    static const db::TableDef* def = [] {
        for (const db::TableDef& t : tables::TablesK())
            if (t.name.compare(kTskpTable, Qt::CaseInsensitive) == 0)
                return &t;
        return static_cast<const db::TableDef*>(nullptr);
    }();
    const db::FieldDef* f = def ? def->field(field) : nullptr;
    return f && f->size > 0 ? text.left(f->size) : text;
}

const QStringList& RowFields()
{
    static const QStringList fields{u"Klic"_s,      u"Tskp"_s,    u"UsrLock"_s,  u"RokZdanovaciObdobi"_s,
                                    u"RokPodani"_s, u"Caption"_s, u"SysPozn"_s,  u"UsrPozn"_s,
                                    u"Period"_s,    u"DefID"_s,   u"DefGroup"_s, u"SubGroup"_s,
                                    u"Porizeno"_s,  u"Zmeneno"_s, u"Body"_s};
    return fields;
}

}  // namespace

void SetTskpStoreTestHook(std::function<void()> hook) { TestHook() = std::move(hook); }

dataset::TRefusal DoOpenNovyTskp(db::Database& shared, const TTskpDataText& data, int& klic)
{
    klic = 0;
    if (data::CurrentUser && !data::CurrentUser->HasRight(kEntityTiskopisy, kRightTskpNew))
        return data::TBoUser::RightRefusal(kRightTskpNew, kEntityTiskopisy);
    if (!data::dmLsys)
        throw std::logic_error("official forms: no key generators");

    const QString body = data.Text();
    const QString defId = data.DefID();
    bool numeric = false;
    const int defNumber = defId.trimmed().toInt(&numeric);
    const int tskp = numeric ? -defNumber : -1;
    bool yearOk = false;
    const int year = data.ValueOf(u"Rok"_s).trimmed().toInt(&yearOk);
    const QDateTime now = QDateTime::currentDateTime();
    const QString table = shared.requireTable(kTskpTable);
    const QVariant uid = data::CurrentUser ? QVariant(data::CurrentUser->ID()) : QVariant();

    {
        // The generator of the forms' keys, made or moved past the stored
        // keys before the unit begins (it never goes back). The generator
        // is named by the table's name in capitals; table names are looked
        // up without case.
        dataset::TTable served;
        served.SetDatabase(&shared);
        served.SetTableName(kTskpKeyGenerator);
        data::dmLsys->SyncKeyGenerator(&served);
    }

    auto tx = shared.begin();
    const int key = data::dmLsys->KeyGenNext(kTskpKeyGenerator);
    const QStringList fields{u"Klic"_s,      u"Tskp"_s,     u"UsrLock"_s,    u"RokZdanovaciObdobi"_s,
                             u"RokPodani"_s, u"AuxOrder"_s, u"AuxSubTskp"_s, u"Caption"_s,
                             u"Porizeno"_s,  u"Zmeneno"_s,  u"UID"_s,        u"Body"_s,
                             u"DefID"_s,     u"DefGroup"_s, u"SubGroup"_s,   u"DobaUprav"_s};
    const QVariantList values{key,
                              tskp,
                              false,
                              yearOk ? year : 0,
                              now.date().year(),
                              0,
                              0,
                              Cut(u"Caption"_s, TskpCaptionOfDefinition(defId)),
                              now,
                              now,
                              uid,
                              body,
                              Cut(u"DefID"_s, TskpHeaderValue(body, u"DefID"_s)),
                              Cut(u"DefGroup"_s, TskpHeaderValue(body, u"Group"_s)),
                              Cut(u"SubGroup"_s, TskpHeaderValue(body, u"SubGroup"_s)),
                              StrToFloatOrZero(TskpHeaderValue(body, u"ModifiedTime"_s))};
    shared.exec(db::SqlBuilder::insert(table, fields, values));
    if (const auto& hook = TestHook())
        hook();
    tx.commit();
    klic = key;
    return {};
}

bool LoadTskpRow(db::Database& shared, int klic, TTskpRow& row)
{
    row = {};
    db::SqlBuilder q;
    q.raw(u"select "_s).identList(RowFields()).raw(u" from "_s).ident(shared.requireTable(kTskpTable));
    q.raw(u" where "_s).ident(u"Klic"_s).raw(u" = "_s).value(klic);
    db::Statement st = shared.prepare(q);
    if (!st.next())
        return false;
    row.Klic = st.integer(0);
    row.Tskp = st.integer(1);
    row.UsrLock = st.boolean(2);
    row.RokZdanovaciObdobi = st.integer(3);
    row.RokPodani = st.integer(4);
    row.Caption = st.text(5);
    row.SysPozn = st.text(6);
    row.UsrPozn = st.text(7);
    row.Period = st.text(8);
    row.DefID = st.text(9);
    row.DefGroup = st.text(10);
    row.SubGroup = st.text(11);
    row.Porizeno = st.timestamp(12);
    row.Zmeneno = st.timestamp(13);
    row.Body = st.text(14);
    return true;
}

}  // namespace pelorn::forms_official
