#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

// The check that the data modules add the rules of their tables only
// through data::Rules: no record event slot of a dataset is assigned, nor
// taken out to be put back, in a data module's sources.
namespace pelorn::architecture {

// The record event slots the rules own (data::Rules: the save's places,
// the record events and the handlers of a refused write).
const QStringList& RuleEventSlots();

// Each direct assignment of such a slot (`x.AfterOpen = ...`,
// `t->OnPostError = ...`) and each slot handed to a function to take its
// handler out or chain one around it (`std::exchange(x.OnCalcFields, ...)`,
// `chain(x.AfterOpen, ...)`) in Text, as "<File>:<line>: <code>".
// Comments are not read.
QStringList DirectSlotAssignments(const QString& file, const QString& text);

// The sources (.cpp, .h) of the data modules under Root: the data layer
// `data/` and every `<module>/data/`, except the rules API itself
// (data/DRules.cpp) and the files of Exempt, relative to Root.
QStringList DataModuleSources(const QString& root, const QStringList& exempt);

}  // namespace pelorn::architecture
