// Document series and their numbering.

#include "ledger/data/DataModL.h"
#include "foundation/FErrors.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FStrUtils.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"

#include <optional>
#include <utility>

namespace pelorn::ledger {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using dataset::TTable;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Holds the one handler shared by all TdmL objects. It is empty until SetSelectDoklRadaHandler
// fills it, and it is returned by reference so that the setter can assign to it.
TdmL::TSelectDoklRadaHandler& SelectHandler()
{
    static TdmL::TSelectDoklRadaHandler handler;
    return handler;
}

const QString kRadaNotInList =
    u"Řada dokladu není v seznamu dokladových řad, opravte označení dokladu, případně zkontrolujte seznam "
    u"dokladových řad."_s;

}  // namespace

// Length decides before content, so that "9" comes before "10" although plain text order says
// otherwise. Leading zeros therefore count: "010" is higher than "99". An empty number is lower
// than a filled one, which HighestDocumentNumber uses as its starting point.
int TdmL::CompareDocumentNumbers(const QString& a, const QString& b)
{
    const QString x = a.trimmed();
    const QString y = b.trimmed();
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y, Qt::CaseSensitive) < 0 ? -1 : (x == y ? 0 : 1);
}

// Joins the series code and its next number, "p" and "0001" giving "p0001", or answers an empty
// text for an unlisted series. Nothing is locked or advanced, so another station may read the same
// number; TakeDocumentNumber settles that at the save.
QString TdmL::GetNextDocumentNumber(const QString& rada)
{
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Rada"_s).raw(u", "_s).ident(u"PristiCislo"_s).raw(u" from "_s);
    q.ident(database.requireTable(taDoklRady.TableName())).raw(u" where "_s).ident(u"Rada"_s).raw(u" = "_s).value(rada);
    db::Statement st = database.prepare(q);
    if (!st.next())
        return {};
    return st.text(0) + st.text(1);
}

