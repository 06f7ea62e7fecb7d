/*
 * Finds unpaired payments and deducts a chosen one from an issued invoice. Payments runs the union
 * built by PaymentsQuery and returns plain records; DeductionLines turns one record into invoice
 * lines; AddDeduction stores those lines, pairs the payment through the caller's function and
 * recalculates the totals, all before a single commit. In double-entry books the advance account
 * has to be filled in first, which CheckAdvanceAccount tests, because the query filters on its
 * first three characters. The line hook is shared by all instances.
 */
#include "invoicing/data/QSIssuedCommands.h"

#include "data/DataModUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "invoicing/data/DataModS.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <cmath>
#include <exception>
#include <stdexcept>

namespace pelorn::invoicing {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// A static inside the function is constructed on first use, so setting the hook does not depend on
// the initialization order of other files. It starts empty, hence the test before the call in
// AddDeduction.
std::function<void(int)>& LineHook()
{
    static std::function<void(int)> hook;
    return hook;
}

// "<alias>.<field>" with the field quoted as the engine wants.
SqlBuilder Col(const QString& alias, const QString& field)
{
    SqlBuilder b;
    if (!alias.isEmpty())
        b.raw(alias + u"."_s);
    b.ident(field);
    return b;
}

// The conditions every payment meets: the invoice's partner or none, not
// paired, and in double-entry books an account of the advances' synthetic
// account, in single-entry books processed for VAT.
SqlBuilder PaymentConditions(const QString& alias, const QString& firma, bool doubleEntry, const QString& synthetic)
{
    SqlBuilder w;
    // coalesce makes a null partner equal to an empty one, so payments without a partner are
    // offered for every invoice. The outer parentheses keep the "or" from swallowing the
    // conditions joined with "and" after it.
    w.raw(u"(coalesce("_s).append(Col(alias, u"Firma"_s)).raw(u", "_s).raw(u"''"_s).raw(u") = "_s);
    w.raw(u"''"_s).raw(u" or "_s).append(Col(alias, u"Firma"_s)).raw(u" = "_s).value(firma).raw(u")"_s);
    w.raw(u" and coalesce("_s).append(Col(alias, u"ParZnak"_s)).raw(u", "_s).raw(u"''"_s).raw(u") = "_s);
    w.raw(u"''"_s);
    if (doubleEntry) {
        // Either side of the posting may hold the advance account: with synthetic "324", a payment
        // with UcetMD or UcetD "324100" qualifies.
        w.raw(u" and (substr(coalesce("_s).append(Col(alias, u"UcetMD"_s)).raw(u", "_s).raw(u"''"_s);
        w.raw(u"), 1, 3) = "_s).value(synthetic).raw(u" or substr(coalesce("_s).append(Col(alias, u"UcetD"_s));
        w.raw(u", "_s).raw(u"''"_s).raw(u"), 1, 3) = "_s).value(synthetic).raw(u")"_s);
    } else {
        w.raw(u" and "_s).append(Col(alias, u"ZpracovatDPH"_s)).raw(u" = "_s).value(true);
    }
    return w;
}

}  // namespace

TSIssuedAdvances::TSIssuedAdvances(TdmS& s) : m_s(s) {}

bool TSIssuedAdvances::CheckAdvanceAccount(bool doubleEntry, const QString& advanceAccount)
{
    // Single-entry books pass without an account, as their payments are filtered by ZpracovatDPH
    // instead.
    if (!doubleEntry || !advanceAccount.trimmed().isEmpty())
        return true;
    MsgBoxError(u"Vydané faktury"_s, u"V nastavení firmy není zadán účet pro zúčtování záloh."_s);
    return false;
}

void TSIssuedAdvances::SetLineHook(std::function<void(int)> hook) { LineHook() = std::move(hook); }

