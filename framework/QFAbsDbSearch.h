#pragma once

#include "platform/dataset/TField.h"
#include "framework/QGridViews.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;

namespace pelorn::dataset {
class TDataSet;
class TDataSource;
}  // namespace pelorn::dataset

namespace pelorn::shell {

class TfmAbsDb;
class THledani;

// --- fast search ---------------------------------------------------------------------
//
// The typed text is always a value compared with the field, never a piece
// of an expression: an apostrophe, a "%", a "_" or an operator in it is
// searched for literally. A number field takes only a number (blanks and
// thousand separators may be typed, a comma or a dot as the decimal
// separator); any other text is ignored and the position stays.

struct TFastSearchValue {
    bool Valid = false;     // false: the text gives nothing to search for
    QVariant Value;         // QString, qlonglong, double, bool or QDate
    bool Contains = false;  // text typed with a leading "*": contained anywhere
};

// What the typed text searches for in a field of the type.
TFastSearchValue FastSearchValue(dataset::TFieldType type, const QString& text);
// Whether the field's value on the active record matches: a text starts
// with (or contains) the value without regard to case, a number, a date or
// a Boolean equals it.
bool FastSearchMatches(const dataset::TField& field, const TFastSearchValue& value);
// From the active record on (that record tested first) to the last one,
// the first record that matches becomes the current one; when none does,
// the data set stays where it was and false is returned. A text prefix is
// looked for through the data set's LocatePrefixFrom (an engine table asks
// its index), anything else by stepping through the records.
bool FastSearchLocate(dataset::TDataSet& dataSet, const QString& fieldName, const TFastSearchValue& value);

// The name of the search history of a data source in a window: the
// window's settings section, ".", the name of the source's data set (or
// "ds" and the source's position among the window's data sources when the
// data set has no name). Two windows never share a history.
QString SearchHistoryName(TfmAbsDb* window, dataset::TDataSource* source);

// The fast search of one agenda window: the panel laid over the status bar
// with the searched field's name and the edit. Created on demand as a child
// of the window; it ends (without keeping the position) when the window goes.
// A search that ends keeping its position is remembered, first, in the
// search history of its data source in this window (THledaniHist in the
// user's settings file); a failure to write the history never disturbs the
// search.
class TAgendaSearch : public QObject {
    Q_OBJECT
public:
    // The window's search object, created on the first call.
    static TAgendaSearch* Of(TfmAbsDb* window);
    ~TAgendaSearch() override;

    // "&Hledání" (F3): posts an edited record, then ends an open search
    // keeping the position or starts a new one.
    void ToggleFastSearch();
    // Starts on the focused field of the active data source; nothing but
    // hiding the panel when Start is false or there is no plain data field.
    void StartFastSearch(bool start);
    // Ends an open search; without Keep the data set returns to the record
    // where the search started.
    void EndFastSearch(bool keep);
    bool FastSearching() const { return m_searching; }
    QString SearchFieldName() const { return m_fieldName; }
    // The running search (field and typed text); null while none is open.
    const THledani* Search() const { return m_search.get(); }

    QWidget* paFastSearch() const { return m_panel; }
    QLabel* laSearchFieldName() const { return m_label; }
    QLineEdit* edFastSearch() const { return m_edit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TAgendaSearch(TfmAbsDb* window);
    void edFastSearchChange(const QString& text);
    void HidePanel();

    TfmAbsDb* m_window;
    QWidget* m_panel = nullptr;
    QLabel* m_label = nullptr;
    QLineEdit* m_edit = nullptr;
    bool m_searching = false;
    int m_changeLock = 0;
    dataset::TDataSource* m_source = nullptr;  // a data module's, not owned
    QString m_fieldName;
    dataset::TBookmark m_startBookmark;
    bool m_hasStartBookmark = false;
    QString m_startText;
    QPointer<QWidget> m_returnControl;
    std::unique_ptr<THledani> m_search;
};

// --- filter ---------------------------------------------------------------------------

// The data set is a table with its filter switched on.
bool IsFiltered(const dataset::TDataSet* dataSet);
// The data set is a TFTable whose filter is off and whose saved filter
// definition gives a filter text.
bool CanSwitchFilterOn(const dataset::TDataSet* dataSet);
// "Vypnout filt&r" / "Zapnout filt&r" on the active data set of the window;
// a table stays on the record it was on when that record passes.
void ToggleFilter(TfmAbsDb* window);

// --- views ----------------------------------------------------------------------------

// Loads and applies the window's last view, else its default system view;
// without either, the current layout is first saved as the last view.
void LoadCurrentView(TfmAbsDb* window);
// The views offered for the window: its system views, then its user views.
std::vector<TViewFrm> ListWindowViews(const QWidget* window);
// A click on a view item (Index into ListWindowViews): refused with an
// information box while a grid's record is being edited; otherwise the
// view's file is loaded and applied. True when a view was applied.
bool ApplyWindowView(TfmAbsDb* window, int index);
// "&Úprava pohledu" (false) and "&Filtr" (true): the view editor on the
// window's view; on OK the edited view is applied and stored as the last view.
void EditView(TfmAbsDb* window, bool withFilter);
// "&Uložit aktuální pohled".
bool SaveCurrentView(TfmAbsDb* window);

}  // namespace pelorn::shell
