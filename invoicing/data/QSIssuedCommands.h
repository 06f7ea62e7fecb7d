#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

namespace pelorn::db {
class SqlBuilder;
}
namespace pelorn::invoicing::xml {
struct TXmlWriterSources;
}

namespace pelorn::invoicing {

class TdmS;

// The commands of the issued-invoices window that work on the data: every
// one of them writes in units of work of its own and shows nothing but the
// message boxes (TMsgBoxHandler); the window gives them its progress and the
// pickers' answers.

// Progress of a long run: Step(position, count, text) after each document,
// Stopped() asked between documents (true ends the run after the document
// in hand).
struct TIssuedProgress {
    std::function<void(int position, int count, const QString& text)> Step;
    std::function<bool()> Stopped;
};

// A document by its series and number.
struct TIssuedKey {
    QString Rada, Cislo;
    bool operator==(const TIssuedKey&) const = default;
};

// --- invoices and credit notes made from issued documents -----------------------

struct TIssuedGenerateResult {
    std::vector<TIssuedKey> Created;  // the new documents, in the order of their sources
    QStringList Errors;               // "Chyba při generování faktur: ..." per skipped source
    bool Stopped = false;
};

class TSIssuedDocs {
public:
    explicit TSIssuedDocs(TdmS& s);

    // The target type of a source type: "F" for advance ("Z") and proforma
    // ("P") invoices, "D" for invoices; empty for any other.
    static QString TargetType(const QString& sourceType);
    // The picker lines of the series of issued invoices of the target type
    // ("<series padded to its field width> ... <name>") and their codes.
    QStringList TargetSeriesLines(const QString& targetType, QStringList& codes);

    // Makes one new document of the target series from each source (read
    // whole before anything is written): a final invoice settling a paid
    // advance or proforma invoice, or a credit note with negated amounts.
    // Each document is written whole or not at all (a savepoint of its own
    // in a unit of work of up to GenerateChunk documents): its header
    // numbered after the highest number of the series when it is written (a
    // number another station took meanwhile is followed by the next one),
    // its receivable, its items, the settlement item and the source's link;
    // the series' next number follows the last number given in the same
    // unit. A document that fails is skipped whole and listed, the run goes
    // on. An empty target series refuses with the error box.
    TIssuedGenerateResult Generate(const std::vector<TIssuedKey>& sources, const QString& targetRada,
                                   const TIssuedProgress& progress = {});

    // Paid advance invoices ("Z", the receivable's Uhrazeno other than 0)
    // for which no final invoice exists: neither the related document they
    // name is an invoice ("F"), nor an invoice names them. One query.
    std::vector<TIssuedKey> UnsettledAdvances();
    // The command: asks "Vyhledat uhrazené zálohové faktury, ...", runs the
    // search and tells how many it found (the window marks them); false
    // when the user declined.
    bool FindUnsettledAdvances(std::vector<TIssuedKey>& found);

    // Hooks the tests install: the first runs inside each document's unit
    // once its rows are written, before the series advances (the index of
    // the source from 0); the second before each attempt to store a header
    // under a number.
    static void SetGenerateHook(std::function<void(int)> hook);
    static void SetNumberHook(std::function<void(const QString& rada, const QString& cislo)> hook);

    // How many documents one unit of work commits (each under a savepoint
    // of its own): a station generating into a series holds its writes no
    // longer than one chunk. Each commit writes again every index page its
    // unit touched, so fewer units are cheaper up to a point: 250 documents
    // of ten items cost less than 100 or 500 on a database file.
    int GenerateChunk = 250;

private:
    TdmS& m_s;
};

// --- settlement of paid advances -------------------------------------------------

// One payment the partner made on an advance, as the picker lists it.
struct TAdvancePayment {
    QString Agenda;  // "P" cash, "B" bank line, "ID" internal document
    QString Doklad;
    int Klic = 0;  // the bank line's key; 0 otherwise
    QDate KdyUcPripad;
    QString Text, UcetMD, UcetD, Firma, Mena;
    double CastkaVlastni = 0, DPHz = 0, DPHs = 0, ZaklDPHz = 0, ZaklDPHs = 0, BezDane = 0, Kurz = 0, KurzMn = 0,
           Castka = 0;
};

// The deduction line of one part of a payment: its base and VAT as the
// payment states them, its price gross or net as the invoice keeps its prices.
struct TAdvanceLine {
    QString Text;
    double JednCena = 0, JednCenaC = 0, SazbaDPH = 0, ZakladDPH = 0, CelkemDPH = 0;
    bool WithoutRate = false;  // the EU and foreign-trade line leaves the rate empty
};

class TSIssuedAdvances {
public:
    explicit TSIssuedAdvances(TdmS& s);

