// The module's parameters row (JPARAMMAJ) as the fixed-assets page of the
// company settings stores it: its series and accounts checked, stored under
// the right to change the company's settings.
#include "assets/data/DataModJ.h"

#include "data/DataModLsys.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

namespace pelorn::assets {

using dataset::TField;
using dataset::TRefusal;
using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList& SeriesFields()
{
    static const QStringList fields{u"DoklRadaUcMaj"_s, u"DoklRadaDrobMaj"_s, u"DoklRadaUctLeasMaj"_s,
                                    u"DoklRadaPZLeasMaj"_s};
    return fields;
}

bool RowExists(db::Database& db, const QString& table, const QString& keyField, const QString& key)
{
    db::SqlBuilder q;
    q.raw(u"select count(*) from "_s).ident(db.requireTable(table));
    q.where(db::SqlBuilder::equals({keyField}, {key}));
    return db.scalar(q).toInt() > 0;
}

}  // namespace

// Checks the current row of taParamMaj, including values set but not yet posted, which is how
// StoreParamMajValues uses it. The result compares the list's length before and after, so lines
// the caller already had in it do not count as errors.
bool TdmJ::CheckParamMajErrors(data::TCheckList& list)
{
    if (!IsFirmaOpen())
        return false;
    const int before = list.Count();
    db::Database& db = SharedDb();
    for (const QString& name : SeriesFields()) {
        TField* field = taParamMaj.FieldByName(name);
        const QString rada = field->AsString();
        // An empty series is accepted; just a filled one has to exist in the register.
        if (!rada.isEmpty() && !RowExists(db, m_ledger.taDoklRady.TableName(), u"Rada"_s, rada))
            list.Add(
                u"Dokladová řada %1 není v seznamu dokladových řad. Opravte řadu nebo ji doplňte do seznamu "
                u"dokladových řad."_s.arg(rada),
                field);
    }
    if (IsPU()) {
        // The accounts are found by the prefix of their field names, so a further stored Ucet
        // column is checked without a change here. Calculated fields are passed over.
        for (int i = 0; i < taParamMaj.FieldCount(); ++i) {
            TField* field = taParamMaj.Fields(i);
            if (!field->FieldName().startsWith(u"Ucet"_s) || field->FieldKind() != dataset::TFieldKind::fkData)
                continue;
            const QString ucet = field->AsString();
            if (ucet.isEmpty())
                continue;
            db::SqlBuilder q;
            q.raw(u"select "_s).ident(u"PocetAU"_s).raw(u" from "_s).ident(db.requireTable(u"LROZVRH.DB"_s));
            q.where(db::SqlBuilder::equals({u"Ucet"_s}, {ucet}));
            db::Statement st = db.prepare(q);
            // There are three outcomes: no row means the account is unknown, a nonzero PocetAU
            // means it has analytic accounts and one of those must be used, and 0 is accepted. An
            // account with PocetAU 3 is therefore listed.
            if (!st.next())
                list.Add(
                    u"Účet %1 není v účtovém rozvrhu. Opravte účet nebo jej doplňte do účtového rozvrhu."_s.arg(ucet),
                    field);
            else if (st.integer(0) != 0)
                list.Add(
                    u"Použitý syntetický účet %1 bez analytiky. U účtů, které mají v účtovém rozvrhu "
                    u"analytické účty, použijte analytický účet."_s.arg(ucet),
                    field);
        }
    }
    return list.Count() > before;
}

// Stores all the values or none: they are set on the row in edit, checked together, and posted if
// no error was found. An empty refusal means success.
TRefusal TdmJ::StoreParamMajValues(const std::vector<std::pair<QString, QVariant>>& values)
{
    if (!IsFirmaOpen())
        return TRefusal(kRefusalParamMaj, u"Není otevřena žádná firma."_s);
    EnsureParamRow();
    taParamMaj.CheckBrowseMode();
    // The row is read again before the edit, so that the given values are laid over its stored
    // state and not over an older copy.
    taParamMaj.Refresh();
    taParamMaj.First();
    try {
        taParamMaj.Edit();
        for (const auto& [name, value] : values)
            taParamMaj.FieldByName(name)->SetValue(value);
        data::TCheckList errors;
        if (CheckParamMajErrors(errors)) {
            taParamMaj.Cancel();
            return TRefusal(kRefusalParamMaj, errors.Lines.join(u'\n'));
        }
        taParamMaj.Post();
    } catch (const dataset::ERefused& e) {
        // The state is tested because the exception may come before the edit began or after it
        // ended. Either handler leaves the table browsing; a refusal becomes the result, while
        // other exceptions go on to the caller.
        if (taParamMaj.State() != dataset::TDataSetState::dsBrowse)
            taParamMaj.Cancel();
        return e.Refusal();
    } catch (...) {
        if (taParamMaj.State() != dataset::TDataSetState::dsBrowse)
            taParamMaj.Cancel();
        throw;
    }
    return {};
}

// An empty text means that posting may go on. Companies of kind J or C pass without a look at the
// series, others need DoklRadaUcMaj to be a series of internal documents, and with no company open
// the message is returned.
QString TdmJ::PostingSeriesError() const
{
    const QString kind = m_ledger.FirmaKind();
    if (IsFirmaOpen() && (kind == u"J"_s || kind == u"C"_s))
        return {};
    if (IsFirmaOpen() && m_ledger.IsRadaOfInternalDocuments(ParamString(u"DoklRadaUcMaj"_s)))
        return {};
    return u"Chybná dokladová řada pro ..."_s;
}

}  // namespace pelorn::assets
