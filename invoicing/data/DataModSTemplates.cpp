// The record templates of the received invoices: the text of an invoice
// with its items or of one item, and the new records a text gives. An
// invoice made from a template takes its number from the series, today's
// dates, its own pairing mark and fresh item keys, never the template's
// stock receipt, end state, cancellation, due date or related document;
// it is stored with its items in one unit of work.
#include "invoicing/data/DataModS.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "foundation/FRecordValues.h"
#include "foundation/FMsgBoxes.h"
#include "invoicing/data/QSInvoiceWindowHooks.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

namespace pelorn::invoicing {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using namespace Qt::Literals::StringLiterals;

namespace {

// The memo lines of an issued invoice's template: "<memo>Lines=n", then
// "<memo>k=line" from 0.
void AppendMemoLines(const QString& memo, const QString& text, QStringList& lines)
{
    // An empty text must give no lines at all: splitting it would return one empty string and the
    // template would say Lines=1. With the test it says Lines=0, which MemoFromTemplate turns back
    // into an empty text.
    const QStringList memoLines = text.isEmpty() ? QStringList() : text.split(u'\n');
    lines << memo + u"Lines="_s + QString::number(memoLines.size());
    for (int i = 0; i < memoLines.size(); ++i)
        lines << memo + QString::number(i) + u'=' + memoLines.at(i);
}

// The variable symbol of a document number: its digits without the
// leading zeros ("0012" gives "12").
QString DigitsWithoutLeadingZeros(const QString& number)
{
    QString digits;
    // A zero is dropped while nothing has been collected yet, so zeros inside the number survive:
    // "FA-0102" gives "102". A number made of zeros gives an empty text. The digit value is
    // rebuilt as a plain 0 to 9, so digits of other scripts come out as ordinary ones.
    for (const QChar c : number)
        if (c.isDigit() && (!digits.isEmpty() || c != u'0'))
            digits += QChar(u'0' + c.digitValue());
    return digits;
}

// The reverse of AppendMemoLines. The names are looked up in capitals, so the line written as
// "meTextNad0=..." is found here as METEXTNAD0.
QString MemoFromTemplate(const QHash<QString, QString>& values, const QString& memo)
{
    const QString upper = memo.toUpper();
    // A template without the count, or with an unreadable one, gives 0 and so an empty memo. A
    // single missing line inside the count becomes an empty line, which keeps the later lines in
    // their places.
    const int count = values.value(upper + u"LINES"_s).toInt();
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << values.value(upper + QString::number(i));
    return lines.join(u'\n');
}

}  // namespace

QString TdmS::PrijateFaktTemplateText(bool item) { return InvoiceTemplateText(true, item, QString(), QString()); }

QString TdmS::VydaneFaktTemplateText(bool item, const QString& textAbove, const QString& textBelow)
{
    return InvoiceTemplateText(false, item, textAbove, textBelow);
}

// The text is a list of "name=value" lines parted by carriage returns. A header text begins with
// "Recs=n", then come the header's fields, the two memos of an issued invoice and the items'
// fields, prefixed "@1", "@2" and so on. A closed table or one without a record gives an empty
// text.
QString TdmS::InvoiceTemplateText(bool received, bool item, const QString& textAbove, const QString& textBelow)
{
    TFTable& h = received ? taPrijateFaktH : taVydaneFaktH;
    const QString itemsTable = received ? taPrijateFaktP.TableName() : taVydaneFaktP.TableName();
    if (item) {
        TFTable& p = received ? taPrijateFaktP : taVydaneFaktP;
        if (!p.Active() || p.IsEmpty())
            return QString();
        QStringList lines;
        AppendRecordLines(p, QString(), lines);
        // The four characters mark the text of a single item. Its field names carry no "@k"
        // prefix, and ApplyInvoiceItemTemplate strips the mark before it reads them.
        return u"@#13"_s + lines.join(u'\r');
    }
    if (!h.Active() || h.IsEmpty())
        return QString();
    QStringList lines;
    AppendRecordLines(h, QString(), lines);
    if (!received) {
        AppendMemoLines(u"meTextNad"_s, textAbove, lines);
        AppendMemoLines(u"meTextPod"_s, textBelow, lines);
    }
    // The stored items through a cursor of their own, in key order.
    TFTable items(&SharedDb());
    items.SetTableName(itemsTable);
    items.Open();
    const QString rada = h.FieldByName(u"DoklSRada"_s)->AsString();
    const QString cislo = h.FieldByName(u"DoklSCislo"_s)->AsString();
    // The same pair as lower and upper bound leaves just the items of this document. Using a
    // separate cursor also keeps the range and the movement away from the items table the windows
    // work with.
    items.SetRange({rada, cislo}, {rada, cislo});
    int count = 0;
    // Items are numbered from 1, and ApplyInvoiceTemplate relies on that when it sorts the values
    // back by item.
    for (items.First(); !items.Eof(); items.Next())
        AppendRecordLines(items, u"@"_s + QString::number(++count), lines);
    items.Close();
    // The count is known only after the loop, so its line is put in front at the end. Without it a
    // header that states items is refused on reading.
    lines.prepend(u"Recs="_s + QString::number(count));
    return lines.join(u'\r');
}

void TdmS::ApplyPrijateFaktTemplate(const QString& text, const QString& rada)
{
    ApplyInvoiceTemplate(true, text, rada);
}

void TdmS::ApplyVydaneFaktTemplate(const QString& text, const QString& rada)
{
    ApplyInvoiceTemplate(false, text, rada);
}

// Everything that can be refused from the text or the series is checked before the transaction
// begins. Then the header is appended and filled, the items are written under its new number, and
// the header is posted last. Any error cancels the header, rolls back and goes on to the caller.
void TdmS::ApplyInvoiceTemplate(bool received, const QString& text, const QString& rada)
{
    TFTable& h = received ? taPrijateFaktH : taVydaneFaktH;
    TFTable& p = received ? taPrijateFaktP : taVydaneFaktP;
    const QString itemsTable = p.TableName();
    const QHash<QString, QString> all = TemplateValues(text);
    bool countOk = false;
    const int count = all.value(u"RECS"_s).toInt(&countOk);
    // A missing or unreadable Recs is tolerated if the header states no items. Otherwise the
    // invoice would be stored with totals but without the items they came from.
    if (!countOk && all.value(u"POCETPOLOZEK"_s).toInt() > 0)
        throw dataset::EDatabaseError(u"Vzor dokladu nelze použít: chybí počet jeho položek."_s);
    // The header's own lines, and those of item k ("@k" stripped).
    QHash<QString, QString> own;
    // A negative count is taken as 0, because the cast to an unsigned size would turn it into a
    // huge one.
    std::vector<QHash<QString, QString>> itemValues(static_cast<size_t>(std::max(count, 0)));
    static const QRegularExpression itemName(u"^@(\\d+)(.+)$"_s);
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        const QRegularExpressionMatch m = itemName.match(it.key());
        if (!m.hasMatch()) {
            own.insert(it.key(), it.value());
            continue;
        }
        const int k = m.captured(1).toInt();
        // Items count from 1 in the text and from 0 in the vector: with Recs=2, "@2Text" goes to
        // index 1, while "@0Text" and "@3Text" are dropped.
        if (k >= 1 && k <= count && !itemValues[static_cast<size_t>(k - 1)].contains(m.captured(2)))
            itemValues[static_cast<size_t>(k - 1)].insert(m.captured(2), it.value());
    }
    // The fields in this list are not to be taken from the template. They are either set below or
    // belong to the source invoice alone. The names are in capitals, as are the names of the
    // template values.
    QStringList kept = KeyAndStampFields(h);
    kept << u"DOKLADS"_s << u"KDYVYHOTUD"_s << u"KDYUSKUTUP"_s << u"DOKLSRADA"_s << u"DOKLSCISLO"_s
         << u"TEXTNAHORUKLIC"_s << u"TEXTDOLUKLIC"_s << u"POZNKLIC"_s << u"STORNOVANO"_s << u"DOKLADSKLADU"_s
         << u"UKONCENO"_s << u"DATUMSPL"_s << u"SOUVISEJICIDOKLAD"_s << u"PARZNAK"_s << u"UCTOVANO"_s;
    // An issued invoice made from a template starts without the source's
    // order: the order is fulfilled by the source invoice, not the new one.
    if (!received)
        kept << u"OBJEDNAVKA"_s;
    QStringList itemKept{u"UID"_s,        u"UZIVATEL"_s, u"ZMENENO"_s, u"DOKLSRADA"_s,
                         u"DOKLSCISLO"_s, u"KLIC"_s,     u"KLICPOL"_s, u"KLICSKLAD"_s};
    // An empty number means that the series does not exist. Asking before the transaction begins
    // means there is nothing to undo in that case.
    const QString dokladS = Ledger().GetNextDocumentNumber(rada);
    if (dokladS.isEmpty())
        throw dataset::EDatabaseError(u"Dokladová řada %1 nebyla nalezena."_s.arg(rada));
    db::Transaction unit(SharedDb().begin());
    try {
        h.Append();
        // The template goes in first and the new invoice's own values after it. The order matters
        // for DatumDPH, which is not among the kept fields and would otherwise end up with the
        // template's date.
        FillFromTemplate(h, own, kept, TMissingTemplateValue::Clear, dataset::heFieldRules);
        const QDate today = QDate::currentDate();
        h.FieldByName(u"DokladS"_s)->SetAsString(dokladS);
        h.FieldByName(u"ParZnak"_s)->SetAsString(dokladS);
        h.FieldByName(u"KdyVyhotUD"_s)->SetValue(today);
        h.FieldByName(u"KdyUskutUP"_s)->SetValue(today);
        // The VAT date becomes today's only if the template had one; an invoice without it stays
        // without it.
        if (!own.value(u"DATUMDPH"_s).isEmpty())
            h.FieldByName(u"DatumDPH"_s)->SetValue(today);
        // The series and number are not written here but read back from the header, so this has to
        // follow the setting of DokladS. The items below are tied to the header by these two
        // values.
        const QString newRada = h.FieldByName(u"DoklSRada"_s)->AsString();
        const QString newCislo = h.FieldByName(u"DoklSCislo"_s)->AsString();
        if (!received) {
            // Due after the buyer's period, or the company's for an
            // unknown buyer.
            int days = GetFirmaSplatnostPohl();
            const QString firma = h.FieldByName(u"Firma"_s)->AsString();
            // A negative period means that the buyer has none and the company's stays. Zero is a
            // real period: the invoice is then due today.
            if (!firma.isEmpty())
                if (const warehouse::TSPartner partner = ReadPartnerFromAdresy(firma); partner.Splatnost >= 0)
                    days = partner.Splatnost;
            h.FieldByName(u"DatumSpl"_s)->SetValue(today.addDays(days));
            // A symbol that came with the template stays; the number's digits are used only if the
            // field is still empty.
            if (h.FieldByName(u"VarSym"_s)->AsString().isEmpty())
                h.FieldByName(u"VarSym"_s)->SetAsString(DigitsWithoutLeadingZeros(newCislo));
            // The texts above and below the items: the window writes its
            // editors with the record; without it they are stored here.
            const std::pair<bool, const char*> memos[] = {{true, "meTextNad"}, {false, "meTextPod"}};
            for (const auto& [above, memo] : memos) {
                const QString memoText = MemoFromTemplate(all, QString::fromLatin1(memo));
                if (InvoiceWindowExists(false)) {
                    InvoiceWindowHooks()->SetMemoEditorText(above, memoText);
                } else if (data::dmLsys) {
                    TField* key = h.FieldByName(above ? u"TextNahoruKlic"_s : u"TextDoluKlic"_s);
                    // If the text was not written, the key is cleared so that the header does not
                    // refer to a memo that is not there.
                    if (!data::dmLsys->WriteMemoText(key, memoText))
                        key->Clear();
                }
            }
        }
        // The items as the template has them, through a cursor of their
        // own: the header keeps the template's totals.
        if (own.value(u"POCETPOLOZEK"_s).toInt() > 0 && count > 0) {
            TFTable items(&SharedDb());
            items.SetTableName(itemsTable);
            items.Open();
            // The vector holds the items in the template's order and the keys are drawn in the
            // same order, so the new items keep the sequence of the old ones.
            for (const QHash<QString, QString>& values : itemValues) {
                items.Append();
                FillFromTemplate(items, values, itemKept, TMissingTemplateValue::Clear, dataset::heFieldRules);
                items.FieldByName(u"DoklSRada"_s)->SetAsString(newRada);
                items.FieldByName(u"DoklSCislo"_s)->SetAsString(newCislo);
                const int klic = data::dmLsys->KeyGenNext(itemsTable);
                items.FieldByName(u"Klic"_s)->SetAsInteger(klic);
                // FindField gives null where the table has no such field, so the same loop serves
                // received and issued items. KlicPol starts equal to the item's key.
                if (TField* klicPol = items.FindField(u"KlicPol"_s))
                    klicPol->SetAsInteger(klic);
                // The stock key comes from the numbering of another table, the stock document
                // lines, so it is drawn separately and differs in general from Klic.
                if (TField* klicSklad = items.FindField(u"KlicSklad"_s))
                    klicSklad->SetAsInteger(data::dmLsys->KeyGenNext(u"SKLOPERP.DB"_s));
                items.Post();
            }
            items.Close();
        }
        data::PostWithoutConfirmation(h);
        unit.commit();
    } catch (...) {
        // A header still being inserted has to be cancelled, or the form would keep showing a
        // half-filled record. If it was already posted, its state is browse and the rollback alone
        // removes it.
        if (h.State() != TDataSetState::dsBrowse && h.Active())
            h.Cancel();
        unit.rollback();
        throw;
    }
    // The items were written through another cursor, so the open items table does not know of them
    // yet. A record being edited there is left in peace.
    if (p.Active() && p.State() == TDataSetState::dsBrowse)
        p.Refresh();
}

