#pragma once

#include "documents/data/DataModC.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace pelorn::db {
class Database;
}  // namespace pelorn::db
namespace pelorn::invoicing {
class TdmS;
}  // namespace pelorn::invoicing

namespace pelorn::warehouse {

// One message of the movement check (a row of the work table MsgZauctA).
struct TStockPostingAMessage {
    QString Doklad;
    QDate Datum;
    QString Sklad, PolozkaSkl, NazevPolSkl;
    QVariant StavSkladu;
    QString UcetMD, UcetDal;
    QString TypChyby;  // "Ch" error, "V" warning
    QString Hlaseni;
};

// The outcome of the movement check of a period.
struct TStockPostingACheck {
    int Rows = 0, Errors = 0, Warnings = 0;
    bool Interrupted = false;
    std::vector<TStockPostingAMessage> Messages;
    QStringList Protocol;  // the lines of the check protocol
};

// What a posting run is asked to do.
struct TStockPostingAOptions {
    QDate DatumOd, DatumDo;
    bool PoDokladech = false;  // one group per stock document
    bool PoSkladech = true;    // one group per warehouse
    QString Rada;              // the series of the internal documents
    bool Uzavrit = true;       // close the stock period up to DatumDo
};

// One group of movements: one internal document.
struct TStockPostingAGroup {
    QString Doklad, Sklad, UcetMD, UcetDal, Stredisko, Vykon, Zakazka;
    double Celkem = 0.0;  // summed unrounded, rounded to hundredths when posted
    struct TMovement {
        qint64 Klic = 0;
        QString DoklRada, DoklCislo, Agenda;
        int KlicPol = 0;
    };
    std::vector<TMovement> Movements;
};

// The outcome of a posting run.
struct TStockPostingAResult {
    bool Ok = false;
    int Groups = 0;       // groups found
    int Created = 0;      // internal documents created (groups done)
    int Skipped = 0;      // groups of a zero total, left unposted
    QString First, Last;  // the first and the last document created
    QString Error;        // the reason of a failure
    QStringList Lines;    // the run's report, line by line
};

// Progress of the check and the run: the stage (0 to 5), the position and
// the total of the current stage; false stops the work.
using TStockPostingAProgress = std::function<bool(int stage, int position, int total)>;

// The posting of stock movements into the journal by method A: the check of
// a period's movements, their grouping by accounts and dimensions (and by
// warehouse and stock document when asked), one internal document per group
// made by the documents module and the movements and stock-document items
// of the group marked posted with it, all of a group or nothing of it.
// Only movements not yet posted take part, so a repeated run posts nothing
// twice.
class TStockPostingA {
public:
    TStockPostingA(invoicing::TdmS& warehouse, documents::TdmC& documents);

    // The last posted period and the end of the closed stock period of the
    // warehouse parameters (null dates when empty), and their posting
    // defaults (post by documents, the two series).
    struct TParams {
        QDate DatumOdZauctA, DatumDoZauctA, ZauctSklADo;
        bool UctovatPoDokl = false;
        QString DoklRadaUctObd, DoklRadaUctDokl;
    };
    TParams ReadParams();
    // The warnings of a period: it overlaps the last posted one, or it
    // begins before the end of the closed stock period.
    QStringList PeriodWarnings(const QDate& od, const QDate& doDne);

    // Checks the movements of the period that a run would take (posted
    // warehouses, not cancelled, not yet posted); writes the messages into
    // the work table MsgZauctA of Work (made anew) when Work is given.
    // False when errors were found; an interruption by Progress or a
    // failure sets Interrupted and answers true when no error was found.
    bool RunChecks(const QDate& od, const QDate& doDne, TStockPostingACheck& result, db::Database* work = nullptr,
                   const TStockPostingAProgress& progress = {});
    // The check's outcome text as the wizard shows it.
    static QString CheckOutcomeText(const TStockPostingACheck& check);
    // The check's protocol as text lines in the file kCheckProtocolFile of
    // the folder (the run's work folder, made when missing), replacing the
    // protocol of an earlier check; false with "Chyba při zápisu do souboru
    // %s" (the file's path) when it cannot be written.
    static bool SaveCheckProtocol(const TStockPostingACheck& check, const QString& folder, QString& error);
    static const QString kCheckProtocolFile;

    // The series must be one of internal documents; false with the reason.
    bool CheckSettings(const QString& rada, QString& error);
    // The groups of the movements to post, in the order they are posted.
    std::vector<TStockPostingAGroup> Groups(const TStockPostingAOptions& options);
    // The step of the record progress for a number of groups.
    static int ProgressStep(int rows);
    // The text of the internal documents: the series' name ("Účtování
    // skladu A" without one), with the stock document when posting by
    // documents.
    QString DocumentText(const QString& rada, const QString& doklad, bool poDokladech);

    // The posting run, in one transaction. Each group of a non-zero total:
    // its internal document (posted at once), the marks of its movements and
    // stock-document items and the posted state of those documents' headers,
    // together in a part of it that is kept or undone whole. A failure undoes
    // that group and ends the run; the groups done before it are committed.
    // The posted period of the warehouse parameters is written only after a
    // run without failure.
    bool Run(const TStockPostingAOptions& options, TStockPostingAResult& result,
             const TStockPostingAProgress& progress = {});

    // The posted state of every stock-document header dated in the period,
    // from its items (one document "A" with it, more "P", none "N"), dated
    // the end of the period: what TdmS::MarkSklOperPostedState sets, with
    // the updates of the headers queued (on a server none waits for its
    // answer). The caller refreshes the open tables.
    bool UpdateSklOperHeaderPosting(const QDate& od, const QDate& doDne, QString& error,
                                    const TStockPostingAProgress& progress = {});

    // Called before the unit of each group is committed (the number of the
    // document from 1); a test makes a group fail with it.
    static void SetGroupHook(std::function<void(int group)> hook);

private:
    // One try of the run in a transaction of its own, each group in a
    // savepoint when Careful: the failure that ended it (empty when none);
    // an error of the engine escapes (undone whole) unless Careful.
    QString RunPass(const std::vector<TStockPostingAGroup>& groups, const TStockPostingAOptions& options,
                    const QString& baseText, bool careful, TStockPostingAResult& result,
                    const TStockPostingAProgress& progress);
    // The marking statements of a pass, prepared once, their values bound
    // and queued per movement.
    struct TMarks;
    bool PostGroup(documents::TdmC::TInternalDocumentBulk& internal, TMarks& marks, const TStockPostingAGroup& group,
                   int number, const TStockPostingAOptions& options, const QString& text, QString& doklad,
                   QString& error, std::set<std::pair<QString, QString>>& headers);
    void UpdateHeaders(db::Database& database, const std::vector<std::pair<QString, QString>>& headers);
    db::Database& Shared();

    invoicing::TdmS& m_s;
    documents::TdmC& m_c;
};

}  // namespace pelorn::warehouse