// Moves the series past a number that has been used. An empty refusal means success, including the
// case where the series was already further on. Failures come back as a refusal instead of an
// exception, except for EAbort, so the caller can decide whether the document may stand without
// the advance.
dataset::TRefusal TdmL::AdvanceNextDocumentNumber(const QString& rada, const QString& cislo)
{
    if (rada.isEmpty())
        return {};
    const auto refusal = [](const QString& text) { return dataset::TRefusal(kSeriesNotAdvanced, text); };
    db::Database& database = SharedDb();
    dataset::TSaveUnit* unit = dataset::TSaveUnit::Current();
    // Three cases: a running save unit is joined, with no transaction open one is started here,
    // and inside a transaction begun elsewhere just the savepoint is used. In that last case the
    // commit is left to whoever began it.
    std::optional<db::Transaction> own;
    if (unit)
        unit->Join(database);
    else if (database.transactionDepth() == 0)
        own.emplace(database.begin());
    // A failed advance leaves the caller's unit as it was, so that it can
    // still roll back cleanly or go on without the number.
    std::optional<db::Savepoint> part;
    part.emplace(database);
    bool advanced = false;
    try {
        // Held before it is read: a server reads the last committed row
        // without waiting, and a station that moved the series meanwhile
        // would be moved back.
        SqlBuilder lock;
        lock.raw(u"update "_s).ident(database.requireTable(taDoklRady.TableName())).raw(u" set "_s);
        lock.ident(u"PristiCislo"_s).raw(u" = "_s).ident(u"PristiCislo"_s);
        lock.where(SqlBuilder::equals({u"Rada"_s}, {rada}));
        database.exec(lock);
        // A cursor of its own: the series register's position and edits stay.
        TTable series(&database);
        series.SetTableName(taDoklRady.TableName());
        series.SetRecordLocks(taDoklRady.RecordLocks());
        series.Open();
        // The locking update touches no row for an unknown series and does not complain, so the
        // missing series is noticed here.
        if (!series.Locate(u"Rada"_s, rada))
            return refusal(
                u"Nepodařilo se zvýšit číslo dokladu v řadě %1 (nenalezena dokladová řada). Opravte "
                u"označení dokladu, případně zkontrolujte seznam dokladových řad."_s.arg(rada));
        TField* next = series.FieldByName(u"PristiCislo"_s);
        // The series moves forward and not back. With "0008" stored, a document numbered "0005"
        // changes nothing; with "0005" stored, a document numbered "0007" sets the number
        // following "0007".
        if (CompareDocumentNumbers(next->AsString(), cislo) <= 0) {
            const QString following = IncAlphaNum(cislo.trimmed());
            // A number can grow by a character, as when "999" is followed by "1000" in a field of
            // three. It is refused here, before the record is edited. A field size of 0 sets no
            // limit.
            if (next->Size() > 0 && following.size() > next->Size())
                return refusal(
                    u"Nepodařilo se zvýšit číslo dokladu v řadě %1 (chyba: číslo %2 je delší než %3 "
                    u"znaků)."_s.arg(rada, following)
                        .arg(next->Size()));
            try {
                series.Edit();
            } catch (const db::EngineError& e) {
                // A lock held by another user becomes a refusal naming the holder; other engine
                // errors go on to the handlers below.
                QString holder;
                if (!e.isLockConflict(&holder))
                    throw;
                return refusal(u"Nepodařilo se zvýšit číslo dokladu v řadě %1, záznam blokován uživatelem %2."_s.arg(
                    rada, holder));
            }
            next->SetAsString(following);
            series.Post();
            advanced = true;
        }
        // Reached also when no advance was needed, so that a transaction of our own ends and lets
        // go of the row. The early returns above skip it, which leaves the savepoint to be undone.
        part->release();
        if (own)
            own->commit();
    } catch (const dataset::EAbort&) {
        // An abort is a silent stop and must reach the caller as such, not be turned into a
        // message.
        throw;
    } catch (const dataset::ERefused& e) {
        return e.Refusal();
    } catch (const std::exception& e) {
        return refusal(u"Nepodařilo se zvýšit číslo dokladu v řadě %1 (chyba: %2)."_s.arg(rada, ErrorText(e)));
    }
    // The register on screen is refreshed once the new number is committed: inside a unit that
    // means after its commit, as a rollback would take the number back. A register being edited is
    // left alone, so the user's entries stay.
    if (advanced) {
        const auto refresh = [this] {
            if (taDoklRady.Active() && taDoklRady.State() == TDataSetState::dsBrowse)
                taDoklRady.Refresh();
        };
        if (unit)
            unit->AfterCommit(refresh);
        else if (own)
            refresh();
    }
    return {};
}

// Takes hold of the series row and answers its trimmed next number, empty when none is set. The
// hold lasts as long as the surrounding transaction, so the call belongs inside one. The update
// has to come before the select, or the number read could be out of date.
QString TdmL::LockNextDocumentNumber(const QString& rada)
{
    db::Database& database = SharedDb();
    if (dataset::TSaveUnit* unit = dataset::TSaveUnit::Current())
        unit->Join(database);
    const QString table = database.requireTable(taDoklRady.TableName());
    // A write that changes nothing holds the row until the unit ends on
    // every engine; the read after it sees what another station's unit
    // committed meanwhile.
    SqlBuilder lock;
    lock.raw(u"update "_s).ident(table).raw(u" set "_s);
    lock.ident(u"PristiCislo"_s).raw(u" = "_s).ident(u"PristiCislo"_s);
    lock.where(SqlBuilder::equals({u"Rada"_s}, {rada}));
    database.exec(lock);
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"PristiCislo"_s).raw(u" from "_s).ident(table);
    q.where(SqlBuilder::equals({u"Rada"_s}, {rada}));
    return database.scalar(q).toString().trimmed();
}

// Remembers the proposed designation under the dataset's address, so that the save can tell a
// number given by the program from one the user typed. An empty series withdraws the proposal.
QString TdmL::ProposeDocumentNumber(const TDataSet& ds, const QString& rada)
{
    if (rada.isEmpty()) {
        m_proposedNumbers.remove(&ds);
        return {};
    }
    const QString designation = GetNextDocumentNumber(rada);
    m_proposedNumbers.insert(&ds, designation);
    return designation;
}