SqlBuilder TSIssuedAdvances::PaymentsQuery(const QString& firma, bool doubleEntry, const QString& advanceAccount)
{
    db::Database& db = m_s.SharedDatabase();
    const QString series = db.requireTable(m_s.Ledger().taDoklRady.TableName());
    const QString synthetic = advanceAccount.trimmed().left(3);
    // The same list serves all three selects, since a union needs equal column counts and order.
    // The accounts are asked for in double-entry books only; Payments copes with their absence.
    QStringList columns = {u"Doklad"_s, u"KdyUcPripad"_s, u"Text"_s};
    if (doubleEntry)
        columns << u"UcetMD"_s << u"UcetD"_s;
    columns << u"CastkaVlastni"_s << u"Firma"_s << u"DPHz"_s << u"DPHs"_s << u"ZaklDPHz"_s << u"ZaklDPHs"_s
            << u"BezDane"_s << u"Kurz"_s << u"KurzMn"_s << u"Castka"_s;
    // One select: the columns from the alias, Doklad and Mena from their
    // own places, then the agenda and the key the pairing needs.
    const auto select = [&](const QString& alias, const QString& dokladAlias, const QString& menaAlias,
                            const QString& agenda, bool withKey) {
        SqlBuilder s;
        s.raw(u"select "_s);
        for (const QString& c : columns) {
            s.append(Col(c == u"Doklad"_s ? dokladAlias : alias, c)).raw(u" as "_s).ident(c).raw(u", "_s);
        }
        s.append(Col(menaAlias, u"Mena"_s)).raw(u" as "_s).ident(u"Mena"_s);
        // The agenda goes into the SQL text as it is, so it has to stay a constant from this
        // method; values from outside pass through value() in PaymentConditions.
        s.raw(u", '"_s + agenda + u"' as "_s).ident(u"Agenda"_s).raw(u", "_s);
        // Only bank lines need Klic to be told apart. The others select 0 in its place to keep the
        // columns of the union aligned.
        if (withKey)
            s.append(Col(alias, u"Klic"_s));
        else
            s.raw(u"0"_s);
        s.raw(u" as "_s).ident(u"Klic"_s);
        return s;
    };
    SqlBuilder q;
    // Cash documents with the currency of their series.
    q.append(select(u"tP"_s, u"tP"_s, u"tD"_s, u"P"_s, false));
    // The outer join keeps a document whose series is missing; its Mena is then null, while an
    // inner join would drop the payment from the list.
    q.raw(u" from "_s).ident(db.requireTable(u"CPOKL.DB"_s)).raw(u" tP left outer join "_s).ident(series);
    q.raw(u" tD on "_s).append(Col(u"tP"_s, u"DoklRada"_s)).raw(u" = "_s).append(Col(u"tD"_s, u"Rada"_s));
    q.raw(u" where "_s).append(PaymentConditions(u"tP"_s, firma, doubleEntry, synthetic));
    // Bank lines with their statement's designation and the series' currency.
    q.raw(u" union all "_s).append(select(u"tBP"_s, u"tBH"_s, u"tBD"_s, u"B"_s, true));
    q.raw(u" from "_s).ident(db.requireTable(u"CBANKAP.DB"_s)).raw(u" tBP left outer join "_s);
    // A bank line takes its Doklad from the statement, which is matched by series and number
    // together, because a number alone may repeat in another series.
    q.ident(db.requireTable(u"CBANKA.DB"_s)).raw(u" tBH on ("_s).append(Col(u"tBP"_s, u"DoklRada"_s)).raw(u" = "_s);
    q.append(Col(u"tBH"_s, u"DoklRada"_s)).raw(u" and "_s).append(Col(u"tBP"_s, u"DoklCislo"_s)).raw(u" = "_s);
    q.append(Col(u"tBH"_s, u"DoklCislo"_s)).raw(u") left outer join "_s).ident(series).raw(u" tBD on "_s);
    q.append(Col(u"tBP"_s, u"DoklRada"_s)).raw(u" = "_s).append(Col(u"tBD"_s, u"Rada"_s));
    q.raw(u" where "_s).append(PaymentConditions(u"tBP"_s, firma, doubleEntry, synthetic));
    // Internal documents with their own currency.
    q.raw(u" union all "_s).append(select(u"tI"_s, u"tI"_s, u"tI"_s, u"ID"_s, false));
    q.raw(u" from "_s).ident(db.requireTable(u"CINTDOKL.DB"_s)).raw(u" tI"_s);
    q.raw(u" where "_s).append(PaymentConditions(u"tI"_s, firma, doubleEntry, synthetic));
    // The ordering follows the last select and therefore sorts the whole union, using the output
    // names that all three selects share.
    q.raw(u" order by "_s).ident(u"KdyUcPripad"_s).raw(u", "_s).ident(u"Doklad"_s);
    return q;
}

