#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <functional>

namespace pelorn::dataset {

class TDataSet;
class TField;
class TDataSource;

// The states of a dataset. dsSetKey, dsCalcFields and dsFilter are transient
// states in which the fields address the key buffer, the record being
// calculated and the record being filtered.
enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter };

// A record is being changed and not yet posted: edit or insert.
inline bool IsEditOrInsert(TDataSetState s) { return s == TDataSetState::dsEdit || s == TDataSetState::dsInsert; }
// The states in which the current record's values can be changed: edit,
// insert and the key search's set-key.
inline bool IsEditMode(TDataSetState s) { return IsEditOrInsert(s) || s == TDataSetState::dsSetKey; }

// What an error handler (OnPostError, OnEditError, OnDeleteError) asks for.
enum class TDataAction { daFail, daAbort, daRetry };

// Notifications a dataset sends to its data sources and their links.
enum class TDataEvent {
    deFieldChange,
    deRecordChange,
    deDataSetChange,
    deDataSetScroll,
    deLayoutChange,
    deUpdateRecord,
    deUpdateState,
    deCheckBrowseMode,
    deFocusControl,
};

enum TLocateOption : unsigned { loCaseInsensitive = 1u << 0, loPartialKey = 1u << 1 };
using TLocateOptions = unsigned;

enum TFilterOption : unsigned { foCaseInsensitive = 1u << 0, foNoPartialCompare = 1u << 1 };
using TFilterOptions = unsigned;

// A bookmark is the record's key (its primary-key values, or the row's
// identity where a table has no primary key) in an opaque byte form: it finds
// the same record again in any index order and can be saved as text.
using TBookmark = QByteArray;

// The program's database error: a Czech message for the user.
class EDatabaseError : public std::exception {
public:
    explicit EDatabaseError(QString message);
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The silent abort: ends an operation after the user has been told (or
// needs not be told) why. No error box shows it.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] void Abort();

using TDataSetNotifyEvent = std::function<void(TDataSet& DataSet)>;
// E is the failure (EDatabaseError or the engine's db::EngineError); the
// handler sets Action.
using TDataSetErrorEvent = std::function<void(TDataSet& DataSet, const std::exception& E, TDataAction& Action)>;
using TFilterRecordEvent = std::function<void(TDataSet& DataSet, bool& Accept)>;
using TFieldNotifyEvent = std::function<void(TField& Sender)>;
using TFieldGetTextEvent = std::function<void(TField& Sender, QString& Text, bool DisplayText)>;
using TFieldSetTextEvent = std::function<void(TField& Sender, const QString& Text)>;

}  // namespace pelorn::dataset