// The whole designation is compared, so changing either the series or the number turns the
// proposal into the user's own choice. Outside an insert nothing counts as proposed.
bool TdmL::IsProposedDocumentNumber(const TDataSet& ds, const QString& rada, const QString& cislo) const
{
    if (ds.State() != TDataSetState::dsInsert || rada.isEmpty())
        return false;
    const auto proposed = m_proposedNumbers.constFind(&ds);
    return proposed != m_proposedNumbers.constEnd() && *proposed == rada + cislo;
}

// Counts upward from the given number until no document of the series carries it: with 5 and 6
// taken, a start at 5 gives 7. A blank start means "1". The result is free just at the time of
// asking, so TakeDocumentNumber holds the series row before calling. One query runs per number
// tried, which makes a close start worthwhile.
QString TdmL::NextFreeDocumentNumber(const QString& table, const QString& seriesField, const QString& numberField,
                                     const QString& rada, const QString& from)
{
    db::Database& database = SharedDb();
    const QString stored = database.requireTable(table);
    QString cislo = from.trimmed().isEmpty() ? u"1"_s : from.trimmed();
    while (database.rowCount(stored, SqlBuilder::equals({seriesField, numberField}, {rada, cislo})) > 0)
        cislo = IncAlphaNum(cislo);
    return cislo;
}

// Settles the number of a new record during its save. An unused number is kept; a used one is
// replaced silently if the program proposed it, and with the user's consent if he chose it. The
// series itself is not moved here; that is the task of AdvanceNextDocumentNumber.
void TdmL::TakeDocumentNumber(TDataSet& ds, const TDocumentNumberFields& fields)
{
    if (ds.State() != TDataSetState::dsInsert)
        return;
    TField* seriesField = ds.FieldByName(fields.series);
    TField* numberField = ds.FieldByName(fields.number);
    const QString rada = seriesField->AsString();
    if (rada.isEmpty())
        return;
    const QString cislo = numberField->AsString();
    // Held before the check for duplicates, so that two stations saving into one series take turns
    // and the second sees the document of the first.
    const QString next = LockNextDocumentNumber(rada);
    db::Database& database = SharedDb();
    if (database.rowCount(database.requireTable(fields.table),
                          SqlBuilder::equals({fields.series, fields.number}, {rada, cislo})) == 0)
        return;
    const bool proposed = IsProposedDocumentNumber(ds, rada, cislo);
    if (!proposed) {
        // A number the user chose: taking another one is his decision.
        const std::optional<bool> take = ds.Decision(kDecisionNextFreeNumber);
        // No decision yet means the question has to be put: the refusal raised here carries it out
        // of the unit, and a later save finds the answer in Decision. Raise leaves the method,
        // which is why the answer can be read below without another check.
        if (!take)
            dataset::TRefusal::Confirm(kDecisionNextFreeNumber,
                                       u"Záznam nelze uložit, číslo dokladu je již použité. Zvýšit číslo dokladu?"_s)
                .Raise();
        if (!*take)
            dataset::TRefusal(kDecisionNextFreeNumber, u"Záznam nelze uložit, číslo dokladu je již použité."_s).Raise();
    }
    // From the series' next number, or past the used one when the series
    // is behind it.
    const QString from =
        !next.isEmpty() && CompareDocumentNumbers(next, cislo) > 0 ? next : IncAlphaNum(cislo.trimmed());
    const QString free = NextFreeDocumentNumber(fields.table, fields.series, fields.number, rada, from);
    // Set as they are: the fields' checks and cascades ask the user, and
    // nobody is asked inside the unit.
    ds.SetFieldValueQuietly(fields.designation, rada + free);
    seriesField->SetValueQuietly(rada);
    numberField->SetValueQuietly(free);
    if (fields.follow)
        fields.follow(ds, rada, free);
    // The number given in place of the proposed one is the proposal now: a
    // retry of the save takes it or the next free one again.
    if (proposed)
        m_proposedNumbers.insert(&ds, rada + free);
}

