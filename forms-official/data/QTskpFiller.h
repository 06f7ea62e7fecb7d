#pragma once

#include "forms-official/data/QTskpDb.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace pelorn::db {
class Database;
}

namespace pelorn::forms_official {

// What a form is opened with: its text (a form data text, or the value
// lines of a form of the built-in kind), whether it may only be read, and
// for a stored form its key and its change time as read.
struct TFormFillerRequest {
    QString DataText;
    bool Locked = false;
    int Klic = 0;  // 0: a new form, no row yet
    QDateTime Zmeneno;
    // DataText holds the value lines of a form of the built-in kind (a row
    // with Tskp zero or more); DefID then names its definition.
    bool ValueLines = false;
    QString DefID{};
    // The stored row's name, user note, attachment and notes, and the times
    // it was open and edited (days).
    QString Caption{};
    QString UsrPozn{};
    QString Priloha{};
    QString Poznamka{};
    double DobaOtevreni = 0;
    double DobaUprav = 0;
    bool IsNew() const { return Klic == 0; }
};

// The request of the stored form Klic: its text (a form data text for Tskp
// below 0, value lines otherwise), its lock, change time, name, note, the
// two memo texts and its times. False when the row is missing.
bool ReadTskpFillerRequest(db::Database& shared, int klic, TFormFillerRequest& request);

// The filler of a form: it shows the form for editing and answers the
// user's commands through its events. Apply stores the form and keeps it
// open, Save stores it and closes it, Cancel stores nothing, and
// RequireStatement asks for the values of a financial statement. A filler
// closes on Save only when the store answered no refusal.
class TFormFiller {
public:
    virtual ~TFormFiller() = default;
    // Opens the form; false with the reason when it cannot be shown.
    virtual bool OpenForm(const TFormFillerRequest& request, QString& errorText) = 0;

    std::function<dataset::TRefusal(const TTskpResult& result)> OnApply;
    std::function<dataset::TRefusal(const TTskpResult& result)> OnSave;
    std::function<void()> OnCancel;
    std::function<void()> OnRequireStatement;
};

// The store behind one open form: the first Apply or Save makes the row,
// later ones edit it. A refused or failed store changes nothing of the
// session, so the filler keeps its values and the user may store again;
// Cancel never stores. A Save that stored marks the session closed.
class TTskpFillSession {
public:
    TTskpFillSession(db::Database& shared, const TFormFillerRequest& request);

    dataset::TRefusal Apply(const TTskpResult& result);
    dataset::TRefusal Save(const TTskpResult& result);
    void Cancel() { m_closed = true; }
    // The answer to the question of kTskpChangedElsewhere: the next store
    // overwrites the other station's change.
    void OverwriteOthersChange() { m_state.OverwriteOthersChange = true; }

    const TTskpStoreState& State() const { return m_state; }
    bool IsNew() const { return m_state.IsNew(); }
    bool SavedOnce() const { return m_state.SavedOnce; }
    bool Closed() const { return m_closed; }
    bool ReadOnly() const { return m_readOnly; }

    // The window closes: its times since the last store go to the row
    // (AddTskpWindowTimes); nothing without a row. A refusal or an engine
    // failure is given back; the times are then not kept.
    dataset::TRefusal AddWindowTimes(double openDays, double editDays);
    // Hooks the session to a filler's Apply, Save and Cancel events.
    void Attach(TFormFiller& filler);

private:
    db::Database& m_shared;
    TTskpStoreState m_state;
    bool m_readOnly = false;
    bool m_closed = false;
};

}  // namespace pelorn::forms_official
