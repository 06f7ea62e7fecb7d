/*
 * Gives report functions access to program settings through replaceable callbacks held in one
 * process-wide state. Each getter calls its source anew, so changed settings show at once, and
 * falls back to a default when the source is not set.
 */
#include "QRepFunctionState.h"

#include <utility>

namespace pelorn::reports::functions {

namespace {
TReportProgramState& State()
{
    static TReportProgramState state;
    return state;
}
}  // namespace

// Replaces the whole state: a source left out of the new one is dropped, not kept from before.
void SetReportProgramState(TReportProgramState state) { State() = std::move(state); }

const TReportProgramState& ReportProgramState() { return State(); }

bool StatePrintDate() { return State().PrintDate ? State().PrintDate() : true; }

bool StatePrintOznFy() { return State().PrintOznFy ? State().PrintOznFy() : false; }

TTaxAdviser StateAdviser() { return State().Adviser ? State().Adviser() : TTaxAdviser{}; }

QString StateUserName() { return State().UserName ? State().UserName() : QString(); }

QString StateUserIniFileName() { return State().UserIniFileName ? State().UserIniFileName() : QString(); }

}  // namespace pelorn::reports::functions
