/*
 * Carries the state of one company's conversion and decides where its errors go. StartCompany
 * resets the run, Table and Record pass progress on and remember a stop, and Fail writes the
 * failure to the protocol and throws. A TActiveConversionRun scope makes a run the current one:
 * within it TransferError and TransferFileMissing report to that run, outside it they show a
 * message box. A separate registry keeps the steps installed for a module folder and source.
 */
#include "data/QGConversionRun.h"

#include "foundation/fand/QGFandCatalog.h"
#include "foundation/FMsgBoxes.h"

#include <QHash>

#include <utility>

namespace pelorn::data {

using namespace Qt::Literals::StringLiterals;

namespace {

// Not owned: the run has to outlive the TActiveConversionRun that put it here.
TConversionRun* g_active = nullptr;

QHash<QString, TConversionEntry>& Entries()
{
    // Built on the first call, so entries can be installed even during static initialisation.
    static QHash<QString, TConversionEntry> entries;
    return entries;
}

QString EntryKey(const QString& moduleFolder, TConversionSource source)
{
    // Folder "ldata" with Vorm gives "LDATA/V"; the upper case makes lookups ignore case.
    const char16_t* suffix = source == TConversionSource::Vorm         ? u"/V"
                             : source == TConversionSource::Pelorn2007 ? u"/7"
                                                                       : u"/P";
    return moduleFolder.toUpper() + QString::fromUtf16(suffix);
}

}  // namespace

exchange::TPelorn5xCatalog* TConversionRun::PelornCatalog() const
{
    return dynamic_cast<exchange::TPelorn5xCatalog*>(Catalog);
}

exchange::TVormCatalog* TConversionRun::VormCatalog() const { return dynamic_cast<exchange::TVormCatalog*>(Catalog); }

void TConversionRun::StartCompany()
{
    ZkrFy.clear();
    MzOb.reset();
    AfterCommit.clear();
    m_step.clear();
    m_reason.clear();
    m_lines.clear();
    m_stopped = false;
    m_failed = false;
}

bool TConversionRun::Table(int current, int total, const QString& text)
{
    if (m_stopped)
        return false;
    // A stop lasts and is shared with Record: after one false answer neither callback is called
    // again until StartCompany.
    if (TableProgress && !TableProgress(current, total, text))
        m_stopped = true;
    return !m_stopped;
}

bool TConversionRun::Record(int current, int total, const QString& text)
{
    if (m_stopped)
        return false;
    if (RecordProgress && !RecordProgress(current, total, text))
        m_stopped = true;
    return !m_stopped;
}

void TConversionRun::FileSkipped(const QString& file)
{
    m_lines << u"Soubor %1 nebyl nalezen, převod byl vynechán."_s.arg(file);
}

void TConversionRun::Report(const QString& file, const QString& text)
{
    m_lines << (file.isEmpty() ? text : file + u": "_s + text);
}

void TConversionRun::RecordFailure(const QString& file, const QString& reason)
{
    // The first failure wins, so errors that follow from it do not replace the reason.
    if (m_failed)
        return;
    m_failed = true;
    m_reason = reason;
    if (!m_step.isEmpty())
        m_lines << u"Krok: "_s + m_step;
    if (!file.isEmpty())
        m_lines << u"Soubor: "_s + file;
    m_lines << u"Chyba: "_s + reason;
}

void TConversionRun::Fail(const QString& file, const QString& reason)
{
    RecordFailure(file, reason);
    throw EConversionFailed(reason);
}

TConversionRun* ActiveConversionRun() { return g_active; }

// The previous run is kept, so nested scopes restore it when they end.
TActiveConversionRun::TActiveConversionRun(TConversionRun& run) : m_previous(g_active) { g_active = &run; }

TActiveConversionRun::~TActiveConversionRun() { g_active = m_previous; }

void TransferError(const QString& file, const std::exception& e)
{
    // This failure is already in the protocol, so it is passed on without going through Fail
    // again.
    if (dynamic_cast<const EConversionFailed*>(&e))
        throw EConversionFailed(ErrorText(e));
    if (g_active)
        g_active->Fail(file, ErrorText(e));
    MsgBoxError(QString(), u"Chyba při převodu dat z %1.\n%2"_s.arg(file, ErrorText(e)));
}

void TransferFileMissing(const QString& file, const std::exception& e)
{
    if (g_active)
        g_active->FileSkipped(file);
    else
        MsgBoxError(QString(), u"Chyba při převodu dat z %1.\n%2"_s.arg(file, ErrorText(e)));
}

TConversionEntry InstallConversionEntry(const QString& moduleFolder, TConversionSource source, TConversionEntry entry)
{
    const QString key = EntryKey(moduleFolder, source);
    TConversionEntry previous = Entries().value(key);
    if (entry)
        Entries().insert(key, std::move(entry));
    else
        Entries().remove(key);
    return previous;
}

TConversionEntry ConversionEntryOf(const QString& moduleFolder, TConversionSource source)
{
    return Entries().value(EntryKey(moduleFolder, source));
}

}  // namespace pelorn::data