// An empty designation is valid and gives two empty parts. Both results are cleared before the
// designation is read, so the caller must not pass the same string for input and output.
bool TdmL::SplitDocumentNumber(const QString& designation, QString& rada, QString& cislo)
{
    rada.clear();
    cislo.clear();
    if (designation.isEmpty())
        return true;
    return SplitDocumentNumber(designation, SeriesCodes(), rada, cislo);
}

// The codes come in no set order, which is enough because the split looks for the longest match.
QStringList TdmL::SeriesCodes()
{
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Rada"_s).raw(u" from "_s).ident(database.requireTable(taDoklRady.TableName()));
    db::Statement st = database.prepare(q);
    QStringList codes;
    while (st.next())
        codes << st.text(0);
    return codes;
}

// With the codes "p" and "pf", "pf0001" splits into "pf" and "0001", not "p" and "f0001". Case
// matters. A designation that is just a code succeeds with an empty number, so callers needing a
// number must check for it. Taking the codes as a list lets a caller split many designations after
// reading them once.
bool TdmL::SplitDocumentNumber(const QString& designation, const QStringList& seriesCodes, QString& rada,
                               QString& cislo)
{
    rada.clear();
    cislo.clear();
    if (designation.isEmpty())
        return true;
    // The longest code the designation starts with.
    QString best;
    for (const QString& code : seriesCodes)
        if (!code.isEmpty() && code.size() > best.size() && designation.startsWith(code, Qt::CaseSensitive))
            best = code;
    if (best.isEmpty())
        return false;
    rada = best;
    cislo = designation.mid(best.size());
    return true;
}

// When no series matches, the error is shown and the operation aborted before either field is
// written. An empty designation empties both fields.
void TdmL::SplitDocumentNumberToFields(TField* designationField, const QString& caption, TField* numberField,
                                       TField* seriesField)
{
    QString rada, cislo;
    if (!SplitDocumentNumber(designationField->AsString(), rada, cislo)) {
        data::TCheckList errors;
        errors.Add(u"L001 "_s + kRadaNotInList, designationField);
        data::ShowDiscrepancies(caption, errors, data::TCheckList());
        dataset::Abort();
    }
    seriesField->SetAsString(rada);
    numberField->SetAsString(cislo);
}

// Answers how many errors this call added, not how many the list holds. An empty or unknown series
// ends the check at once, because the later tests need a series; a missing number does not, so
// L002 may come together with L003 or L004.
int TdmL::ValidateDocumentNumber(data::TCheckList& list, TField* field, const QString& agenda, bool agendaMode,
                                 TDataSet* seriesTable)
{
    const int before = list.Count();
    QString rada, cislo;
    if (!SplitDocumentNumber(field->AsString(), rada, cislo) || rada.isEmpty()) {
        list.Add(u"L001 "_s + kRadaNotInList, field);
        return list.Count() - before;
    }
    if (cislo.trimmed().isEmpty())
        list.Add(
            u"L002 Nezadané číslo dokladu, opravte označení dokladu (musí obsahovat řadu dokladu a číslo, "
            u"např. p0001)."_s,
            field);
    if (agendaMode) {
        const QString seriesAgenda = LookupDoklRadyAgenda(rada);
        // Agenda "PZ" also accepts series of "PF" and "VF"; for other agendas the two must be
        // equal.
        const bool fits =
            seriesAgenda == agenda || (agenda == u"PZ"_s && (seriesAgenda == u"PF"_s || seriesAgenda == u"VF"_s));
        if (!fits)
            list.Add(
                u"L003 Chybná řada dokladů, můžete použít pouze řadu odpovídající zpracovávané agendě. Agenda "
                u"je určena v seznamu dokladových řad."_s,
                field);
    } else if (seriesTable && seriesTable->Active() && !seriesTable->IsEmpty()) {
        const QString selected = seriesTable->FieldByName(u"Rada"_s)->AsString();
        if (rada != selected)
            list.Add(u"L004 Chybná řada dokladů, můžete použít pouze řadu %1 nastavenou v obsahu."_s.arg(selected),
                     field);
    }
    return list.Count() - before;
}

