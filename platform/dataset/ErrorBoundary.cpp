/*
 * Runs callables behind a catch-all and turns what they throw into a message for the registered
 * reporter, or into a warning when none is set. GuardedNotify goes through GuardedCall, which
 * takes the text from CurrentExceptionMessage.
 */
#include "platform/dataset/ErrorBoundary.h"

#include "platform/dataset/DataSetTypes.h"

#include "platform/db/EngineError.h"

#include <QtGlobal>

#include <exception>

namespace pelorn::dataset {

namespace {
TErrorReporter* g_reporter = nullptr;

void report(const QString& message, const QString& detail)
{
    if (g_reporter)
        g_reporter->ReportError(message, detail);
    else
        qWarning("%s", qUtf8Printable(message));
}
}  // namespace

void SetErrorReporter(TErrorReporter* reporter) { g_reporter = reporter; }

TErrorReporter* ErrorReporter() { return g_reporter; }

QString CurrentExceptionMessage(QString* detail)
{
    try {
        // Rethrows the exception in flight so that the handlers below can sort it by type; with
        // none in flight this ends the program through std::terminate.
        throw;
    } catch (const db::EngineError& e) {
        if (detail)
            *detail = e.detail();
        return e.message();
    } catch (const EDatabaseError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Neznámá chyba programu");
    }
}

bool GuardedCall(const std::function<void()>& fn)
{
    try {
        fn();
        return true;
    } catch (const EAbort&) {
        return false;
    } catch (...) {
        QString detail;
        const QString message = CurrentExceptionMessage(&detail);
        report(message, detail);
        return false;
    }
}

bool GuardedNotify(const std::function<bool()>& notify)
{
    // Stays false when notify throws, so the event counts as not handled.
    bool result = false;
    GuardedCall([&] { result = notify(); });
    return result;
}

}  // namespace pelorn::dataset
