// Received invoices from XML files into the received-invoice tables: the
// rules of the received-invoices window's import without the window. The
// file is read and checked whole before the first invoice is written; each
// invoice is one unit of work, so a failing one leaves nothing behind.
#include "invoicing/orderxml/SInvoiceImport.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FErrors.h"
#include "invoicing/data/DataModS.h"
#include "invoicing/xml/QXmlValues.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"

#include <utility>

namespace pelorn::invoicing::xml {

using dataset::TDataSetState;
using dataset::TField;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kHeaderError = QStringLiteral("Chyba při vytvoření dokladu XML");

void Put(dataset::TDataSet& ds, const QString& name, const QVariant& value) { ds.FieldByName(name)->SetValue(value); }

// A field this company's tables may lack (the bank details of the supplier).
void SetIfPresent(dataset::TDataSet& ds, const QString& name, const QVariant& value)
{
    if (TField* f = ds.FindField(name))
        f->SetValue(value);
}

}  // namespace

std::vector<TInvoiceImportDocument> ReadInvoiceImportFile(const QString& fileName)
{
    const std::unique_ptr<TInvoiceXMLWriter> reader = TInvoiceXMLWriter::CreateFromFile(fileName);
    QList<TDocumentEntry> entries;
    reader->ListDocuments(entries);
    std::vector<TInvoiceImportDocument> docs;
    docs.reserve(static_cast<size_t>(entries.size()));
    for (const TDocumentEntry& entry : entries) {
        TInvoiceImportDocument doc;
        doc.Caption = entry.Caption;
        try {
            doc.Header = reader->ReadInvoiceHeader(entry.Document);
            reader->ReadRows(entry.Document, doc.Rows);
        } catch (const EConvertError& e) {
            // The document is listed with the value that did not convert;
            // the others of the file go on.
            doc.Rows.clear();
            doc.ReadError = ErrorText(e);
        }
        docs.push_back(std::move(doc));
    }
    return docs;
}

QString ImportedInvoiceText(const TInvoiceXmlHeader& header)
{
    const QDate issued = header.IssueDate.isValid() ? header.IssueDate.date() : QDate::currentDate();
    return u"Došlá faktura č."_s + u' ' + header.DocumentID + u" ze "_s + issued.toString(u"d.M.yyyy"_s);
}

