#pragma once

#include "data/QAccessEntities.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace pelorn::db {
class Database;
}
namespace pelorn::data {
class TBoFirma;
}
namespace pelorn::dataset {
class TDataSet;
}
namespace pelorn::invoicing {
class TdmS;
}

// The Intrastat records of the invoicing and warehouse module (SIntrastat):
// their generation from the stock lines of a received or issued invoice
// or a stock document, the rules of the records table, the record checks, the check walk of a period into the work
// table MsgIntra with its protocol, and the grouped monthly statement as the
// official-form data texts of its sheets. Everything here runs on the
// company's shared database with bound statements and no window; the
// windows ask the user and show the answers.
namespace pelorn::invoicing {

// The access entity of the stock documents, whose records a stock document
// generates (the issued invoices' entity is kEntityVydaneFaktury).
inline constexpr int kEntitySkladoveDoklady = data::EntitySkladoveOperace;

// The codes the user gives for the records of one document (the dialog
// "Nastavení přenosu položek dokladu do Intrastatu").
struct TIntrastatTransfer {
    QString ZemeOdPrij;  // the state of consignment; arrivals only
    QString ZemePuvodu;  // the state of origin (arrival) or of destination (dispatch)
    QString KrajOdPrij, DodPodminky, DruhDopravy, ZvlPohyb, Transakce;
};

// The document whose stock lines become records.
struct TIntrastatDocument {
    QString Source;  // "PF" received invoice, "VF" issued invoice, "SO" stock document
    bool Arrival = false;
    QString Doklad;  // DokladS
    QString Rada, Cislo;
    QDate Datum;  // KdyUskutUP
};

// The direction a stock document of the type gives: "N" (receipt) an
// arrival, "R" (issue) a dispatch, any other type none.
std::optional<bool> SklOperIntrastatArrival(const QString& typDokladu);

// The supplementary units and the net mass of a line: MnozstviMJ =
// IntraKoefMJ x ZaklJednVJedn x Mnozstvi, VlHmotnost = ZaklJednVJedn x K x
// IntraVlHmMJ x Mnozstvi with K = IntraKoefMJ, or 1 when that is 0.
struct TIntrastatLineAmounts {
    double MnozstviMJ = 0, VlHmotnost = 0;
};
TIntrastatLineAmounts IntrastatLineAmounts(double mnozstvi, double zaklJednVJedn, double intraKoefMJ,
                                           double intraVlHmMJ);

enum class TIntrastatCreateResult {
    Created,  // the document's records replaced by the new ones
    NoLines,  // the document has no stock line: its old records removed, none written
    Failed,   // nothing changed; ErrorText says why
};

// The document's records (by Doklad and Source, whatever their date)
// replaced by one record per stock line of the document, in one unit of
// work: a failure anywhere leaves the old records as they were. Lines
// whose item is missing from the price list, or whose code is missing from
// the goods codes, still give a record (empty code, zero mass and units).
// The user needs the right to append in the document's agenda (received
// or issued invoices, stock documents). Count is the number of records
// written.
TIntrastatCreateResult CreateIntrastatRecords(db::Database& shared, const TIntrastatDocument& document,
                                              const TIntrastatTransfer& transfer, int& count, QString& errorText);
// The keys (Klic) of the document's records dated on the document's date.
std::vector<int> FindIntrastatRecords(db::Database& shared, const TIntrastatDocument& document);

// The command "Vytvoření záznamů Intrastatu" of a document window, its
// boxes through the message-box handler: the dialog (AskTransfer answers
// false when the user leaves it), the question, the replacement and its
// outcome. A stock document that is neither a receipt nor an issue is
// passed as no direction and ends the command at once. False when nothing
// was written.
using TAskIntrastatTransfer = std::function<bool(bool arrival, TIntrastatTransfer& transfer)>;
bool RunCreateIntrastatCommand(db::Database& shared, const TIntrastatDocument& document,
                               const TAskIntrastatTransfer& askTransfer);
// "Nalezení záznamů Intrastatu": the keys of the document's records, or,
// with none, the box "Záznamy Intrastatu pro doklad nebyly nalezeny".
std::vector<int> RunFindIntrastatCommand(db::Database& shared, const TIntrastatDocument& document);

// --- the rules of the records table (taIntra) ------------------------------------------

// The direction (1 arrival, 2 dispatch) of the records window's chosen
// content row; the window installs it while it is open.
using TIntrastatDirectionProvider = std::function<int()>;
void SetIntrastatDirectionProvider(TIntrastatDirectionProvider provider);

// The rules of the records table of the data module, installed once when
// it is created: while the records window exists a new record needs the
// right to append (entity 2030) and a chosen direction of the window (with
// the module's record checks on), and gets that direction; a new record
// gets its key, its creator and the only warehouse; CaDovoz names the
// direction; the designation is split into series and number; a record
// with errors of the checks is not stored.
void InstallIntrastatRecordRules(TdmS& module);
inline constexpr int kEntityZaznamyIntrastatu = data::EntityPrijateFaktury;

// A hook the tests install: runs before each record the creation writes
// (its index from 0) and before each record the check walk reads.
void SetIntrastatTestHook(std::function<void(int)> hook);

// --- record checks ----------------------------------------------------------------------

// The values of one record the checks read.
struct TIntrastatRecord {
    int Klic = 0;
    QString Source, Doklad;
    QDate Datum;
    int DovozVyvoz = 0;
    QString Sklad, PolozkaSkl, NazevPolSkl, KodPol, StatZnak, DruhDopravy, DodPodminky;
    double VlHmotnost = 0, MnozstviMJ = 0, HodnotaFakt = 0, HodnotaStat = 0;
};
// The goods codes of mineral oils, whose records need a statistical sign.
const QStringList& IntrastatStatSignCodes();
// Errors: a goods code of the mineral oils with no statistical sign
// ("Statistický znak musí být u zadaného druhu zboží vyplněn"). True when
// an error was added.
bool CheckIntrastatRecordErrors(const TIntrastatRecord& record, QStringList& errors);
// Warnings: a negative value, mass or quantity (a correction, which the
// statement does not net silently). True when a warning was added.
bool CheckIntrastatRecordWarnings(const TIntrastatRecord& record, QStringList& warnings);

// --- the check walk of a period --------------------------------------------------------

// The name of the work table of the check's messages.
inline constexpr const char* kMsgIntraTable = "MsgIntra";

struct TIntrastatCheckResult {
    int Records = 0, Errors = 0, Warnings = 0;
    bool Interrupted = false;
    QString InterruptReason;  // the failure's message when interrupted
    QStringList Protocol;
    // The answer of the check: false exactly when errors were found.
    bool Passed() const { return Errors == 0; }
    // The outcome text (lines separated by "\n") and whether it is shown in red.
    QString OutcomeText() const;
    bool OutcomeIsError() const;
};
// Progress of the walk: done and total records of the table.
using TIntrastatProgress = std::function<void(int done, int total)>;
// Checks every record dated in [From, To] (whatever a window's filter
// shows) in date order: counts them, runs both checks and writes one row
// of the work table MsgIntra (made anew in Work) per message, "Ch" for an
// error and "V" for a warning, and the protocol lines. A failure midway
// ends the walk as interrupted with its reason; what was counted stays.
TIntrastatCheckResult CheckIntrastatPeriod(db::Database& shared, db::Database& work, const QDate& from, const QDate& to,
                                           const TIntrastatProgress& progress = {});

// The file of the check's protocol in the work folder.
inline constexpr const char* kIntrastatProtocolFile = "Kontroly Intrastat.rtf";
// Writes the protocol's lines as plain text lines to kIntrastatProtocolFile
// in Folder, replacing the protocol of an earlier check; false with "Chyba
// při zápisu do souboru <file>" in Error when it cannot be written.
bool SaveIntrastatProtocol(const QStringList& protocol, const QString& folder, QString& error);

// The error report of the period as an HTML text for the text viewer: the
// caption "Chyby a varování záznamů Intrastatu <from> až <to>", the rows of
// the work table MsgIntra as a table (document, date, agenda, goods code,
// warehouse, item, kind, message) and then the check's protocol.
QString IntrastatErrorReportHtml(db::Database& work, const QDate& from, const QDate& to, const QStringList& protocol);

// --- the statement ----------------------------------------------------------------------

// The goods rows of one sheet: 15.
inline constexpr int kIntrastatRowsPerSheet = 15;
// From this day the forms without the statistical value ("ni_05…").
inline const QDate kIntrastatForms2005From{2005, 7, 1};

// The reporting unit: the open company and its ledger settings.
struct TIntrastatReporter {
    QString DIC;
    bool FullIntrastat = false;  // SpecPrah: the statistical value is required
    bool PravnickaOsoba = false;
    QString ObchJmeno, Jmeno, Prijmeni;
    QString Ulice, CisloPopisne, CisloOrientacni, PSC, Misto;
    QString Telefon, Email, Fax;
    QString ZastupceJmeno, ZastupcePrijmeni;
};

// The reporting unit of the open company (Firma, null: none) and the
// ledger's company settings row (FullIntrastat, the representative).
TIntrastatReporter IntrastatReporterOf(const data::TBoFirma* firma, dataset::TDataSet* settings);

// The reporting unit's address as one line of the sheets: the street with
// its house number ("/" and the street number when there is one), ", ", the
// postcode and the town; a part left empty is left out with its separator,
// so that an address not filled in is empty rather than ",".
QString IntrastatAddress(const TIntrastatReporter& r);

// One sheet: its caption in the forms list and its official-form data text.
struct TIntrastatSheet {
    QString Caption;
    bool Arrival = true;
    QStringList Lines;
    QString Text() const { return Lines.join(u"\r\n"); }
};

// The rounding of the sheets' sums: the invoiced and statistical values
// up to whole crowns away from zero; the net mass and the supplementary
// units to whole units, halves away from zero, a positive net mass below
// 1 kg given as 1 kg.
double IntrastatValueRounded(double sum);
double IntrastatMassRounded(double sum);
double IntrastatUnitsRounded(double sum);

// The sheets of the period from the records dated in [From, To], arrivals
// first: per direction one bound GROUP BY over the nine columns KodPol,
// ZemeOdPrij, ZemePuvodu, KrajOdPrij, Transakce, DodPodminky, DruhDopravy,
// StatZnak, ZvlPohyb (other documents and warehouses summed), 15 rows a
// sheet numbered from 1 on each sheet, a negative sheet for a direction
// without rows. Today is the date the sheets are dated with.
std::vector<TIntrastatSheet> BuildIntrastatSheets(db::Database& shared, const QDate& from, const QDate& to,
                                                  const TIntrastatReporter& reporter, const QDate& today);

// The period the wizard offers at its start: the whole month before Today.
std::pair<QDate, QDate> IntrastatDefaultPeriod(const QDate& today);
// The month (1-12) whose whole month the period is, in the year of From; 0 for none.
int IntrastatWholeMonth(const QDate& from, const QDate& to);

}  // namespace pelorn::invoicing