std::vector<TAdvancePayment> TSIssuedAdvances::Payments(const QString& firma, bool doubleEntry,
                                                        const QString& advanceAccount)
{
    std::vector<TAdvancePayment> list;
    db::Statement st = m_s.SharedDatabase().prepare(PaymentsQuery(firma, doubleEntry, advanceAccount));
    // A column that the query left out, such as UcetMD in single-entry books, reads as empty text
    // here and as 0 in num below.
    const auto text = [&st](const QString& name) {
        const int i = st.columnIndex(name);
        return i < 0 ? QString() : st.text(i).trimmed();
    };
    const auto num = [&st](const QString& name) {
        const int i = st.columnIndex(name);
        return i < 0 ? 0.0 : st.real(i);
    };
    while (st.next()) {
        TAdvancePayment p;
        p.Agenda = text(u"Agenda"_s);
        p.Doklad = text(u"Doklad"_s);
        p.Klic = int(num(u"Klic"_s));
        // KdyUcPripad is in the column list for both kinds of books, so its index is used without
        // the test for a missing column.
        p.KdyUcPripad = st.date(st.columnIndex(u"KdyUcPripad"_s));
        p.Text = text(u"Text"_s);
        p.UcetMD = text(u"UcetMD"_s);
        p.UcetD = text(u"UcetD"_s);
        p.Firma = text(u"Firma"_s);
        p.Mena = text(u"Mena"_s);
        p.CastkaVlastni = num(u"CastkaVlastni"_s);
        p.DPHz = num(u"DPHz"_s);
        p.DPHs = num(u"DPHs"_s);
        p.ZaklDPHz = num(u"ZaklDPHz"_s);
        p.ZaklDPHs = num(u"ZaklDPHs"_s);
        p.BezDane = num(u"BezDane"_s);
        p.Kurz = num(u"Kurz"_s);
        p.KurzMn = num(u"KurzMn"_s);
        p.Castka = num(u"Castka"_s);
        list.push_back(p);
    }
    return list;
}

std::vector<TAdvanceLine> TSIssuedAdvances::DeductionLines(const TAdvancePayment& payment, const QString& typDPH,
                                                           double sazbaDPHz, double sazbaDPHs,
                                                           const QString& invoiceMena, bool pricesWithVat)
{
    std::vector<TAdvanceLine> lines;
    const QString text = payment.Doklad + u","_s + payment.Text;
    if (!typDPH.isEmpty() && (m_s.IsTypDPHEU(typDPH) || m_s.IsTypDPHZahranicni(typDPH))) {
        // The whole payment without VAT. A received payment is stored with
        // its sign as paid; the deduction lowers the invoice whatever that sign.
        const QString firmaMena = m_s.GetFirmaMena();
        const QString mena = payment.Mena.isEmpty() ? firmaMena : payment.Mena;
        TAdvanceLine l;
        l.Text = text;
        l.JednCena = -std::fabs(RoundEx(-2, payment.CastkaVlastni));
        // The foreign price is filled only when payment and invoice share a currency other than
        // the company's: EUR on both in CZK books gives the EUR amount, while a EUR payment on a
        // USD invoice leaves 0 and just the amount in CZK.
        l.JednCenaC = mena == invoiceMena && mena != firmaMena ? -std::fabs(RoundEx(-2, payment.Castka)) : 0.0;
        l.ZakladDPH = l.JednCena;
        l.WithoutRate = true;
        lines.push_back(l);
        return lines;
    }
    // Base and VAT are rounded separately and negated. A base of 1000 with VAT of 210 gives -1000
    // and -210, and a unit price of -1210 when the invoice's prices include VAT, otherwise -1000.
    const auto add = [&](double base, double vat, double rate) {
        TAdvanceLine l;
        l.Text = text;
        l.ZakladDPH = -RoundEx(-2, base);
        l.CelkemDPH = -RoundEx(-2, vat);
        l.JednCena = pricesWithVat ? l.ZakladDPH + l.CelkemDPH : l.ZakladDPH;
        l.SazbaDPH = rate;
        lines.push_back(l);
    };
    // Each rate class gives a line only if both its base and its VAT are nonzero after rounding. A
    // payment can thus yield up to three lines, or none, which AddDeduction reports as an error.
    if (RoundEx(-2, payment.DPHz) != 0 && RoundEx(-2, payment.ZaklDPHz) != 0)
        add(payment.ZaklDPHz, payment.DPHz, sazbaDPHz);
    if (RoundEx(-2, payment.DPHs) != 0 && RoundEx(-2, payment.ZaklDPHs) != 0)
        add(payment.ZaklDPHs, payment.DPHs, sazbaDPHs);
    // This line has a rate of 0, not a missing one as in the branch for EU and foreign VAT types.
    if (RoundEx(-2, payment.BezDane) != 0)
        add(payment.BezDane, 0.0, 0.0);
    return lines;
}

