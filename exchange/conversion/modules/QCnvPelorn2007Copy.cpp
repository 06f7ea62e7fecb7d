/*
 * Carries one old company through a fixed sequence of copies, handing the same counter, total and
 * two callbacks to one module copy after another. The callbacks are adapters over the run: they
 * report its progress and turn a false answer into an exception, which leaves through whatever
 * copy is under way. Modules come from the host's list sorted by kind, and a null pointer there
 * means that part is left out with a protocol line. The step callback also sets the caption under
 * which the record callback reports rows.
 */
#include "exchange/conversion/modules/QCnvPelorn2007Copy.h"

#include "assets/data/DataModJ.h"
#include "data/DataModLsys.h"
#include "data/QBoFirma.h"
#include "data/QDbFirma.h"
#include "data/QGConversionRun.h"
#include "documents/data/DataModC.h"
#include "exchange/conversion/QCnvCompany.h"
#include "exchange/conversion/QCnvPelorn2007.h"
#include "exchange/conversion/modules/QCnvCOlderEdition.h"
#include "exchange/conversion/modules/QCnvLImport.h"
#include "exchange/conversion/modules/QCnvLOlderEdition.h"
#include "exchange/conversion/modules/QCnvMOlderEdition.h"
#include "foundation/FFileUtils.h"
#include "invoicing/data/DataModS.h"
#include "invoicing/data/QSOlderEdition.h"
#include "ledger/data/DataModL.h"
#include "office/data/DataModK.h"
#include "payroll/data/DataModM.h"
#include "platform/db/Storage.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace pelorn::exchange::conversion {

using namespace Qt::Literals::StringLiterals;

namespace {

// Leaves by exception, so a stop passes through the module copies without a result to hand back.
// StopAll decides whether the whole run ends or just the current company.
[[noreturn]] void StopCopy(const data::TConversionRun& run)
{
    if (run.StopAll)
        throw data::EAbortPrevodAll();
    throw data::EAbortPrevodCurrent();
}

// A module the company does not have open: its steps are announced (the
// bar keeps its count) and the protocol says what was left out.
void ModuleMissing(data::TConversionRun& run, const QString& caption)
{
    run.Report(QString(), u"Modul %1 není otevřen, jeho data nebyla převedena."_s.arg(caption));
}

// A module's part of the copy, announced to the run's module list by its
// index (L 1, C 2, M 3, S 4, J 5, K 6) as it starts and once it has ended.
class TModuleCopy {
public:
    // Reports the part as started at once. There is no destructor, so an exception between here
    // and Done leaves the part started and not marked done.
    TModuleCopy(data::TConversionRun& run, int index, const QString& caption)
        : m_run(run), m_index(index), m_caption(caption)
    {
        if (m_run.ModuleProgress)
            m_run.ModuleProgress(m_index, m_caption, false);
    }
    TModuleCopy(const TModuleCopy&) = delete;
    TModuleCopy& operator=(const TModuleCopy&) = delete;
    // Marks it done (a part that failed or was stopped stays unmarked).
    void Done()
    {
        // Returning from the module's copy is not enough: a run that has been stopped meanwhile is
        // not reported as done.
        if (m_run.ModuleProgress && !m_run.Stopped())
            m_run.ModuleProgress(m_index, m_caption, true);
    }

private:
    data::TConversionRun& m_run;
    int m_index;
    QString m_caption;
};

}  // namespace

TPelorn2007Modules TPelorn2007Modules::Of(const std::vector<data::TdmAbs*>& modules)
{
    TPelorn2007Modules m;
    for (data::TdmAbs* module : modules) {
        // The first matching kind wins for an entry. A null entry fails all the casts and is
        // passed over, as is a module of another kind; if a kind occurs twice, the later entry
        // replaces the earlier one.
        if (auto* lsys = dynamic_cast<data::TdmLsys*>(module))
            m.Lsys = lsys;
        else if (auto* l = dynamic_cast<ledger::TdmL*>(module))
            m.L = l;
        else if (auto* c = dynamic_cast<documents::TdmC*>(module))
            m.C = c;
        else if (auto* j = dynamic_cast<assets::TdmJ*>(module))
            m.J = j;
        else if (auto* s = dynamic_cast<invoicing::TdmS*>(module))
            m.S = s;
        else if (auto* p = dynamic_cast<payroll::TdmM*>(module))
            m.M = p;
        else if (auto* k = dynamic_cast<office::TdmK*>(module))
            m.K = k;
    }
    return m;
}

data::TOlderStepProgress Pelorn2007StepProgress(data::TConversionRun& run)
{
    // Captures the run by reference, so the callback must not outlive it.
    return [&run](int& counter, int total, const QString& caption, bool) {
        // An empty caption keeps the name of the step before it.
        if (!caption.isEmpty())
            run.SetStep(caption);
        // The counter is reported before it is raised, and capped: with a total of 98, a counter
        // of 98 or 105 both show as 98, while the counter itself goes on growing. It is raised
        // before the stop is thrown, so a stopped step still counts.
        const bool goesOn = run.Table(std::min(counter, total), total, caption);
        ++counter;
        if (!goesOn)
            StopCopy(run);
    };
}

data::TOlderRecordProgress Pelorn2007RecordProgress(data::TConversionRun& run)
{
    // The records of the step under way, named by its caption.
    return [&run](int position, int total) {
        // The caption is read at each call, not when the callback is made, so rows follow the step
        // announced last.
        if (!run.Record(position, total, run.Step()))
            StopCopy(run);
    };
}