    // The payments the invoice's partner may have paid an advance with:
    // cash documents, bank lines and internal documents whose partner is
    // empty or Firma and that are not paired; in double-entry books posted
    // to an account of the synthetic account of AdvanceAccount, in
    // single-entry books processed for VAT. Ordered by the date of the
    // accounting case; every outside value bound. The columns: Doklad,
    // KdyUcPripad, Text, UcetMD, UcetD (double entry only), CastkaVlastni,
    // Firma, DPHz, DPHs, ZaklDPHz, ZaklDPHs, BezDane, Kurz, KurzMn, Castka,
    // Mena, then the agenda and the key the pairing needs.
    db::SqlBuilder PaymentsQuery(const QString& firma, bool doubleEntry, const QString& advanceAccount);
    // Double-entry books need the company's account of received advances:
    // without it the error box "V nastavení firmy není zadán účet pro
    // zúčtování záloh." and false.
    static bool CheckAdvanceAccount(bool doubleEntry, const QString& advanceAccount);
    std::vector<TAdvancePayment> Payments(const QString& firma, bool doubleEntry, const QString& advanceAccount);

    // The deduction lines of a payment for an invoice of the VAT type and
    // rates: one line per rate and one without VAT, each lowering the
    // amount to pay; for an EU or foreign-trade VAT type one line of the
    // whole payment without VAT. On an invoice in prices with VAT
    // (PricesWithVat) a line's price is its base and VAT together.
    std::vector<TAdvanceLine> DeductionLines(const TAdvancePayment& payment, const QString& typDPH, double sazbaDPHz,
                                             double sazbaDPHs, const QString& invoiceMena, bool pricesWithVat = false);

    // Adds the deduction lines of the payment to the issued invoice, pairs
    // the payment with it (Pair: the cash documents' pairing service, given
    // agenda, designation, key and the invoice's pairing mark) and
    // recomputes its totals, all in one unit of work. A payment already
    // deducted on an invoice is refused naming it. False with the reason in
    // ErrorText and nothing changed.
    using TPairPayment =
        std::function<bool(const QString& agenda, const QString& doklad, int klic, const QString& parZnak)>;
    bool AddDeduction(const TIssuedKey& invoice, const TAdvancePayment& payment, const TPairPayment& pair,
                      QString& errorText);