bool ImportInvoiceDocument(TdmS& dm, const TInvoiceImportDocument& doc, const TInvoiceImportOptions& options,
                           QString& reason)
{
    reason.clear();
    if (!doc.ReadError.isEmpty()) {
        reason = doc.ReadError;
        return false;
    }
    TFTable& h = dm.taPrijateFaktH;
    TFTable& p = dm.taPrijateFaktP;
    ledger::TdmL& ledger = dm.Ledger();
    const TInvoiceXmlHeader& x = doc.Header;
    const QDate today = QDate::currentDate();
    const QDate issued = x.IssueDate.isValid() ? x.IssueDate.date() : today;
    db::Transaction unit(dm.SharedDatabase().begin());
    try {
        const QString dokladS = ledger.GetNextDocumentNumber(options.Rada);
        if (dokladS.isEmpty())
            throw Exception(u"Dokladová řada %1 nebyla nalezena."_s.arg(options.Rada));
        QString rada, cislo;
        ledger.SplitDocumentNumber(dokladS, rada, cislo);
        {
            // The imported values go in without the fields' validation.
            const dataset::THeldEvents heldH(h, dataset::heFieldValidate);
            h.Append();
            Put(h, u"DokladS"_s, dokladS);
            Put(h, u"DoklSRada"_s, rada);
            Put(h, u"DoklSCislo"_s, cislo);
            Put(h, u"ZpusobUctovani"_s, u"N"_s);
            if (!options.Druh.isEmpty())
                Put(h, u"Druh"_s, options.Druh);
            Put(h, u"KdyVyhotUD"_s, today);
            // The date of the accounting event is required by the header
            // check; the supplier's issue date is the one the file gives.
            Put(h, u"KdyUskutUP"_s, issued);
            Put(h, u"Text"_s, ImportedInvoiceText(x));
            Put(h, u"FirmaNazev"_s, x.Supplier.Company);
            Put(h, u"FirmaJmeno"_s, x.Supplier.FirstName + u' ' + x.Supplier.LastName);
            Put(h, u"FirmaOddeleni"_s, x.Supplier.Department);
            Put(h, u"FirmaUlice"_s, x.Supplier.Street);
            // The post code before the place: its change offers the place
            // of the municipalities' register.
            Put(h, u"FirmaPSC"_s, x.Supplier.PostalCode);
            Put(h, u"FirmaMisto"_s, x.Supplier.City);
            Put(h, u"FirmaStat"_s, x.Supplier.State);
            Put(h, u"FirmaICO"_s, x.Supplier.CompanyRegistrationNo);
            Put(h, u"FirmaDIC"_s, x.Supplier.CompanyTaxRegistrationNo);
            h.FieldByName(u"Firma"_s)->Clear();
            Put(h, u"BaUcet"_s, x.BankAccount);
            Put(h, u"KodBanky"_s, x.BankCode);
            Put(h, u"VarSym"_s, x.VariableSymbol);
            Put(h, u"SpecSym"_s, x.SpecSymbol);
            Put(h, u"KonSym"_s, x.ConstantSymbol);
            SetIfPresent(h, u"FirmaIBAN"_s, x.IBAN);
            SetIfPresent(h, u"FirmaSWIFT"_s, x.Swift);
            SetIfPresent(h, u"FirmaMistoBanky"_s, x.BankCity);
            Put(h, u"CenySDPH"_s, !x.PricesWithoutVat);
            Put(h, u"DatumSpl"_s, x.DueDate.isValid() ? x.DueDate : today);
            Put(h, u"Kurz"_s, 1.0);
            Put(h, u"Mena"_s, x.CurrencyCode.isEmpty() ? dm.GetFirmaMena() : x.CurrencyCode);
            // The VAT date before the rates: its change offers the rates
            // of the date, and the file's rates are the ones that stand.
            Put(h, u"DatumDPH"_s, issued);
            if (dm.FirmaPlatDPH()) {
                Put(h, u"SazbaDPHz"_s, x.Vat[0].Rate);
                Put(h, u"SazbaDPHs"_s, x.Vat[1].Rate);
            } else {
                h.FieldByName(u"SazbaDPHz"_s)->Clear();
                h.FieldByName(u"SazbaDPHs"_s)->Clear();
            }
            Put(h, u"ZaklDPHz"_s, x.Vat[0].Taxable);
            Put(h, u"DPHz"_s, x.Vat[0].Vat);
            Put(h, u"ZaklDPHs"_s, x.Vat[1].Taxable);
            Put(h, u"DPHs"_s, x.Vat[1].Vat);
            Put(h, u"BezDane"_s, x.Vat[2].Taxable);
            Put(h, u"Zaokrouhleni"_s, x.NetPaymentTotalRounding);
            Put(h, u"CelkemVlastni"_s, x.NetPaymentTotalRounded);
            Put(h, u"PocetPolozek"_s, x.NumberOfLines);
            Put(h, u"ZakladDPHzJ"_s, x.Vat[0].Taxable);
            Put(h, u"ZakladDPHsJ"_s, x.Vat[1].Taxable);
            Put(h, u"DPHzJ"_s, x.Vat[0].Vat);
            Put(h, u"DPHsJ"_s, x.Vat[1].Vat);
            Put(h, u"BezDaneJ"_s, x.Vat[2].Taxable);
            for (const QString& name : {u"SouhrnyDoklad"_s, u"ZpracovatDPH"_s, u"DovozVyvoz"_s, u"Stornovano"_s,
                                        u"CenySDPH"_s, u"UhrazenoVse"_s, u"Ukonceno"_s, u"ZaokrDPHUp"_s})
                if (TField* f = h.FindField(name); f && f->IsNull())
                    f->SetAsBoolean(false);
        }
        data::TCheckList errors;
        if (dm.CheckPrijateFaktHErrors(errors, nullptr, true))
            throw Exception(kHeaderError + u": "_s + errors.Lines.join(u"; "_s));
        // The number the header got was stored with it; the items follow it.
        data::PostWithoutConfirmation(h);
        const bool vatPayer = dm.FirmaPlatDPH();
        {
            // Nor without the items' change rules: the file's amounts stay.
            const dataset::THeldEvents heldP(p, dataset::heFieldRules);
            TdmS::TCheckSwitchOff itemRules(dm.InvoiceCheckSwitches.PFPChecksOn);
            for (const TDocumentRow& row : doc.Rows) {
                p.Append();
                Put(p, u"DoklSRada"_s, rada);
                Put(p, u"DoklSCislo"_s, cislo);
                Put(p, u"Sklad"_s, options.DefaultSklad);
                if (options.ImportSkladAPolozku) {
                    Put(p, u"Sklad"_s, row.WareHouse);
                    Put(p, u"PolozkaSkladu"_s, row.ItemID);
                }
                Put(p, u"Text"_s, row.LineText);
                Put(p, u"Jednotka"_s, row.UnitOfMeasure);
                Put(p, u"Mnozstvi"_s, row.Quantity);
                Put(p, u"JednCena"_s, row.UnitPrice);
                // A company that is no VAT payer keeps its items without a rate.
                if (vatPayer)
                    Put(p, u"SazbaDPH"_s, row.LineVATRate);
                Put(p, u"ZakladDPH"_s, row.LineNet);
                dm.CompletePrijateFaktPItem();
                data::PostWithoutConfirmation(p);
            }
        }
        if (!h.Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{rada, cislo})))
            throw Exception(u"Doklad %1 nebyl nalezen."_s.arg(dokladS));
        dm.RecalcPrijateFaktTotals(true);
        unit.commit();
        return true;
    } catch (const dataset::EAbort&) {
        reason = kHeaderError;
    } catch (const std::exception& e) {
        reason = ErrorText(e);
    }
    for (TFTable* t : {&p, &h})
        if (t->Active() && t->State() != TDataSetState::dsBrowse)
            dataset::GuardedCall([t] { t->Cancel(); });
    unit.rollback();
    for (TFTable* t : {&h, &p})
        if (t->Active())
            dataset::GuardedCall([t] { t->Refresh(); });
    return false;
}

QStringList ImportInvoiceDocuments(TdmS& dm, const std::vector<TInvoiceImportDocument>& docs,
                                   const TInvoiceImportOptions& options)
{
    QStringList failed;
    for (const TInvoiceImportDocument& doc : docs) {
        QString reason;
        if (!ImportInvoiceDocument(dm, doc, options, reason))
            failed << doc.Caption + u" - "_s + reason;
    }
    return failed;
}

}  // namespace pelorn::invoicing::xml
