// The receiving side of a transfer line of a stock document: the item
// chosen in the receiving warehouse fills its text, price, unit, type and
// account; its unit sets the factor and the price; its type gives the
// receipt's movement type, whose name follows. Lines that are not
// transfers are left alone.
#include "invoicing/data/DataModS.h"

#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "warehouse/data/QSRecord.h"
#include "data/DRules.h"

#include <algorithm>
#include <vector>

namespace pelorn::invoicing {

using dataset::TDataSet;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

QString LineText(TDataSet& line, const QString& name) { return line.FieldByName(name)->AsString(); }
bool LineFlag(TDataSet& line, const QString& name) { return line.FieldByName(name)->AsBoolean(); }

}  // namespace

// The handlers form a chain. A new item sets the unit and the item type; the unit sets the factor
// and the price; the type sets the movement type, and that one sets its name. They are attached
// when the table opens, so this has to be called before the opening.
void TdmS::InstallSklOperTransferRules()
{
    TFTable& p = taSklOperP;
    data::Rules(p).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        ds.FieldByName(u"PolozkaSkladuP"_s)->OnChange = [this](TField& f) { TransferItemPChanged(*f.DataSet()); };
        ds.FieldByName(u"JednotkaP"_s)->OnChange = [this](TField& f) { TransferUnitPChanged(*f.DataSet()); };
        ds.FieldByName(u"TypPolozkyP"_s)->OnChange = [this](TField& f) {
            TDataSet& line = *f.DataSet();
            // Stock-taking lines are left out here as well, so their movement type is not replaced
            // by that of a transfer receipt.
            if (!LineFlag(line, u"Prevod"_s) || LineFlag(line, u"Inventura"_s))
                return;
            QString typ;
            SklParTypPohybu(true, f.AsString(), true, false, typ);
            line.FieldByName(u"PohybP"_s)->SetValue(typ);
        };
        ds.FieldByName(u"PohybP"_s)->OnChange = [this](TField& f) {
            TDataSet& line = *f.DataSet();
            // The name is read from the company's movement types, so nothing is done until a
            // company is open.
            if (!LineFlag(line, u"Prevod"_s) || !Ledger().IsFirmaOpen())
                return;
            warehouse::TSRecord typ;
            if (ReadTypPohybuRecord(f.AsString(), typ))
                line.FieldByName(u"NazevPohybuP"_s)->SetValue(typ.Text(u"Nazev"_s));
        };
    });
}

void TdmS::TransferItemPChanged(TDataSet& line)
{
    if (!LineFlag(line, u"Prevod"_s) || !Ledger().IsFirmaOpen())
        return;
    warehouse::TSRecord item;
    // If the receiving warehouse has no such item, the line keeps the values it has.
    if (!ReadCenikRecord(LineText(line, u"SkladP"_s), LineText(line, u"PolozkaSkladuP"_s), item))
        return;
    line.FieldByName(u"TextP"_s)->SetValue(item.Text(u"Nazev"_s));
    const double price = item.Float(u"SkladovaCena"_s);
    // An item without a stock price in the receiving warehouse takes over the price of the issuing
    // side of the same line.
    line.FieldByName(u"JednCenaP"_s)->SetAsFloat(price != 0 ? price : line.FieldByName(u"JednCena"_s)->AsFloat());
    // The stock price is a base unit's: the unit rule below starts from a
    // factor of 1, not from the factor of the item chosen before.
    line.FieldByName(u"ZaklJednVJednP"_s)->SetAsFloat(1.0);
    // Setting the unit runs TransferUnitPChanged, so the price and the factor of 1 must already be
    // in place. With a stock price of 10 and a box of 12 the result is 10 / 1 * 12 = 120. A factor
    // of 12 left from the previous item would give 10 / 12 * 12 = 10.
    line.FieldByName(u"JednotkaP"_s)->SetValue(item.Text(u"Jednotka"_s));
    // This sets off the rule that chooses the receipt's movement type.
    line.FieldByName(u"TypPolozkyP"_s)->SetValue(item.Text(u"TypPolozky"_s));
    QString metoda;
    GetSklParMetodaSkladu(metoda);
    // The account is taken over only under this combination. Otherwise it is cleared, so that the
    // account of an item chosen earlier does not stay in the line.
    if (IsPU() && metoda == u"A"_s)
        line.FieldByName(u"UcetMDP"_s)->SetValue(item.Text(u"Ucet"_s));
    else
        line.FieldByName(u"UcetMDP"_s)->Clear();
}