void CopyPelorn2007Firma(const TPelorn2007Modules& modules, data::TConversionRun& run, data::TBoFirma* firma)
{
    const QString oldCompanyDir = Pelorn2007CompanyDir(run.Root, run.Key);
    if (oldCompanyDir.isEmpty())
        run.Fail(QDir::toNativeSeparators(QDir(run.Root).filePath(u"DATA/"_s + run.Key)),
                 u"Složka dat firmy nebyla nalezena."_s);
    const data::TOlderStepProgress step = Pelorn2007StepProgress(run);
    const data::TOlderRecordProgress record = Pelorn2007RecordProgress(run);
    int counter = 0;
    const int total = kPelorn2007Steps;

    // Named only, not counted: the counter is still 0 when the templates step below is announced.
    run.SetStep(u"Údaje firmy"_s);
    if (firma)
        CopyPelorn2007FirmaProperties(run, *firma);

    // The text templates: the new folder is made whatever the old one holds.
    step(counter, total, u"Vzory"_s, true);
    if (firma && !firma->TemplatesDir().isEmpty()) {
        const QString templates = firma->TemplatesDir();
        if (!QDir().mkpath(templates))
            run.Fail(QDir::toNativeSeparators(templates), u"Složku nelze vytvořit."_s);
        // The old folder may be spelled in another case, which matters on a case-sensitive file
        // system. A missing folder is no failure, and neither is one without matching files; just
        // a negative result fails the run.
        const QString oldTemplates = db::findPathIgnoringCase(QDir(oldCompanyDir).filePath(u"Vzory"_s));
        if (!oldTemplates.isEmpty() && QFileInfo(oldTemplates).isDir() &&
            CopyFilesByMask(oldTemplates, templates, u"*.txt"_s) < 0)
            run.Fail(QDir::toNativeSeparators(oldTemplates), u"Vzory nelze zkopírovat."_s);
    }

    // This part has no TModuleCopy, as the texts have no index in the run's module list.
    if (modules.Lsys)
        CopyOlderEditionTables(oldCompanyDir, u"LDATA/S"_s, {{u"Texty"_s, &modules.Lsys->taMemo, {}, {}}}, counter,
                               total, record, step);
    else
        ModuleMissing(run, u"Texty"_s);

    if (modules.K) {
        TModuleCopy part(run, 6, u"Kancelář"_s);
        office::TdmK& k = *modules.K;
        CopyOlderEditionTables(oldCompanyDir, u"KDATA/S"_s,
                               {{u"Tiskopisy"_s, &k.taTskp, {}, {}},
                                {u"Auta"_s, &k.taAuta, {}, {}},
                                {u"Cesty"_s, &k.taCesty, {}, {}},
                                {u"Kniha jízd"_s, &k.taJizdy, {}, {}},
                                {u"Typy pošty"_s, &k.taTypyPos, {}, {}},
                                {u"Druhy zásilek"_s, &k.taZasilky, {}, {}},
                                {u"Kniha pošty"_s, &k.taPosta, {}, {}}},
                               counter, total, record, step);
        part.Done();
    } else {
        ModuleMissing(run, u"Kancelář"_s);
    }

    if (modules.L) {
        TModuleCopy part(run, 1, u"Seznamy"_s);
        CopyLedgerListsFromOlderEdition(*modules.L, oldCompanyDir, counter, total, record, step);
        part.Done();
    } else {
        ModuleMissing(run, u"Seznamy"_s);
    }

    // The accounting copy also takes the ledger module, so without L it is left out even when C is
    // open.
    if (modules.C && modules.L) {
        TModuleCopy part(run, 2, u"Účetnictví"_s);
        CopyModuleCOlderEdition(*modules.C, *modules.L, oldCompanyDir, counter, total, record, step);
        part.Done();
    } else {
        ModuleMissing(run, u"Účetní data"_s);
    }

    if (modules.J) {
        TModuleCopy part(run, 5, u"Majetek"_s);
        modules.J->CopyOldAssetTables(oldCompanyDir, counter, total, record, step);
        part.Done();
    } else {
        ModuleMissing(run, u"Majetek"_s);
    }

    // Announced before the module is tested, so this step counts whether or not the warehouse is
    // open. The payroll step below works the same way.
    step(counter, total, u"Sklady"_s, false);
    if (modules.S) {
        TModuleCopy part(run, 4, u"Sklady"_s);
        invoicing::CopyModuleSOlderEdition(*modules.S, oldCompanyDir, counter, total, record, step);
        part.Done();
    } else {
        ModuleMissing(run, u"Sklady"_s);
    }

    step(counter, total, u"Mzdy"_s, false);
    if (modules.M) {
        TModuleCopy part(run, 3, u"Mzdy"_s);
        QStringList lines;
        CopyModuleMOlderEdition(*modules.M, oldCompanyDir, lines, counter, total, record, step);
        // The payroll's lines are gathered locally and reach the run once its copy has returned.
        run.AddLines(lines);
        part.Done();
    } else {
        ModuleMissing(run, u"Mzdy"_s);
    }

    if (modules.L) {
        // Comes after the module copies, so the check sees the rows they have written.
        run.SetStep(u"Nastavení firmy"_s);
        modules.L->CheckFirmaTextKeys();
    }
    // Parts left out leave the counter short, so it is lifted to the end: 60 becomes 98 and the
    // bar shows 98 of 98. A false answer to this last report still stops the copy, although the
    // rows are already written.
    counter = std::max(counter, total);
    step(counter, total, QString(), false);
}

void InstallPelorn2007Conversion()
{
    // The module list and the company record are fetched when the copy runs, not at installation,
    // so they belong to the company open at that time.
    InstallOlderEditionCopy([](TConversionHost& host, data::TConversionRun& run) {
        CopyPelorn2007Firma(TPelorn2007Modules::Of(host.Modules()), run, ConvertedCompanyRecord());
    });
}

}  // namespace pelorn::exchange::conversion
