/*
 * Moves one stored form between its row and the filler that shows it. ReadTskpFillerRequest turns
 * the row into the request a filler opens with. A session starts its store state from that
 * request's key and change time, and Attach routes the filler's events into it. A store works on a
 * copy of the state, which replaces the state only when no refusal comes back.
 */
#include "forms-official/data/QTskpFiller.h"

#include "data/DataModLsys.h"
#include "data/QDataGlobals.h"
#include "foundation/FDBTable.h"

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

TTskpFillSession::TTskpFillSession(db::Database& shared, const TFormFillerRequest& request)
    : m_shared(shared), m_readOnly(request.Locked)
{
    m_state.Klic = request.Klic;
    m_state.KnownZmeneno = request.Zmeneno;
}

dataset::TRefusal TTskpFillSession::Apply(const TTskpResult& result)
{
    if (m_readOnly)
        return {kTskpLockedByUser, u"Tiskopis lze pouze prohlížet."_s};
    TTskpStoreState next = m_state;
    const dataset::TRefusal refusal = StoreTskpResult(m_shared, result, next);
    if (!refusal)
        m_state = next;
    return refusal;
}

dataset::TRefusal TTskpFillSession::AddWindowTimes(double openDays, double editDays)
{
    if (m_state.IsNew())
        return {};
    return AddTskpWindowTimes(m_shared, m_state.Klic, openDays, editDays);
}

dataset::TRefusal TTskpFillSession::Save(const TTskpResult& result)
{
    // Goes through Apply, so a read-only session refuses a Save as well and stays open.
    const dataset::TRefusal refusal = Apply(result);
    if (!refusal)
        m_closed = true;
    return refusal;
}

bool ReadTskpFillerRequest(db::Database& shared, int klic, TFormFillerRequest& request)
{
    // Cleared first, so a missing row leaves an empty request and nothing of an earlier one.
    request = {};
    TTskpRow row;
    if (!LoadTskpRow(shared, klic, row))
        return false;
    request.Klic = row.Klic;
    request.DataText = row.Body;
    request.ValueLines = row.Tskp >= 0;
    request.DefID = row.DefID;
    request.Locked = row.UsrLock;
    request.Zmeneno = row.Zmeneno;
    request.Caption = row.Caption;
    request.UsrPozn = row.UsrPozn;
    request.DobaOtevreni = row.DobaOtevreni;
    request.DobaUprav = row.DobaUprav;
    // Without dmLsys the two memo texts stay empty and the request still counts as read.
    if (data::dmLsys) {
        TFTable table(&shared);
        table.SetTableName(kTskpTable);
        table.Open();
        if (table.Locate(u"Klic"_s, klic)) {
            data::dmLsys->ReadMemoText(table.FieldByName(u"PoznKlic"_s), request.Priloha);
            data::dmLsys->ReadMemoText(table.FieldByName(u"PoznamkaKlic"_s), request.Poznamka);
        }
    }
    return true;
}

void TTskpFillSession::Attach(TFormFiller& filler)
{
    // The events hold this session's address, so it must outlive their use by the filler.
    filler.OnApply = [this](const TTskpResult& r) { return Apply(r); };
    filler.OnSave = [this](const TTskpResult& r) { return Save(r); };
    filler.OnCancel = [this] { Cancel(); };
}

}  // namespace pelorn::forms_official