// Reports a stored document whose designation is not its series and number joined: "p0001" against
// "p" and "0002" gives L005. The count is raised and not reset, so a caller can add up findings
// over many records.
void TdmL::CheckDocumentDesignationKeys(TField* designationField, TField* seriesField, TField* numberField, int& count,
                                        data::TCheckList& errors)
{
    const QString designation = designationField->AsString();
    const QString rada = seriesField->AsString();
    const QString cislo = numberField->AsString();
    if (designation == rada + cislo)
        return;
    errors.Add(
        u"L005 Označení dokladu %1 neodpovídá klíčovým údajům (řada a číslo dokladu) %2%3. Problém může "
        u"pocházet např. z importu dat. Změňte a znovu uložte uvedený doklad."_s.arg(designation, rada, cislo),
        designationField);
    ++count;
}

// The numbers are compared here and not by a max in SQL, because text order would put "9" above
// "10". The answer is empty when the series has no documents or the table no database.
QString TdmL::HighestDocumentNumber(TTable& table, const QString& seriesField, const QString& numberField,
                                    const QString& rada)
{
    db::Database* database = table.Database();
    if (!database)
        return {};
    SqlBuilder q;
    q.raw(u"select "_s).ident(numberField).raw(u" from "_s).ident(database->requireTable(table.TableName()));
    q.raw(u" where "_s).ident(seriesField).raw(u" = "_s).value(rada);
    db::Statement st = database->prepare(q);
    QString highest;
    while (st.next()) {
        const QString number = st.text(0);
        if (CompareDocumentNumbers(number, highest) > 0)
            highest = number.trimmed();
    }
    return highest;
}

// Answers true when the number is taken, whatever the user replies; proposal is filled just when
// he agrees. The offered number follows the highest one used in the documents, not the next number
// of the series, and nothing is reserved by offering it.
bool TdmL::OfferNextFreeDocumentNumber(TField* seriesField, TField* numberField, const QString& caption,
                                       QString& proposal)
{
    Q_UNUSED(caption);
    proposal.clear();
    auto* table = dynamic_cast<TTable*>(seriesField->DataSet());
    if (!table || !table->Database())
        return false;
    const QString rada = seriesField->AsString();
    const QString cislo = numberField->AsString();
    db::Database& database = *table->Database();
    const QString stored = database.requireTable(table->TableName());
    const qint64 same = database.rowCount(
        stored, SqlBuilder::equals({seriesField->FieldName(), numberField->FieldName()}, {rada, cislo}));
    // The stored row of a record under edit is the record itself while its
    // series and number are those it was read with.
    qint64 others = same;
    // With one stored row and unchanged keys, 1 - 1 leaves no other document and no question is
    // asked. If the user changed the series or number, the row found belongs to another document
    // and counts in full.
    if (table->State() == TDataSetState::dsEdit && seriesField->OldValue().toString() == rada &&
        numberField->OldValue().toString() == cislo)
        --others;
    if (others <= 0)
        return false;
    const QString next =
        IncAlphaNum(HighestDocumentNumber(*table, seriesField->FieldName(), numberField->FieldName(), rada));
    const QString text =
        u"Označení dokladu %1 je již použité. Chcete nastavit označení dokladu podle posledního "
        u"použitého čísla na %2?"_s.arg(rada + cislo, rada + next);
    if (MsgBoxWarning(QString(), text, MB_YESNO) == IDYES)
        proposal = next;
    return true;
}

bool TdmL::OfferNextFreeDocumentNumberOnChange(TField* seriesField, TField* numberField, const QString& editStartSeries,
                                               const QString& editStartNumber, const QString& caption,
                                               QString& proposal)
{
    proposal.clear();
    // Leaving the number as it was when editing began asks nothing, even if it is a duplicate.
    if (seriesField->AsString() == editStartSeries && numberField->AsString() == editStartNumber)
        return false;
    // The number proposed for a new record: its save takes the next free
    // one if another station took it meanwhile.
    if (IsProposedDocumentNumber(*seriesField->DataSet(), seriesField->AsString(), numberField->AsString()))
        return false;
    return OfferNextFreeDocumentNumber(seriesField, numberField, caption, proposal);
}

