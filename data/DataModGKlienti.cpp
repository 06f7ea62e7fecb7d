// The clients of a tax adviser (GKLIENTI, GKLIENTIDK): one client row per
// company of the station, kept in line with the companies.

#include "data/DataModG.h"

#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

#include <QSet>

#include <algorithm>
#include <iterator>

namespace pelorn::data {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// The fields a client row takes over from its company.
const char* const kFirmaFields[] = {"Oznaceni", "Nazev", "Prijmeni", "ICO", "DIC", "Telefon", "Mobil", "Email"};

// The index is a position in kFirmaFields, so the cases must stay in that array's order. Every
// index outside 0 to 6 gives Email, so a name added to the array needs its own case here.
QString FirmaValue(const TdmG::TKlientFirma& firma, int index)
{
    switch (index) {
        case 0:
            return firma.Oznaceni;
        case 1:
            return firma.Nazev;
        case 2:
            return firma.Prijmeni;
        case 3:
            return firma.ICO;
        case 4:
            return firma.DIC;
        case 5:
            return firma.Telefon;
        case 6:
            return firma.Mobil;
        default:
            return firma.Email;
    }
}

// The value as the field would store it (cut to its size).
QString FittedValue(const TField& field, const QString& value)
{
    // A size of zero or less means no limit. With size 5, "Praha 4" becomes "Praha".
    return field.Size() > 0 ? value.left(field.Size()) : value;
}

}  // namespace

std::vector<TdmG::TKlientFirma> TdmG::ListKlientFirmy()
{
    std::vector<TKlientFirma> result;
    TBoFirmy firmy;
    firmy.SetFilterAndLoad(true, true, false, PrgParam ? PrgParam->IdStanice() : QString());
    // The second member of each entry is the company id. An entry whose company cannot be loaded
    // gets no element, so the result may be shorter than the list.
    for (const auto& entry : firmy.FillOznaceniList(true, true)) {
        const std::unique_ptr<TBoFirma> firma = firmy.LoadFirma(entry.second);
        if (!firma || !firma->Exists())
            continue;
        TKlientFirma k;
        k.Id = firma->ID();
        k.Oznaceni = firma->Oznaceni();
        k.Nazev = firma->Nazev();
        k.Prijmeni = firma->Prijmeni();
        k.ICO = firma->ICO();
        k.DIC = firma->DIC();
        k.Telefon = firma->Telefon();
        k.Mobil = firma->Mobil();
        k.Email = firma->Email();
        result.push_back(std::move(k));
    }
    // Ordering by id makes the result independent of the order in which the list was filled.
    std::sort(result.begin(), result.end(), [](const TKlientFirma& a, const TKlientFirma& b) { return a.Id < b.Id; });
    return result;
}

// Removes the detail rows that share the client's id, inside the client's own save unit, so that
// both deletions stand or fall together. The argument must really be a TTable, as the cast is not
// checked. Without a database or an id there is nothing to delete.
void TdmG::DeleteClientDetailRowsInUnit(TDataSet& client)
{
    auto& table = static_cast<dataset::TTable&>(client);
    db::Database* database = table.Database();
    if (!database)
        return;
    const QVariant id = client.FieldByName(u"Id"_s)->Value();
    if (id.isNull())
        return;
    JoinSaveUnit(client, *database);
    database->exec(SqlBuilder::remove(database->requireTable(u"GKLIENTIDK.DB"_s), SqlBuilder::equals({u"Id"_s}, {id})));
}