// The price and the factor are a pair: the price holds for one unit of the size the factor gives.
// Both are therefore rewritten together, and the next change of unit can start from them.
void TdmS::TransferUnitPChanged(TDataSet& line)
{
    if (!LineFlag(line, u"Prevod"_s))
        return;
    warehouse::TSRecord units;
    GetCenikJednotky(LineText(line, u"SkladP"_s), LineText(line, u"PolozkaSkladuP"_s), units);
    const QString jednotka = LineText(line, u"JednotkaP"_s);
    double factor = 1.0;
    // The first alternative unit is tried before the second, and one without a positive quantity
    // is passed over. Anything else counts as the base unit with a factor of 1.
    if (jednotka == units.Text(u"Jednotka1"_s) && units.Float(u"MnozstviJ1"_s) > 0)
        factor = units.Float(u"MnozstviJ1"_s);
    else if (jednotka == units.Text(u"Jednotka2"_s) && units.Float(u"MnozstviJ2"_s) > 0)
        factor = units.Float(u"MnozstviJ2"_s);
    // Back to the base unit over any positive old factor (a unit of half a
    // base unit comes back to the same price), then into the new unit.
    const double oldFactor = line.FieldByName(u"ZaklJednVJednP"_s)->AsFloat();
    // A price of 120 for a box of 12 is 10 for the base unit; changing to a pack of 6 gives 60.
    double price = line.FieldByName(u"JednCenaP"_s)->AsFloat();
    // An old factor of zero or less cannot be divided by; the price is then taken as that of the
    // base unit.
    if (oldFactor > 0)
        price /= oldFactor;
    line.FieldByName(u"ZaklJednVJednP"_s)->SetAsFloat(factor);
    line.FieldByName(u"JednCenaP"_s)->SetAsFloat(price * factor);
}

// --- posted state of the stock-document headers ---------------------------------------------

int TdmS::MarkSklOperProgressStep(int count)
{
    // 2500 headers give a step of 25, 500 give 50 and 100 give 1. The result is at least 1 for any
    // count, which the remainder in MarkSklOperPostedState needs.
    if (count > 1000)
        return count / 100;
    if (count > 100)
        return count / 10;
    return 1;
}