    static void SetLineHook(std::function<void(int)> hook);

private:
    TdmS& m_s;
};

// --- XML sending by mail ---------------------------------------------------------

// One message for the desktop's mail program.
struct TIssuedMail {
    QString Address;  // empty: the user fills it in
    QString Body;
    QString Attachment;  // absolute path of the zip archive
};
// Hands a message over; false with the reason in ErrorText. The window
// installs the shell's hand-over.
using TIssuedMailHandOver = std::function<bool(const TIssuedMail& mail, QString& errorText)>;

struct TIssuedSendResult {
    int Messages = 0;       // handed over
    QStringList Folders;    // one per message, in the work folder
    QStringList Errors;     // Czech, one per failed message
    QStringList NoAddress;  // partners without an e-mail address
    QStringList Notices;    // what the hand-over asks the user to do by hand
};

class TSIssuedMail {
public:
    explicit TSIssuedMail(TdmS& s);
    // Writes the invoices (the current one when none is given) into
    // "Faktura.xml" with the schema file zipped as "Faktura.zip" in a new
    // folder of WorkFolder per partner, the designations under "Obsah:" in
    // the body and the zip comment, and hands one message per partner over.
    // The header table's position is kept.
    TIssuedSendResult Send(const std::vector<TIssuedKey>& invoices, const xml::TXmlWriterSources& sources,
                           const QString& workFolder, const QString& schemaFile, const TIssuedMailHandOver& handOver);

private:
    TdmS& m_s;
};

// --- cash receipt, linked documents, items, stock state, serial numbers ---------

// The values a new cash receipt takes from the issued invoice (the cash
// book's new-record rules fill the rest): by field name.
std::vector<std::pair<QString, QVariant>> CashReceiptValues(const std::function<QVariant(const QString&)>& invoice,
                                                            bool doubleEntry);

// "Lze vyskladnit", "Stav skladu", "Blokovováno", "Minimální stav",
// "Rezervováno", "Objednano" with their values ("%6.3f"), two lines each;
// empty when the item is not in the price list.
QStringList LineStockState(TdmS& s, const QString& sklad, const QString& polozkaSkladu);

// The number of serial numbers of a line: quantity times base units, each rounded.
int SerialNumberCount(double mnozstvi, double zaklJednVJedn);
// The warranty end of an issue on Datum for the price list's warranty text:
// whole months after the date in the short date format, the text itself
// below one month; empty text gives an empty result (nothing changes).
QString WarrantyEnd(const QString& zarukaProdej, const QDate& datum);

// One serial number of a line: its existing record's key, 0 for a new one.
struct TSerialNumber {
    QString VyrCislo;
    int Klic = 0;
};
// Whether the entry dialog's numbers are to be stored: its confirmation
// (result 1) stores them; its other ending (result 2) with numbers of which
// at least one is new asks "Zadaný počet výrobních čísel neodpovídá počtu
// položek. ..." and stores them on Yes; anything else stores nothing.
bool SerialNumbersConfirmed(int dialogResult, const std::vector<TSerialNumber>& numbers);
// The serial numbers issued on the invoice line (Klic of the line), each
// record edited or appended with the issue side and warranty end, all in one
// unit of work; false with the reason and nothing changed.
bool StoreLineSerialNumbers(TdmS& s, const TIssuedKey& invoice, int klicPol, const std::vector<TSerialNumber>& numbers,
                            QString& errorText);
// A hook the tests install: runs before each serial number is stored.
void SetSerialNumberHook(std::function<void(int)> hook);

// The key of the item's recorded serial number (0: none), looked up by
// warehouse, item and number.
int SerialNumberKey(TdmS& s, const QString& sklad, const QString& polozkaSkladu, const QString& vyrCislo);
// The item's serial numbers a line may take: those of its document on the
// side (receipt or issue) and those of the item not yet received (issued).
// Columns Klic, the side's date, VyrCislo and the other side's warranty end
// (DatumP and ZarukaDoV for a receipt, DatumV and ZarukaDoP for an issue).
db::SqlBuilder SerialNumberPickQuery(TdmS& s, bool receipt, const QString& dokladS, const QString& sklad,
                                     const QString& polozkaSkladu);

// The price-list item from the invoice line: refused when the line lacks a
// field ("Nejsou vyplněny potřebné údaje pro zápis do ceníku.") or the item
// exists ("Položka již existuje v ceníku, změňte označení skladové
// položky."); the message to show in Message, true when created.
struct TPriceListLine {
    QString Agenda, Sklad, PolozkaSkladu, CarovyKod, Text, TypPolozky, Jednotka, Firma, FirmaNazev;
    double JednCena = 0, SazbaDPH = 0;
};
bool CreatePriceListItemFromLine(TdmS& s, const TPriceListLine& line, QString& message);

// The items of a received invoice copied into the issued one (stock item,
// text, quantity, unit, unit price, rate) after its last item, all in one
// unit of work with the totals; false with the reason and nothing changed.
bool CopyReceivedInvoiceItems(TdmS& s, const TIssuedKey& received, const TIssuedKey& issued, QString& errorText);
// A hook the tests install: runs before each copied item is stored.
void SetCopyItemsHook(std::function<void(int)> hook);

// The documents an issued invoice is linked to.
enum class TIssuedLinked { StockIssue, Order };
// Moves the stock-documents (orders) header table to the document of the
// designation; false with the warning "Odpovídající doklad %s nebyl
// nalezen." in Warning when there is none.
bool LocateLinkedDocument(TdmS& s, TIssuedLinked kind, const QString& designation, QString& warning);

// Fills the current issued invoice from the unfilled order of the
// designation after the question "Chcete naplnit položky faktury položkami
// vybrané objednávky"; when the stock cannot cover the order, the question
// whether to load all its items (No: only those in stock). False when the
// user declined or the fill failed.
bool LoadOrderItems(TdmS& s, const QString& orderDesignation);

}  // namespace pelorn::invoicing