// Makes the client table mirror the given list in two passes: rows whose company is not listed are
// deleted, then each company is compared, updated or appended. An empty list therefore deletes
// every client.
void TdmG::SyncClientsWithFirmy(const std::vector<TKlientFirma>& firmy)
{
    TFTable& t = taPoplatnici;
    if (!t.Active())
        return;
    t.DisableControls();
    // The confirmations are saved and switched off, as the deletes and posts below come from the
    // program and must not each ask the user.
    const bool confirmPost = t.ConfirmUsrPost();
    const bool confirmDelete = t.ConfirmUsrDelete();
    t.SetConfirmUsrPost(false);
    t.SetConfirmUsrDelete(false);
    if (t.State() == TDataSetState::dsEdit || t.State() == TDataSetState::dsInsert) {
        try {
            t.Post();
        } catch (const std::exception&) {
            // The client's edit is lost rather than the list left unsynchronised.
            if (t.State() != TDataSetState::dsBrowse)
                t.Cancel();
        }
    }
    // Read only after the open edit has ended, so it names a settled row; 0 stands for an empty
    // table.
    const int currentId = t.IsEmpty() ? 0 : t.FieldByName(u"Id"_s)->AsInteger();
    const bool filtered = t.Filtered();

    // Whatever happens below, the table is left as the user had it.
    struct TRestore {
        TdmG& g;
        TFTable& t;
        bool filtered;
        int currentId;
        bool confirmPost;
        bool confirmDelete;
        ~TRestore()
        {
            g.m_clientSyncActive = false;
            try {
                if (t.State() == TDataSetState::dsEdit || t.State() == TDataSetState::dsInsert)
                    t.Cancel();
                if (t.Filtered() != filtered)
                    t.SetFiltered(filtered);
                // The remembered client may have been deleted by the synchronisation or be hidden
                // by the restored filter; the first row is then the fallback.
                if (currentId <= 0 || !t.Locate(u"Id"_s, currentId))
                    t.First();
            } catch (const std::exception&) {
                // The position is a convenience; the error that ended the
                // synchronisation is the one reported.
            }
            t.SetConfirmUsrPost(confirmPost);
            t.SetConfirmUsrDelete(confirmDelete);
            t.EnableControls();
        }
    } restore{*this, t, filtered, currentId, confirmPost, confirmDelete};

    // Rows hidden by a filter would escape the deletion pass, and Locate could miss them and cause
    // a second row for the same company.
    if (filtered)
        t.SetFiltered(false);
    m_clientSyncActive = true;

    QSet<int> listed;
    for (const TKlientFirma& f : firmy)
        listed.insert(f.Id);
    t.First();
    while (!t.Eof()) {
        // Deleting brings the next row under the cursor, so Next is called just for rows that
        // stay; calling it after Delete would skip one.
        if (listed.contains(t.FieldByName(u"Id"_s)->AsInteger()))
            t.Next();
        else
            t.Delete();
    }

    for (const TKlientFirma& f : firmy) {
        if (t.Locate(u"Id"_s, f.Id)) {
            bool differs = false;
            for (int i = 0; i < static_cast<int>(std::size(kFirmaFields)) && !differs; ++i) {
                const TField* field = t.FieldByName(QString::fromLatin1(kFirmaFields[i]));
                // The comparison uses the shortened value. A name longer than its field would
                // otherwise differ at every synchronisation and be posted again each time.
                differs = field->AsString() != FittedValue(*field, FirmaValue(f, i));
            }
            if (!differs)
                continue;
            t.Edit();
        } else {
            t.Append();
            t.FieldByName(u"Id"_s)->SetAsInteger(f.Id);
            // Set for new rows only; an existing client keeps whatever the user chose.
            t.FieldByName(u"Aktivni"_s)->SetAsBoolean(true);
        }
        for (int i = 0; i < static_cast<int>(std::size(kFirmaFields)); ++i) {
            TField* field = t.FieldByName(QString::fromLatin1(kFirmaFields[i]));
            field->SetAsString(FittedValue(*field, FirmaValue(f, i)));
        }
        t.Post();
    }
}

bool TdmG::LocateClient(int firmaId)
{
    if (firmaId <= 0 || !taPoplatnici.Active())
        return false;
    return taPoplatnici.Locate(u"Id"_s, firmaId);
}

}  // namespace pelorn::data