// Works in two passes: one query collects the headers and counts the changes of posting document
// among their lines, then one transaction writes the state to each header. An interruption or an
// error gives false with its text in errText.
bool TdmS::MarkSklOperPostedState(const TMarkProgress& progress, QString& errText, const QDate& dateFrom,
                                  const QDate& dateTo)
{
    errText.clear();
    TCheckSwitchOff checks(InvoiceCheckSwitches.SklOperChecksOn);
    try {
        db::Database& database = SharedDb();
        const QString heads = database.requireTable(taSklOperH.TableName());
        const QString lines = database.requireTable(taSklOperP.TableName());
        // Every header of the range with the posting documents of its lines
        // in key order (a header without lines gives one row of Null).
        SqlBuilder q;
        q.raw(u"select h."_s).ident(u"DoklSRada"_s).raw(u", h."_s).ident(u"DoklSCislo"_s).raw(u", p."_s);
        q.ident(u"DokladUctA"_s).raw(u" from "_s).ident(heads).raw(u" h left join "_s).ident(lines);
        q.raw(u" p on p."_s).ident(u"DoklSRada"_s).raw(u" = h."_s).ident(u"DoklSRada"_s).raw(u" and p."_s);
        q.ident(u"DoklSCislo"_s).raw(u" = h."_s).ident(u"DoklSCislo"_s).raw(u" where h."_s).ident(u"KdyUskutUP"_s);
        // Both ends of the range are included. A header without this date fails both comparisons
        // and is left as it is.
        q.raw(u" >= "_s).value(dateFrom).raw(u" and h."_s).ident(u"KdyUskutUP"_s).raw(u" <= "_s).value(dateTo);
        // The reading loop compares a row only with the last header collected, so the rows of one
        // document must follow each other. The order by Klic decides how the runs are counted.
        q.raw(u" order by h."_s).ident(u"DoklSRada"_s).raw(u", h."_s).ident(u"DoklSCislo"_s).raw(u", p."_s);
        q.ident(u"Klic"_s);
        struct THeader {
            QString Rada, Cislo, Last;
            int Runs = 0;
        };
        std::vector<THeader> headers;
        {
            // The query is read to its end and closed by the block before the updates of the same
            // tables begin.
            db::Statement st = database.prepare(q);
            while (st.next()) {
                const QString rada = st.text(0), cislo = st.text(1);
                if (headers.empty() || headers.back().Rada != rada || headers.back().Cislo != cislo)
                    headers.push_back({rada, cislo, QString(), 0});
                THeader& h = headers.back();
                const QString doklad = st.isNull(2) ? QString() : st.text(2);
                // A line without a posting document is skipped and does not break a run: D1, none,
                // D1 is still one run.
                if (doklad.isEmpty())
                    continue;
                // A run starts where the document differs from the last one seen: D1, D1, D2 gives
                // 2, and D1, D2, D1 gives 3.
                if (doklad != h.Last)
                    ++h.Runs;
                h.Last = doklad;
            }
        }
        // At least 1, so that an empty range does not report progress as 0 of 0.
        const int count = std::max<int>(1, int(headers.size()));
        const int step = MarkSklOperProgressStep(count);
        // An interruption here needs no rollback, since no transaction has begun.
        if (progress && !progress(0, count)) {
            errText = u"Operace byla přerušena uživatelem"_s;
            return false;
        }
        db::Transaction tx = database.begin();
        // Nulls that carry a type, so the update empties the text and the date columns when a
        // header has no value for them.
        const QVariant noText(QMetaType::fromType<QString>());
        const QVariant noDate(QMetaType::fromType<QDate>());
        for (std::size_t i = 0; i < headers.size(); ++i) {
            const THeader& h = headers[i];
            // The first header is skipped because 0 was reported above. With 500 headers the
            // caller is asked at 50, 100 and so on; a refusal takes back all the updates made so
            // far.
            if (i > 0 && int(i) % step == 0 && progress && !progress(int(i), count)) {
                errText = u"Operace byla přerušena uživatelem"_s;
                tx.rollback();
                return false;
            }
            // No run gives N, one gives A and more give P. The document is stored only with A,
            // where it is the same for all posted lines. The date is the end of the range, not one
            // read from the lines.
            QString uctovano = u"N"_s;
            QVariant doklad = noText, datum = noDate;
            if (h.Runs == 1) {
                uctovano = u"A"_s;
                doklad = h.Last;
                datum = dateTo;
            } else if (h.Runs >= 2) {
                uctovano = u"P"_s;
                datum = dateTo;
            }
            // Headers with N are written too, which clears a document and date left from an
            // earlier state.
            database.exec(SqlBuilder::update(heads, {u"Uctovano"_s, u"DokladUctA"_s, u"DatumUctA"_s},
                                             {uctovano, doklad, datum},
                                             SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {h.Rada, h.Cislo})));
        }
        tx.commit();
        // The work is already committed, so the answer to this last report is not looked at.
        if (progress)
            progress(count, count);
    } catch (const std::exception& e) {
        errText = QString::fromUtf8(e.what());
        return false;
    }
    // The headers were changed by direct statements that the open table does not see. It is read
    // again only when no record is being edited.
    if (taSklOperH.Active() && taSklOperH.State() == dataset::TDataSetState::dsBrowse)
        taSklOperH.Refresh();
    return true;
}

}  // namespace pelorn::invoicing
