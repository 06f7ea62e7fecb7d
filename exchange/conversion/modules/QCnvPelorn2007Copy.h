#pragma once

#include "data/QGOlderEditionCopy.h"

#include <QString>

#include <vector>

namespace pelorn::data {
class TBoFirma;
class TConversionRun;
class TdmAbs;
class TdmLsys;
}  // namespace pelorn::data
namespace pelorn::ledger {
class TdmL;
}
namespace pelorn::documents {
class TdmC;
}
namespace pelorn::assets {
class TdmJ;
}
namespace pelorn::invoicing {
class TdmS;
}
namespace pelorn::payroll {
class TdmM;
}
namespace pelorn::office {
class TdmK;
}

// The copy of a whole company of the 2007 edition into the current company,
// step by step in its fixed order, inside the company's unit of work.
namespace pelorn::exchange::conversion {

// The data modules of the open company the copy writes through; a module
// that is not open has its steps announced and skipped.
struct TPelorn2007Modules {
    data::TdmLsys* Lsys = nullptr;
    ledger::TdmL* L = nullptr;
    documents::TdmC* C = nullptr;
    assets::TdmJ* J = nullptr;
    invoicing::TdmS* S = nullptr;
    payroll::TdmM* M = nullptr;
    office::TdmK* K = nullptr;
    // Each module of the list by its kind.
    static TPelorn2007Modules Of(const std::vector<data::TdmAbs*>& modules);
};

// The steps of the company copy and the total the step bar counts to.
inline constexpr int kPelorn2007Steps = 98;

// Copies the old company Run.Key of the installation Run.Root (its folder
// "DATA/<key>") into the current company: the company's description
// (CopyPelorn2007FirmaProperties, into Firma when given), the text templates
// ("Vzory", "*.txt"; the new template folder is made in any case), the memo
// texts, the official forms and the office agenda's vehicles, trips, vehicle
// log, mail types, consignments and mail book, then the ledger's registers,
// the accounting documents, the fixed assets, the warehouse with invoicing
// and the payroll, and at last the check of the settings' memo text keys.
// Every step is announced through the run's table progress (its counter
// against kPelorn2007Steps), every row through its record progress (with
// the step's caption) and each module's part through the run's module
// progress (office K, ledger lists L, accounting C, assets J, warehouse S,
// payroll M, each module the company has; a part is marked done once it
// has ended without a stop); a
// false answer stops the copy with EAbortPrevodAll (the user ends the whole
// run) or EAbortPrevodCurrent. The run must be active with its unit open:
// a table that fails, fails the company; a table the old company lacks is a
// protocol line. The lines of the conversion log and of the payroll's copy
// reach the run's protocol through the company transfer.
void CopyPelorn2007Firma(const TPelorn2007Modules& modules, data::TConversionRun& run, data::TBoFirma* firma);

// The step and record callbacks of the module copies over the run's
// progress (above).
data::TOlderStepProgress Pelorn2007StepProgress(data::TConversionRun& run);
data::TOlderRecordProgress Pelorn2007RecordProgress(data::TConversionRun& run);

// Installs the copy as the company transfer's copy of the 2007 edition:
// the modules are the host's, the record the converted company's.
void InstallPelorn2007Conversion();

}  // namespace pelorn::exchange::conversion