bool TSIssuedAdvances::AddDeduction(const TIssuedKey& invoice, const TAdvancePayment& payment, const TPairPayment& pair,
                                    QString& errorText)
{
    errorText.clear();
    TFTable& h = m_s.taVydaneFaktH;
    TFTable& p = m_s.taVydaneFaktP;
    // With both tables in browse state at the start, the Cancel calls after a failure can discard
    // only a record begun in here, not the user's own edit.
    if (h.State() != dataset::TDataSetState::dsBrowse || p.State() != dataset::TDataSetState::dsBrowse) {
        errorText = u"Nejprve uložte rozpracovaný doklad."_s;
        return false;
    }
    // Locate also makes the invoice the current header, and the fields read below rely on that.
    if (!h.Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{invoice.Rada, invoice.Cislo}))) {
        errorText = u"Doklad %1 nebyl nalezen."_s.arg(invoice.Rada + invoice.Cislo);
        return false;
    }
    // The mark that pairs the payment with the invoice is the invoice's ParZnak or, when that is
    // blank, its document number DokladS.
    const QString parZnak = h.FieldByName(u"ParZnak"_s)->AsString().trimmed().isEmpty()
                                ? h.FieldByName(u"DokladS"_s)->AsString().trimmed()
                                : h.FieldByName(u"ParZnak"_s)->AsString().trimmed();
    // The amounts come from the payment, but the rates, the currency and the price mode come from
    // the invoice.
    const std::vector<TAdvanceLine> lines =
        DeductionLines(payment, h.FieldByName(u"TypDPH"_s)->AsString(), h.FieldByName(u"SazbaDPHz"_s)->AsFloat(),
                       h.FieldByName(u"SazbaDPHs"_s)->AsFloat(), h.FieldByName(u"Mena"_s)->AsString(),
                       h.FieldByName(u"CenySDPH"_s)->AsBoolean());
    if (lines.empty()) {
        errorText = u"Úhrada %1 nemá žádnou částku k odečtení."_s.arg(payment.Doklad);
        return false;
    }
    db::Database& db = m_s.SharedDatabase();
    bool ok = false;
    try {
        // From here to the commit an exception is the only way out on failure, so lines are not
        // committed without the pairing or the other way round.
        auto tx = db.begin();
        // The payment as stored now: another invoice may have taken it meanwhile.
        {
            // The agenda codes are those that PaymentsQuery puts into its rows; anything other
            // than "B" and "ID" is taken as a cash document.
            const QString table = payment.Agenda == u"B"_s    ? u"CBANKAP.DB"_s
                                  : payment.Agenda == u"ID"_s ? u"CINTDOKL.DB"_s
                                                              : u"CPOKL.DB"_s;
            QString rada, cislo;
            m_s.Ledger().SplitDocumentNumber(payment.Doklad, rada, cislo);
            QStringList keyFields{u"DoklRada"_s, u"DoklCislo"_s};
            QVariantList keyValues{rada, cislo};
            // Lines of one bank statement share its series and number, so Klic is needed to reach
            // the very line that was chosen.
            if (payment.Agenda == u"B"_s) {
                keyFields << u"Klic"_s;
                keyValues << payment.Klic;
            }
            SqlBuilder q;
            q.raw(u"select "_s).ident(u"ParZnak"_s).raw(u" from "_s).ident(db.requireTable(table));
            q.where(SqlBuilder::equals(keyFields, keyValues));
            const QString paired = db.scalar(q).toString().trimmed();
            if (!paired.isEmpty())
                throw std::runtime_error(u"Úhrada %1 je již spárována s dokladem %2, zálohu nelze odečíst podruhé."_s
                                             .arg(payment.Doklad, paired)
                                             .toStdString());
        }
        // The object has a name so that it lives to the end of the try block, across the line
        // posts, the pairing and the recalculation; an unnamed temporary would end with this
        // statement.
        TdmS::TCheckSwitchOff checks(m_s.InvoiceCheckSwitches.VFPChecksOn);
        int index = 0;
        for (const TAdvanceLine& line : lines) {
            p.Append();
            // The invoice's key is set here rather than left to the master
            // link: a window may show its list with the items unlinked.
            p.FieldByName(u"DoklSRada"_s)->SetAsString(invoice.Rada);
            p.FieldByName(u"DoklSCislo"_s)->SetAsString(invoice.Cislo);
            p.FieldByName(u"Sklad"_s)->Clear();
            p.FieldByName(u"Text"_s)->SetAsString(line.Text);
            // One unit, a factor of 1 and no discount make the unit price equal to the whole
            // deducted amount.
            p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(1);
            p.FieldByName(u"ZaklJednVJedn"_s)->SetAsFloat(1);
            p.FieldByName(u"ProcSlevy"_s)->Clear();
            p.FieldByName(u"JednCena"_s)->SetAsFloat(line.JednCena);
            if (line.WithoutRate) {
                p.FieldByName(u"JednCenaC"_s)->SetAsFloat(line.JednCenaC);
                // A cleared rate differs from 0: GroupPostingItems leaves out an advance item
                // without a rate but counts one whose rate is 0.
                p.FieldByName(u"SazbaDPH"_s)->Clear();
            } else {
                p.FieldByName(u"SazbaDPH"_s)->SetAsFloat(line.SazbaDPH);
            }
            // The payment's base and VAT as they stand, whatever the price
            // rules derived from the price: the base first, which on a
            // summary document would compute the VAT.
            p.FieldByName(u"ZakladDPH"_s)->SetAsFloat(line.ZakladDPH);
            p.FieldByName(u"CelkemDPH"_s)->SetAsFloat(line.CelkemDPH);
            p.FieldByName(u"Zaloha"_s)->SetAsBoolean(true);
            // The hook gets the zero-based index before the line is posted; a standard exception
            // thrown from it skips the commit and ends up in errorText.
            if (LineHook())
                LineHook()(index);
            // One unit of work: no question while it runs.
            data::PostWithoutConfirmation(p);
            ++index;
        }
        // Pairing follows the lines and reports failure by its result, which is turned into an
        // exception here so that the commit is not reached.
        if (!pair(payment.Agenda, payment.Doklad, payment.Klic, parZnak))
            throw std::runtime_error(
                u"Úhradu %1 se nepodařilo spárovat s dokladem."_s.arg(payment.Doklad).toStdString());
        // The totals are recalculated once, after the last line is stored and before the commit,
        // so that lines and totals are committed together.
        m_s.RecalcVydaneFaktTotals(true);
        tx.commit();
        ok = true;
    } catch (const db::EngineError& e) {
        errorText = e.message();
    } catch (const std::exception& e) {
        // toStdString wrote the Czech messages above as UTF-8, so they are read back the same way.
        errorText = QString::fromUtf8(e.what());
    }
    // A failed post can leave a record in insert or edit state. It is dropped before the refresh,
    // items first and header after.
    if (!ok) {
        if (p.State() != dataset::TDataSetState::dsBrowse)
            p.Cancel();
        if (h.State() != dataset::TDataSetState::dsBrowse)
            h.Cancel();
    }
    // Runs after a failure too, so that the tables show what is stored. The header is located
    // again before the items are refreshed, which puts the invoice back as the current record
    // whatever the refresh did to the position.
    h.Refresh();
    h.Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{invoice.Rada, invoice.Cislo}));
    p.Refresh();
    return ok;
}

}  // namespace pelorn::invoicing
