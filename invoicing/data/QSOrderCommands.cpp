/*
 * Builds two queries about orders without running them, and turns an order or one of its lines
 * into a text template and back into stored records. Writing reads the current records of the
 * tables in TdmS; applying parses the text into values by name, fills new records in the same
 * tables and posts them inside one transaction. Both ways of applying add lines through
 * AppendTemplateLine, which takes the order's key from the current header record, so the header
 * has to be in place first.
 */
#include "invoicing/data/QSOrderCommands.h"

#include "invoicing/data/DataModS.h"
#include "platform/db/Database.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "foundation/FRecordValues.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TField.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

namespace pelorn::invoicing {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

SqlBuilder MissingStockQuery(TdmS& dm, const QString& rada, const QString& cislo)
{
    db::Database& database = dm.SharedDatabase();
    // The order's lines joined with their price-list items: a line without
    // an item, or of an item no longer in the price list, has no stock to
    // miss.
    const auto missing = [](SqlBuilder& q) {
        // Stock 10, blocked 3 and minimum 2 leave 5; an order of 4 packs of 6 with 1 pack
        // delivered still needs 24 - 6 = 18, so the result is -13. Null quantities count as 0 and
        // a null ZaklJednVJedn as 1, because one null would make the whole result null and the
        // filter would drop the row.
        q.raw(u"coalesce(cen."_s).ident(u"Mnozstvi"_s).raw(u", 0) - coalesce(cen."_s).ident(u"Blokace"_s);
        q.raw(u", 0) - coalesce(cen."_s).ident(u"MinMnozstvi"_s).raw(u", 0) - (coalesce(pol."_s).ident(u"Mnozstvi"_s);
        q.raw(u", 0) * coalesce(pol."_s).ident(u"ZaklJednVJedn"_s).raw(u", 1) - coalesce(pol."_s).ident(u"Dodano"_s);
        q.raw(u", 0) * coalesce(pol."_s).ident(u"ZaklJednVJedn"_s).raw(u", 1))"_s);
    };
    SqlBuilder q;
    q.raw(u"select pol."_s).ident(u"Sklad"_s).raw(u", pol."_s).ident(u"PolozkaSkladu"_s).raw(u", pol."_s);
    q.ident(u"Text"_s).raw(u", "_s);
    missing(q);
    q.raw(u" as "_s).ident(u"Chybí"_s).raw(u", pol."_s).ident(u"Jednotka"_s).raw(u" as "_s).ident(u"Jednotka"_s);
    q.raw(u" from "_s).ident(database.requireTable(dm.taObjP.TableName())).raw(u" pol join "_s);
    q.ident(database.requireTable(dm.taCenik.TableName())).raw(u" cen on pol."_s).ident(u"Sklad"_s);
    q.raw(u" = cen."_s).ident(u"Sklad"_s).raw(u" and pol."_s).ident(u"PolozkaSkladu"_s).raw(u" = cen."_s);
    q.ident(u"PolozkaSkladu"_s).raw(u" where pol."_s).ident(u"DoklSRada"_s).raw(u" = "_s).value(rada);
    q.raw(u" and pol."_s).ident(u"DoklSCislo"_s).raw(u" = "_s).value(cislo).raw(u" and "_s);
    // The expression is written out again because standard SQL does not let a where clause use a
    // column alias of the same select. Each line is compared with the whole stock by itself,
    // without the needs of the order's other lines.
    missing(q);
    q.raw(u" < 0 order by pol."_s).ident(u"Klic"_s);
    return q;
}

SqlBuilder InvoicesOfOrderQuery(TdmS& dm, const QString& dokladS)
{
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"DoklSRada"_s, u"DoklSCislo"_s, u"PolozkaSkladu"_s, u"Text"_s, u"Mnozstvi"_s, u"Zmeneno"_s})
        .raw(u" from "_s)
        .ident(dm.SharedDatabase().requireTable(dm.taVydaneFaktP.TableName()));
    q.where(SqlBuilder::equals({u"DokladObj"_s}, {dokladS}));
    q.raw(u" order by "_s).identList({u"DoklSRada"_s, u"DoklSCislo"_s});
    return q;
}

}  // namespace pelorn::invoicing

// --- templates ---------------------------------------------------------------------------------------------