void TdmS::ApplyPrijateFaktItemTemplate(const QString& text) { ApplyInvoiceItemTemplate(true, text); }

void TdmS::ApplyVydaneFaktItemTemplate(const QString& text) { ApplyInvoiceItemTemplate(false, text); }

// The item is added to the current header, and without one the call does nothing. Unlike
// ApplyInvoiceTemplate, this works on the module's own items table, not on a separate cursor.
void TdmS::ApplyInvoiceItemTemplate(bool received, const QString& text)
{
    TFTable& h = received ? taPrijateFaktH : taVydaneFaktH;
    TFTable& p = received ? taPrijateFaktP : taVydaneFaktP;
    if (!h.Active() || h.IsEmpty())
        return;
    // "@#13Text=A" and "@Text=A" both become "Text=A": the full mark takes four characters, any
    // other beginning loses one.
    const QString body = text.startsWith(u"@#13"_s) ? text.mid(4) : text.mid(1);
    QStringList kept = KeyAndStampFields(p);
    // The source item's document number and keys must not reach the new item, which would
    // otherwise point to the old document or repeat its keys.
    kept << u"DOKLSRADA"_s << u"DOKLSCISLO"_s << u"KLIC"_s << u"KLICPOL"_s << u"KLICSKLAD"_s;
    db::Transaction unit(SharedDb().begin());
    try {
        p.Append();
        FillFromTemplate(p, TemplateValues(body), kept, TMissingTemplateValue::Clear, dataset::heFieldRules);
        // The number is set after the filling and taken from the header, which ties the item to
        // the invoice now shown.
        p.FieldByName(u"DoklSRada"_s)->SetValue(h.FieldByName(u"DoklSRada"_s)->Value());
        p.FieldByName(u"DoklSCislo"_s)->SetValue(h.FieldByName(u"DoklSCislo"_s)->Value());
        data::PostWithoutConfirmation(p);
        // A header that is being edited or inserted at this point is saved in the same
        // transaction, so the item and the header's changes are stored or lost together.
        if (h.State() != TDataSetState::dsBrowse)
            data::PostWithoutConfirmation(h);
        unit.commit();
    } catch (...) {
        if (p.State() != TDataSetState::dsBrowse && p.Active())
            p.Cancel();
        unit.rollback();
        throw;
    }
}

}  // namespace pelorn::invoicing
