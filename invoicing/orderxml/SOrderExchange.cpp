// Received orders from XML files into the order tables, and issued orders
// into XML files for the supplier: the rules of both commands of the
// orders window without the window. A received file is read and checked
// whole before the first order is written; each order is one unit of work.
// A send writes every partner's orders into a folder of its own, since the
// mail program reads the attachment only after the hand-over.
#include "invoicing/orderxml/SOrderExchange.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QGRegisters.h"
#include "foundation/FErrors.h"
#include "foundation/FFileUtils.h"
#include "invoicing/data/DataModS.h"
#include "invoicing/xml/QXmlValues.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <map>

namespace pelorn::invoicing::xml {

using dataset::TDataSetState;
using dataset::TField;
using namespace Qt::Literals::StringLiterals;

namespace {

// Turns order documents already parsed from XML into rows of the order tables, and stored orders
// into zipped XML messages. On import, ReadOrderImportFile builds the documents in memory, and
// ImportOrderDocuments passes them one at a time to ImportOrderDocument, which stores the header
// first, then the lines, then the totals. On sending, PrepareOrderSend groups the orders by
// partner in one pass and writes the files in a second. Both directions work through the current
// row of the header table in TdmS, so the position of that table is shared state.
const QString kImportError = QStringLiteral("Chyba importu dokladu z XML");

// Day and month have no leading zeros: 5 March 2024 becomes "5.3.2024".
QString ShortDate(const QDate& date) { return date.toString(u"d.M.yyyy"_s); }

// The issue date, today when the document has none.
QDate IssueDateOf(const TOrderXmlHeader& header)
{
    return header.IssueDate.isValid() ? header.IssueDate.date() : QDate::currentDate();
}

// The space goes in whatever the parts hold, so two empty names give a single space, not an empty
// string.
QString JoinName(const QString& first, const QString& last) { return first + u' ' + last; }

// Taking a QVariant lets one helper store texts, dates, numbers and booleans. The table must
// already be in an inserting or editing state, which Append provides in the import.
void Set(dataset::TDataSet& ds, const QString& name, const QVariant& value) { ds.FieldByName(name)->SetValue(value); }

}  // namespace

// --- receiving ----------------------------------------------------------------------------------------

std::vector<TOrderImportDocument> ReadOrderImportFile(const QString& fileName)
{
    // The reader has to live through the loop, because each entry's Document is handed back to it
    // for the header and the rows.
    const std::unique_ptr<TOrderXMLWriter> reader = TOrderXMLWriter::CreateFromFile(fileName);
    QList<TDocumentEntry> entries;
    reader->ListDocuments(entries);
    std::vector<TOrderImportDocument> docs;
    docs.reserve(static_cast<size_t>(entries.size()));
    for (const TDocumentEntry& entry : entries) {
        TOrderImportDocument doc;
        doc.Caption = entry.Caption;
        doc.Header = reader->ReadOrderHeader(entry.Document);
        reader->ReadRows(entry.Document, doc.Rows);
        docs.push_back(std::move(doc));
    }
    return docs;
}

QString ImportedOrderText(const TOrderXmlHeader& header)
{
    // For document 7 issued on 5 March 2024 this gives "Objednávka č. 7 / 5.3.2024".
    return u"Objednávka č. "_s + header.DocumentID + u" / "_s + ShortDate(IssueDateOf(header));
}

QString ImportedOrderTextAbove(const TOrderXmlHeader& header)
{
    // Each added line starts with CR LF, so the document's own text stays first. The labels are
    // written even when their value is empty; account 123 with code 0100 gives "Banka : 123/0100".
    QString text = header.TextAbove;
    text += u"\r\nBanka : "_s + header.BankAccount + u'/' + header.BankCode;
    text += u"\r\nIBAN : "_s + header.IBAN;
    text += u"\r\nSWIFT : "_s + header.Swift;
    text += u"\r\nObjednal : "_s + header.IssuePerson;
    text += u"\r\nVytvořeno : "_s + ShortDate(IssueDateOf(header));
    return text;
}

// Returns true only after the commit. Every exception raised inside the try block ends up in
// Reason, after which unposted rows are cancelled, the transaction is rolled back and both tables
// are read again.
bool ImportOrderDocument(TdmS& dm, const TOrderImportDocument& doc, const TOrderImportOptions& options, QString& reason)
{
    reason.clear();
    TFTable& h = dm.taObjH;
    TFTable& p = dm.taObjP;
    ledger::TdmL& ledger = dm.Ledger();
    const TOrderXmlHeader& x = doc.Header;
    const QString errorTitle = options.ErrorTitle.isEmpty() ? kImportError : options.ErrorTitle;
    const QDate today = QDate::currentDate();
    // Begun before the number is drawn, so that everything from the number onwards belongs to the
    // unit. It stands outside the try block: a failure to begin goes to the caller as an
    // exception, not into Reason.
    db::Transaction unit(dm.SharedDatabase().begin());
    try {
        const QString dokladS = ledger.GetNextDocumentNumber(options.Rada);
        if (dokladS.isEmpty())
            throw Exception(u"Dokladová řada %1 nebyla nalezena."_s.arg(options.Rada));
        {
            // The imported values go in without the fields' change and
            // validation rules.
            const dataset::THeldEvents heldH(h, dataset::heFieldRules);
            // Both holds are scoped to this block. The header check, the post and the entry of the
            // lines come after it ends.
            const dataset::THeldEvents heldP(p, dataset::heFieldRules);
            h.Append();
            Set(h, u"Datum"_s, today);
            Set(h, u"DokladS"_s, dokladS);
            Set(h, u"DoklSRada"_s, options.Rada);
            // The full number is the series followed by the number proper, so cutting off the
            // length of the series leaves the rest: with series "OP", "OP00012" gives "00012".
            Set(h, u"DoklSCislo"_s, dokladS.mid(options.Rada.size()));
            Set(h, u"Text"_s, ImportedOrderText(x));
            Set(h, u"ZpusobUhrady"_s, XmlToPaymentType(x.PaymentType));
            Set(h, u"ZpusobDopravy"_s, x.GoodsTraffic);
            Set(h, u"FirmaNazev"_s, x.Buyer.Company);
            Set(h, u"FirmaJmeno"_s, JoinName(x.Buyer.FirstName, x.Buyer.LastName));
            Set(h, u"FirmaOddeleni"_s, x.Buyer.Department);
            Set(h, u"FirmaUlice"_s, x.Buyer.Street);
            Set(h, u"FirmaMisto"_s, x.Buyer.City);
            Set(h, u"FirmaPSC"_s, x.Buyer.PostalCode);
            Set(h, u"FirmaStat"_s, x.Buyer.State);
            Set(h, u"FirmaICO"_s, x.Buyer.CompanyRegistrationNo);
            Set(h, u"FirmaDIC"_s, x.Buyer.CompanyTaxRegistrationNo);
            // Without a partner code the field is null rather than an empty text. The buyer's
            // texts above come from the document in both cases, even when the partner is known.
            if (options.Firma.isEmpty())
                h.FieldByName(u"Firma"_s)->Clear();
            else
                Set(h, u"Firma"_s, options.Firma);
            // The recipient's name is taken from AddressLine, while the buyer's came from Company.
            Set(h, u"PrijemceNazev"_s, x.Delivery.AddressLine);
            Set(h, u"PrijemceJmeno"_s, JoinName(x.Delivery.FirstName, x.Delivery.LastName));
            Set(h, u"PrijemceOddeleni"_s, x.Delivery.Department);
            Set(h, u"PrijemceUlice"_s, x.Delivery.Street);
            Set(h, u"PrijemceMisto"_s, x.Delivery.City);
            Set(h, u"PrijemcePSC"_s, x.Delivery.PostalCode);
            Set(h, u"PrijemceStat"_s, x.Delivery.State);
            Set(h, u"Zdroj"_s, u"I"_s);
            Set(h, u"VarSym"_s, x.VariableSymbol);
            // The document says whether prices are without VAT and the table whether they include
            // it, hence the negation.
            Set(h, u"CenySDPH"_s, !x.PricesWithoutVat);
            Set(h, u"DatumDodani"_s, x.DueDate.isValid() ? x.DueDate : today);
            // Fills in only what is still null, so a value the new row received on Append is kept.
            for (const auto& [name, value] : {std::pair{u"Stornovano"_s, false}, std::pair{u"Rezervovat"_s, true},
                                              std::pair{u"ZaokrDPHUp"_s, false}, std::pair{u"Rozpracovano"_s, true}})
                if (h.FieldByName(name)->IsNull())
                    h.FieldByName(name)->SetAsBoolean(value);
            // The order is kept in the firm's own currency, which is why the rate is 1.
            Set(h, u"Mena"_s, dm.GetFirmaMena());
            Set(h, u"Kurz"_s, 1.0);
            double z = 0, s = 0;
            // The rates are those of today, matching Datum, not those of the document's issue
            // date. A firm that pays no VAT skips the lookup, and a failed lookup also leads to
            // nulls, so that zero rates are not stored by mistake.
            if (dm.FirmaPlatDPH() && data::GetVatRatesAtDate(today, z, s)) {
                Set(h, u"SazbaDPHz"_s, z);
                Set(h, u"SazbaDPHs"_s, s);
            } else {
                h.FieldByName(u"SazbaDPHz"_s)->Clear();
                h.FieldByName(u"SazbaDPHs"_s)->Clear();
            }
            // When a text cannot be written its key is cleared, so the header does not refer to a
            // text that was not stored. An empty lower text leaves its key untouched.
            if (data::dmLsys) {
                if (!data::dmLsys->WriteMemoText(h.FieldByName(u"TextNahoruKlic"_s),
                                                 options.TextAboveAsIs ? x.TextAbove : ImportedOrderTextAbove(x)))
                    h.FieldByName(u"TextNahoruKlic"_s)->Clear();
                if (!x.TextBelow.isEmpty() &&
                    !data::dmLsys->WriteMemoText(h.FieldByName(u"TextDoluKlic"_s), x.TextBelow))
                    h.FieldByName(u"TextDoluKlic"_s)->Clear();
            }
        }
        // The header is still unposted here, so a refusal only has to cancel it. Two messages A
        // and B give the reason "Chyba importu dokladu z XML: A; B" under the default title.
        data::TCheckList errors;
        if (dm.CheckObjHErrors(errors, nullptr)) {
            throw Exception(errorTitle + u": "_s + errors.Lines.join(u"; "_s));
        }
        // The lines below set no series or number themselves, so the header has to be stored and
        // stay the current row of its table while they are added.
        data::PostWithoutConfirmation(h);
        const bool vatPayer = dm.FirmaPlatDPH();
        for (const TDocumentRow& row : doc.Rows) {
            p.Append();
            // The default warehouse goes in first. With the option on, the row's own warehouse
            // replaces it even when that is empty; with it off, the item number is not set at all.
            Set(p, u"Sklad"_s, options.DefaultSklad);
            if (options.ImportSkladAPolozku) {
                Set(p, u"Sklad"_s, row.WareHouse);
                Set(p, u"PolozkaSkladu"_s, row.ItemID);
            }
            Set(p, u"Text"_s, row.LineText);
            Set(p, u"Jednotka"_s, row.UnitOfMeasure);
            Set(p, u"Mnozstvi"_s, row.Quantity);
            Set(p, u"JednCena"_s, row.UnitPrice);
            if (vatPayer)
                Set(p, u"SazbaDPH"_s, row.LineVATRate);
            Set(p, u"ZakladDPH"_s, row.LineNet);
            // Takes no argument and so works on the current line; it has to come after the values
            // are set and before the post.
            dm.CompleteObjPItem();
            data::PostWithoutConfirmation(p);
        }
        // Comes after the last line is posted, since the totals depend on the full set of lines.
        dm.RecalcObjTotals(true);
        if (options.InUnit)
            options.InUnit(options.Rada, dokladS.mid(options.Rada.size()));
        unit.commit();
        return true;
    } catch (const dataset::EAbort&) {
        // Caught ahead of the general handler, so an abort reports the title instead of the text
        // of the exception.
        reason = errorTitle;
    } catch (const std::exception& e) {
        reason = ErrorText(e);
    }
    // A row still being entered is dropped before the rollback, the line ahead of the header it
    // belongs to.
    for (TFTable* t : {&p, &h})
        if (t->Active() && t->State() != TDataSetState::dsBrowse)
            dataset::GuardedCall([t] { t->Cancel(); });
    unit.rollback();
    // The rollback removes posted rows from the database, while the open tables may still hold
    // them. The header is refreshed first, then the lines.
    for (TFTable* t : {&h, &p})
        if (t->Active())
            dataset::GuardedCall([t] { t->Refresh(); });
    return false;
}

QStringList ImportOrderDocuments(TdmS& dm, const std::vector<TOrderImportDocument>& docs,
                                 const TOrderImportOptions& options)
{
    QStringList failed;
    // A failed document does not stop the next ones, and those already committed stay. An empty
    // result means that all went in.
    for (const TOrderImportDocument& doc : docs) {
        QString reason;
        if (!ImportOrderDocument(dm, doc, options, reason))
            failed << doc.Caption + u" - "_s + reason;
    }
    return failed;
}

// --- sending -----------------------------------------------------------------------------------------------

namespace {

// A new folder for one send under the work folder: the time stamp, and a
// counter when two sends meet in one millisecond.
QString NewSendFolder(const QString& workDir)
{
    QDir base(workDir);
    const QString parent = u"OdeslaneObjednavky"_s;
    if (!base.mkpath(parent))
        throw Exception(u"Nelze vytvořit složku %1."_s.arg(base.filePath(parent)));
    base.cd(parent);
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss-zzz"_s);
    for (int n = 0; n < 1000; ++n) {
        const QString name = n == 0 ? stamp : stamp + u'-' + QString::number(n);
        // The result of mkdir decides, so a folder created by someone else after the exists test
        // just leads to the next name. The names tried are the bare stamp, then "-1" up to "-999".
        if (!base.exists(name) && base.mkdir(name))
            return base.filePath(name);
    }
    throw Exception(u"Nelze vytvořit složku pro odeslání objednávek v %1."_s.arg(base.path()));
}

}  // namespace

// The first pass finds and groups all orders before any folder is made, so an unknown order raises
// with nothing written. No orders or a closed header table give an empty result.
std::vector<TOrderSendMessage> PrepareOrderSend(TdmS& dm, const std::vector<TOrderKey>& orders,
                                                const TXmlWriterSources& sources, const QString& workDir,
                                                const QString& schemaFile)
{
    TFTable& h = dm.taObjH;
    if (orders.empty() || !h.Active())
        return {};
    if (!QFileInfo::exists(schemaFile))
        throw Exception(u"Soubor schématu %1 nebyl nalezen."_s.arg(schemaFile));
    // The partners in the order of their first order.
    struct TGroup {
        TOrderSendMessage Message;
        std::vector<TOrderKey> Keys;
    };
    std::vector<TGroup> groups;
    // Holds positions in groups rather than pointers, because push_back may move the elements.
    std::map<QString, size_t> byPartner;
    const dataset::TBookmark position = h.GetBookmark();
    // Puts the header table back on every way out, exceptions included. The guard matters because
    // an exception leaving a destructor during unwinding would end the program.
    struct TReturn {
        TFTable& t;
        dataset::TBookmark b;
        ~TReturn()
        {
            dataset::GuardedCall([this] {
                if (t.Active() && t.BookmarkValid(b))
                    t.GotoBookmark(b);
            });
        }
    } back{h, position};
    const QString keyFields = u"DoklSRada;DoklSCislo"_s;
    for (const TOrderKey& key : orders) {
        if (!h.Locate(keyFields, QVariant(QVariantList{key.Rada, key.Cislo})))
            throw Exception(u"Objednávka %1 nebyla nalezena."_s.arg(key.Rada + key.Cislo));
        const QString firma = h.FieldByName(u"Firma"_s)->AsString();
        const QString nazev = h.FieldByName(u"FirmaNazev"_s)->AsString();
        // The line feed keeps names apart from codes: a partner with code "ABC" and an order
        // without a code named "ABC" stay two groups.
        const QString partner = firma.isEmpty() ? u"\n"_s + nazev : firma;
        auto it = byPartner.find(partner);
        if (it == byPartner.end()) {
            TGroup g;
            g.Message.Firma = firma;
            g.Message.FirmaNazev = nazev;
            g.Message.Address =
                firma.isEmpty() ? QString() : dm.Ledger().LookupAdresyField(firma, u"Email"_s).trimmed();
            g.Message.Body = u"Obsah:\r\n"_s;
            groups.push_back(std::move(g));
            it = byPartner.emplace(partner, groups.size() - 1).first;
        }
        TGroup& g = groups[it->second];
        g.Keys.push_back(key);
        // The number goes in without its series. Orders 00012 and 00013 give the body "Obsah:",
        // "00012" and "00013" on three lines.
        g.Message.Numbers << key.Cislo;
        g.Message.Body += key.Cislo + u"\r\n"_s;
    }
    const QString folder = NewSendFolder(workDir);
    std::vector<TOrderSendMessage> messages;
    int index = 0;
    for (TGroup& g : groups) {
        QDir dir(folder);
        // Subfolders are numbered from 1, as the file names inside are the same for every partner.
        const QString sub = QString::number(++index);
        if (!dir.mkdir(sub))
            throw Exception(u"Nelze vytvořit složku %1."_s.arg(dir.filePath(sub)));
        dir.cd(sub);
        TOrderSendMessage m = std::move(g.Message);
        m.XmlFile = dir.filePath(u"Objednavka.xml"_s);
        m.ZipFile = dir.filePath(u"Objednavka.zip"_s);
        // A new writer for each partner keeps other partners' orders out of the file.
        const std::unique_ptr<TOrderXMLWriter> writer = TOrderXMLWriter::Create(sources);
        for (const TOrderKey& key : g.Keys) {
            // AddDocument gets no key, so this move selects the order to be written.
            if (!h.Locate(keyFields, QVariant(QVariantList{key.Rada, key.Cislo})))
                throw Exception(u"Objednávka %1 nebyla nalezena."_s.arg(key.Rada + key.Cislo));
            writer->AddDocument();
        }
        // The XML has to be on disk before ZipFiles, which takes it by its path.
        writer->SaveToFile(m.XmlFile);
        QString zipError;
        if (!ZipFiles(m.ZipFile, {m.XmlFile, schemaFile}, m.Body, 9, false, zipError))
            throw Exception(u"Archiv %1 se nepodařilo vytvořit: %2"_s.arg(m.ZipFile, zipError));
        messages.push_back(std::move(m));
    }
    return messages;
}

}  // namespace pelorn::invoicing::xml