namespace pelorn::invoicing {

namespace {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;

void AppendFieldLines(const TDataSet& ds, const QString& prefix, QStringList& lines, bool storedOnly)
{
    for (int i = 0; i < ds.FieldCount(); ++i) {
        TField* f = ds.Fields(i);
        if (storedOnly && f->FieldKind() != dataset::TFieldKind::fkData)
            continue;
        // With the prefix "@2" the field Text gives "@2Text=...", the form that lineName in
        // ApplyObjTemplate takes apart.
        lines << prefix + f->FieldName() + u'=' + f->AsString();
    }
}

const QStringList& LineKept()
{
    // The order's key, Stav and Dodano are listed because AppendTemplateLine writes them itself
    // after the filling.
    static const QStringList kept{u"UID"_s,  u"UZIVATEL"_s,  u"ZMENENO"_s, u"DOKLSRADA"_s, u"DOKLSCISLO"_s,
                                  u"KLIC"_s, u"KLICSKLAD"_s, u"STAV"_s,    u"DODANO"_s};
    return kept;
}

// A line of the current order from its values: the order's key, fresh
// keys (the line's new-record rule), state "N", nothing delivered.
void AppendTemplateLine(TdmS& dm, const QHash<QString, QString>& values)
{
    TFTable& p = dm.taObjP;
    TFTable& h = dm.taObjH;
    p.Append();
    FillFromTemplate(p, values, LineKept(), TMissingTemplateValue::Clear, dataset::heFieldRules);
    p.FieldByName(u"DoklSRada"_s)->SetValue(h.FieldByName(u"DoklSRada"_s)->Value());
    p.FieldByName(u"DoklSCislo"_s)->SetValue(h.FieldByName(u"DoklSCislo"_s)->Value());
    p.FieldByName(u"Stav"_s)->SetAsString(u"N"_s);
    p.FieldByName(u"Dodano"_s)->SetAsFloat(0.0);
    data::PostWithoutConfirmation(p);
}

}  // namespace

QString ObjTemplateText(TdmS& dm, bool line, const QString& textNad, const QString& textPod)
{
    TFTable& h = dm.taObjH;
    QStringList lines;
    if (line) {
        TFTable& p = dm.taObjP;
        if (!p.Active() || p.IsEmpty())
            return QString();
        AppendFieldLines(p, QString(), lines, false);
        return u"@#13"_s + lines.join(u'\r');
    }
    if (!h.Active() || h.IsEmpty())
        return QString();
    AppendFieldLines(h, QString(), lines, false);
    for (const auto& [name, text] : {std::pair{u"meTextNad"_s, textNad}, std::pair{u"meTextPod"_s, textPod}}) {
        // An empty text is given no lines explicitly, since split would return one empty entry for
        // it. A text of two lines gives a count of 2 and the entries 0 and 1; the order's lines
        // further down are numbered from 1 instead.
        const QStringList memo = text.isEmpty() ? QStringList() : text.split(u'\n');
        lines << name + u"Lines="_s + QString::number(memo.size());
        for (int i = 0; i < memo.size(); ++i)
            lines << name + QString::number(i) + u'=' + memo.at(i);
    }
    // The stored lines through a cursor of their own, in key order.
    TFTable items(&dm.SharedDatabase());
    items.SetTableName(dm.taObjP.TableName());
    items.Open();
    const QString rada = h.FieldByName(u"DoklSRada"_s)->AsString();
    const QString cislo = h.FieldByName(u"DoklSCislo"_s)->AsString();
    items.SetRange({rada, cislo}, {rada, cislo});
    int count = 0;
    for (items.First(); !items.Eof(); items.Next())
        AppendFieldLines(items, u"@"_s + QString::number(++count), lines, true);
    items.Close();
    lines.prepend(u"Recs="_s + QString::number(count));
    return lines.join(u'\r');
}

void ApplyObjItemTemplate(TdmS& dm, const QString& text)
{
    TFTable& h = dm.taObjH;
    TFTable& p = dm.taObjP;
    if (!h.Active() || h.IsEmpty())
        return;
    // The first entry is joined to "@#13" and so never found by its name.
    const QHash<QString, QString> values = TemplateValues(text.mid(1));
    db::Transaction unit(dm.SharedDatabase().begin());
    try {
        AppendTemplateLine(dm, values);
        // Storing the line can leave the header in edit with its new totals; posting it here puts
        // both into the same commit.
        if (h.State() != TDataSetState::dsBrowse)
            data::PostWithoutConfirmation(h);
        unit.commit();
    } catch (...) {
        // The unfinished line is cancelled before the rollback, so the table does not go on
        // holding a record that a later post would store.
        if (p.Active() && p.State() != TDataSetState::dsBrowse)
            p.Cancel();
        unit.rollback();
        throw;
    }
    if (p.Active() && p.State() == TDataSetState::dsBrowse)
        p.Refresh();
}

void ApplyObjTemplate(TdmS& dm, const QString& text, const QString& rada)
{
    TFTable& h = dm.taObjH;
    TFTable& p = dm.taObjP;
    const QHash<QString, QString> all = TemplateValues(text);
    // A missing, unreadable or negative count becomes 0, so the vector below cannot be given a
    // negative size.
    const int count = std::max(0, all.value(u"RECS"_s).toInt());
    QHash<QString, QString> own;
    std::vector<QHash<QString, QString>> lineValues(static_cast<size_t>(count));
    static const QRegularExpression lineName(u"^@(\\d+)(.+)$"_s);
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        const QRegularExpressionMatch m = lineName.match(it.key());
        if (!m.hasMatch()) {
            own.insert(it.key(), it.value());
            continue;
        }
        const int k = m.captured(1).toInt();
        if (k >= 1 && k <= count && !lineValues[static_cast<size_t>(k - 1)].contains(m.captured(2)))
            lineValues[static_cast<size_t>(k - 1)].insert(m.captured(2), it.value());
    }
    const auto memo = [&own](const QString& name) {
        QStringList lines;
        // Reverses the numbering of ObjTemplateText: a missing entry gives an empty line, a
        // missing count an empty text.
        const int n = own.value(name.toUpper() + u"LINES"_s).toInt();
        for (int i = 0; i < n; ++i)
            lines << own.value(name.toUpper() + QString::number(i));
        return lines.join(u'\n');
    };
    const QString textNad = memo(u"meTextNad"_s), textPod = memo(u"meTextPod"_s);
    QStringList kept{
        u"UID"_s,          u"UZIVATEL"_s,   u"ZMENENO"_s,        u"DOKLADS"_s,      u"DATUM"_s,    u"DATUMDODANI"_s,
        u"DOKLSRADA"_s,    u"DOKLSCISLO"_s, u"TEXTNAHORUKLIC"_s, u"TEXTDOLUKLIC"_s, u"POZNKLIC"_s, u"STORNOVANO"_s,
        u"ROZPRACOVANO"_s, u"STAV"_s};
    const QString dokladS = dm.Ledger().GetNextDocumentNumber(rada);
    // Checked before the transaction and the append, so an unknown series leaves nothing to undo.
    if (dokladS.isEmpty())
        throw dataset::EDatabaseError(u"Dokladová řada %1 nebyla nalezena."_s.arg(rada));
    db::Transaction unit(dm.SharedDatabase().begin());
    try {
        h.Append();
        FillFromTemplate(h, own, kept, TMissingTemplateValue::Clear, dataset::heFieldRules);
        h.FieldByName(u"Datum"_s)->SetValue(QDate::currentDate());
        h.FieldByName(u"DokladS"_s)->SetAsString(dokladS);
        h.FieldByName(u"DoklSRada"_s)->SetAsString(rada);
        // The number comes with the series in front: in the series "OB", "OB0012" is stored here
        // as "0012".
        h.FieldByName(u"DoklSCislo"_s)->SetAsString(dokladS.mid(rada.size()));
        if (data::dmLsys) {
            // When a text cannot be written its key is cleared, so the header does not refer to a
            // text that was not stored. Without dmLsys the texts are left out.
            for (const auto& [key, value] :
                 {std::pair{u"TextNahoruKlic"_s, textNad}, std::pair{u"TextDoluKlic"_s, textPod}})
                if (!value.isEmpty() && !data::dmLsys->WriteMemoText(h.FieldByName(key), value))
                    h.FieldByName(key)->Clear();
        }
        // Read before the next statement zeroes the field. A template whose PocetPolozek is 0 gets
        // no lines, even when Recs is higher.
        const bool withLines = h.FieldByName(u"PocetPolozek"_s)->AsInteger() > 0 && count > 0;
        // The totals follow the lines as they are stored.
        h.FieldByName(u"PocetPolozek"_s)->SetAsInteger(0);
        // The header is stored before its lines, which copy their key from it.
        data::PostWithoutConfirmation(h);
        if (withLines)
            for (const QHash<QString, QString>& values : lineValues)
                AppendTemplateLine(dm, values);
        if (h.State() != TDataSetState::dsBrowse)
            data::PostWithoutConfirmation(h);
        unit.commit();
    } catch (...) {
        // The line is cancelled before the header it belongs to. The refresh, header first, waits
        // for the rollback so that both tables reread what the database holds.
        for (TFTable* t : {&p, &h})
            if (t->Active() && t->State() != TDataSetState::dsBrowse)
                t->Cancel();
        unit.rollback();
        for (TFTable* t : {&h, &p})
            if (t->Active())
                t->Refresh();
        throw;
    }
}

}  // namespace pelorn::invoicing
