#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace pelorn::db {
class Database;
}
namespace pelorn::invoicing {
class TdmS;
}
namespace pelorn::documents {
class TdmC;
}

// The checks of the documents of a VAT period before their VAT records are
// made: the record checks the agenda windows run on a save, run over every
// document of the period marked for VAT processing, in six passes. Errors
// stop the VAT return, warnings inform. The messages go into the work table
// MsgDph (QDphTabulky.h) and into the protocol "Kontroly DPH.txt".
namespace pelorn::forms_official {

// The passes, in their order.
enum class TVatCheckAgenda { PrijateFaktury, VydaneFaktury, PZ, Pokladna, Banka, IntDokl };
inline constexpr int kVatCheckAgendas = 6;

struct TVatCheckCounts {
    int Records = 0;
    int Errors = 0;
    int Warnings = 0;
    bool Run = false;  // the pass began
};

struct TVatCheckResult {
    std::array<TVatCheckCounts, kVatCheckAgendas> Agendas{};
    int Errors = 0;
    int Warnings = 0;
    // A pass was stopped (by the step runner, or by a database error): the
    // passes after it did not run.
    bool Interrupted = false;
    QString FailureText;  // the database error that interrupted the run
    // The protocol's lines, its file and, when it could not be written,
    // the message "Chyba při zápisu do souboru %s" (already shown).
    QStringList Protocol;
    QString ProtocolFile;
    QString ProtocolError;
};

// The window's part: each pass is announced before it runs and its numbers
// after it ended (also when it was stopped).
struct TVatCheckObserver {
    std::function<void(TVatCheckAgenda agenda)> PassStarted;
    std::function<void(TVatCheckAgenda agenda, const TVatCheckCounts& counts)> PassFinished;
};

inline constexpr const char16_t* kVatCheckProtocolName = u"Kontroly DPH.txt";

// Runs the checks of the period From..To over the data modules' own
// tables: each table shows all its rows meanwhile (its filter and master
// link are taken off and put back, also after a failure; invoice items and
// cash summary items keep the link to their header) and its controls, and
// those of the VAT rates and VAT types, are disabled. Each pass walks its
// table under the installed step runner (reports/data/QRepRun.h), one step
// a record; a stopped walk or a database error interrupts the run. MsgDph is
// made anew in Work and filled by bound inserts; the protocol is written to
// WorkFolder as UTF-8 with CR LF. True when no error was found (also after
// an interruption that found none).
bool RunVatChecks(invoicing::TdmS& invoicing, documents::TdmC& documents, const QDate& from, const QDate& to,
                  db::Database& work, const QString& workFolder, TVatCheckResult& result,
                  const TVatCheckObserver& observer = {});

// The text under the agenda list after a run, and whether it is shown in
// red (errors, or an interrupted run).
QString VatCheckResultText(const TVatCheckResult& result, bool* alarm = nullptr);

}  // namespace pelorn::forms_official