namespace {

// Appends to two lists running in parallel, codes and names, so an index in one fits the other. An
// empty typDokladu stands for no restriction by type.
void ReadDoklRady(db::Database& database, const QString& table, const QString& agenda, const QString& typDokladu,
                  QStringList& rady, QStringList& nazvy)
{
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Rada"_s).raw(u", "_s).ident(u"Nazev"_s).raw(u" from "_s).ident(table);
    q.raw(u" where "_s).ident(u"Agenda"_s).raw(u" = "_s).value(agenda);
    if (!typDokladu.isEmpty())
        q.raw(u" and "_s).ident(u"TypDokladu"_s).raw(u" = "_s).value(typDokladu);
    q.raw(u" order by "_s).ident(u"Rada"_s);
    db::Statement st = database.prepare(q);
    while (st.next()) {
        rady.append(st.text(0));
        nazvy.append(st.text(1));
    }
}

}  // namespace

QStringList TdmL::DoklRadyOfAgenda(const QString& agenda, const QString& typDokladu)
{
    db::Database& database = SharedDb();
    QStringList rady, nazvy;
    ReadDoklRady(database, database.requireTable(taDoklRady.TableName()), agenda, typDokladu, rady, nazvy);
    return rady;
}

void TdmL::SetSelectDoklRadaHandler(TSelectDoklRadaHandler handler) { SelectHandler() = std::move(handler); }

// Answers true with a code from the offered list. Without a handler, on a cancelled choice, or
// when the handler returns a code outside the list, the answer is false and rada stays empty.
bool TdmL::SelectDoklRada(const QString& caption, const QString& agenda, QString& rada, const QString& typDokladu)
{
    rada.clear();
    if (!SelectHandler())
        return false;
    db::Database& database = SharedDb();
    QStringList rady, nazvy;
    ReadDoklRady(database, database.requireTable(taDoklRady.TableName()), agenda, typDokladu, rady, nazvy);
    QString chosen;
    if (!SelectHandler()(u"Vyberte dokladovou řadu "_s + caption, rady, nazvy, chosen) || chosen.isEmpty())
        return false;
    if (!rady.contains(chosen))
        return false;
    rada = chosen;
    return true;
}

// An unlisted series has no row to read and so matches no agenda in ValidateDocumentNumber and
// IsRadaOfInternalDocuments.
QString TdmL::LookupDoklRadyAgenda(const QString& rada)
{
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Agenda"_s).raw(u" from "_s).ident(database.requireTable(taDoklRady.TableName()));
    q.raw(u" where "_s).ident(u"Rada"_s).raw(u" = "_s).value(rada);
    return database.scalar(q).toString();
}

bool TdmL::IsRadaOfInternalDocuments(const QString& rada) { return LookupDoklRadyAgenda(rada) == u"ID"_s; }

// True means that the caller must not go on, as the user has just been told which registers hold
// unsaved records.
bool TdmL::WarnUnsavedRegisters()
{
    QString names;
    // The list is kept by hand: a register missing from it would not be checked, and its unsaved
    // edits would go unnoticed.
    for (TFTable* t : {&taDoklRady, &taDruhy,  &taSDph,    &taMeny,      &taMenyKurzy, &taRozvrh, &taSloupce,
                       &taStred,    &taVykony, &taZakazky, &taAdresy,    &taAdrUct,    &taAdrAdr, &taAdrOs,
                       &taFirmaUct, &taTexty,  &taTridy,   &taAlgoritmy, &taSkZazPv,   &taFirma})
        data::CollectEditingTable(*t, names);
    if (names.isEmpty())
        return false;
    MsgBoxError(
        QString(),
        u"Požadovanou operaci nelze provést, protože potřebné seznamy nebo agendy [%1] obsahují rozpracované "
        u"a neuložené záznamy. Uložte rozpracované záznamy a pak zopakujte požadovanou operaci znovu."_s.arg(names));
    return true;
}

}  // namespace pelorn::ledger
