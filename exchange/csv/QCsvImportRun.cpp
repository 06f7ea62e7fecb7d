/*
 * Feeds the lines of a CSV file into a table one at a time and sorts each into stored or failed.
 * CheckBeforeRun has to come first: it puts its questions and writes the outcome into the shared
 * column mapping, which the import then follows. Run clears the table's index name and filter,
 * lets ImportRows drive ImportLine, and puts the settings back whether the import ends normally or
 * by an exception. Within a line the file's values are assigned before the generated ones and the
 * record is then posted; only a key collision of that write leads on to the duplicate mode.
 * Failures collect as texts for ShowResults.
 */
#include "exchange/csv/QCsvImportRun.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "exchange/csv/QCsvLines.h"
#include "exchange/csv/QCsvValues.h"
#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordLocate.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/EngineError.h"
#include "platform/db/TableDef.h"

#include <optional>

namespace pelorn::exchange::csv {

using dataset::TField;

namespace {

// A key another record holds refused the line's own write (not a rule's).
bool OwnKeyViolation(const dataset::TDataSet& table, const std::exception& e)
{
    // Both conditions are needed. A key violation alone could come from a write some rule makes
    // elsewhere, and taking it for a collision of this line would send it into the duplicate
    // handling, where Overwrite edits a stored record.
    auto* engine = dynamic_cast<const db::EngineError*>(&e);
    return engine && engine->isKeyViolation() && table.OwnWriteFailed();
}

// The first matching type supplies its own message; an exception of another type offers only the
// bytes of what(), which are read as UTF-8.
QString ErrorText(const std::exception& e)
{
    if (auto* d = dynamic_cast<const dataset::EDatabaseError*>(&e))
        return d->message();
    if (auto* g = dynamic_cast<const db::EngineError*>(&e))
        return g->message();
    if (auto* p = dynamic_cast<const Exception*>(&e))
        return p->message();
    return QString::fromUtf8(e.what());
}

// Keeps the order of the items, so the labels appear as the unique index fields first and then the
// link fields that are in no unique index. The result is empty when no item is taken, which the
// checks use as their "nothing to ask" test.
QString JoinLabels(const std::vector<TGenUniqueField>& items, const std::function<bool(const TGenUniqueField&)>& take,
                   const QString& separator)
{
    QStringList names;
    for (const TGenUniqueField& item : items)
        if (take(item))
            names << item.Field->DisplayLabel();
    return names.join(separator);
}

// A conversion the line cannot take: the whole line fails with this text.
class ELineValue : public Exception {
public:
    using Exception::Exception;
};

// While one line is imported, the boxes and discrepancy lists a rule would
// show are not shown: a question is answered as a refusal and every text
// is kept as the reason the line failed.
class TLineGuard : public TMsgBoxHandler, public data::TErrorWarningListView {
public:
    // Both setters hand back the previous receiver, which the destructor puts back. Guards must
    // therefore end in the reverse order of their creation; ImportLine gets this by holding one as
    // a local variable.
    TLineGuard() : m_boxes(SetMsgBoxHandler(this)), m_view(data::SetErrorWarningListView(this)) {}
    ~TLineGuard() override
    {
        SetMsgBoxHandler(m_boxes);
        data::SetErrorWarningListView(m_view);
    }
    int Show(const QString&, const QString& text, int flags) override
    {
        Keep(text);
        const QList<int> buttons = MsgBoxButtons(flags);
        // The order decides which refusal wins when a box offers several: with Yes, No and Cancel
        // the answer is No. A box with none of the three, such as one with OK alone, gets its
        // default button.
        for (int refusal : {IDNO, IDCANCEL, IDABORT})
            if (buttons.contains(refusal))
                return refusal;
        return MsgBoxDefaultButton(flags);
    }
    void BringToFront() override {}
    bool ReportWarnings() const override { return false; }
    data::TErrorWarningAnswer Show(const QString&, const QStringList& errors, const QStringList&) override
    {
        Keep(errors.join(QLatin1Char(' ')));
        return {};
    }
    void FocusField(TField*) override {}
    const QString& Text() const { return m_text; }

private:
    void Keep(const QString& text)
    {
        // Only the first text that is not blank is kept, so a later message that merely follows
        // from the first cannot replace the actual reason.
        if (m_text.isEmpty())
            m_text = text.trimmed();
    }
    TMsgBoxHandler* m_boxes;
    data::TErrorWarningListView* m_view;
    QString m_text;
};

}  // namespace

QString TImportPair::GetFieldLabel() const { return Field ? Field->DisplayLabel() : QString(); }

// The label test alone is not enough: a field that matches but is no import target is passed over
// and the search goes on, so a later field with the same label can still be found.
TField* FindImportTargetByDisplayLabel(dataset::TDataSet& table, const QString& text)
{
    for (int i = 0; i < table.FieldCount(); ++i)
        if (TField* field = table.Fields(i); field->DisplayLabel() == text && IsImportTarget(field))
            return field;
    return nullptr;
}

// A header name without a field still gets its entry, with a null field and unchecked. Entry i
// thus stays the partner of value i in every line; leaving entries out would shift the later
// values into wrong fields.
std::vector<TImportPair> BuildImportMapping(dataset::TDataSet& table, const QStringList& header)
{
    std::vector<TImportPair> columns;
    for (const QString& name : header) {
        TField* field = FindImportTargetByDisplayLabel(table, name);
        columns.push_back({name, field, field != nullptr});
    }
    return columns;
}

// Index must be a valid position when there are columns. If its own column has no field, the other
// columns without a field are unchecked too, which changes nothing for the import, as a column
// without a field is not written.
void UncheckDuplicateTargets(std::vector<TImportPair>& columns, int index)
{
    for (int i = 0; i < int(columns.size()); ++i)
        if (i != index && columns[i].Field == columns[index].Field)
            columns[i].Checked = false;
}

// The fields come in the order of the index. The result is empty without a primary key, and a key
// field the table has not opened is left out.
std::vector<TField*> PrimaryIndexFields(dataset::TTable& table)
{
    std::vector<TField*> fields;
    if (const db::IndexDef* pk = table.TableDef().primaryKey())
        for (const QString& name : pk->fields)
            if (TField* f = table.FindField(name))
                fields.push_back(f);
    return fields;
}

// Collects each field once: the unique index fields come first, then the link fields, which either
// mark an item already there or add one that is not unique. A field that is both, such as a link
// that is part of the primary key, ends as one item with both flags set. The generators are built
// last, one per item, because the other methods pair the two lists by index.
TGenUniqueFields::TGenUniqueFields(dataset::TTable& table) : m_table(table)
{
    for (TField* field : UniqueIndexFields(table))
        if (!FindField(field))
            m_items.push_back({field, false, false, true});
    if (table.MasterSource()) {
        for (TField* field : MasterLinkFields(table)) {
            TGenUniqueField* item = FindField(field);
            if (!item) {
                m_items.push_back({field, false, false, false});
                // Taken after the insertion because push_back may move the items, which
                // invalidates earlier pointers into the list.
                item = &m_items.back();
            }
            item->IsMasterLink = true;
        }
    }
    for (const TGenUniqueField& item : m_items)
        m_generators.push_back({item.Field->FieldName(), {}, {}, false});
}

TGenUniqueField* TGenUniqueFields::FindField(const TField* field)
{
    for (TGenUniqueField& item : m_items)
        if (item.Field == field)
            return &item;
    return nullptr;
}

void TGenUniqueFields::ReadStartValues(data::TdmAbs& module) { module.ReadUniqueMaxValues(m_table, m_generators); }

// The locks are refreshed from the Mapped flags before each call, since those flags are set only
// by the checks, after the generators were built. The call is made for its effect on the
// generators; its answer is not used.
void TGenUniqueFields::AdvanceValues(data::TdmAbs& module, bool all)
{
    for (size_t i = 0; i < m_items.size(); ++i)
        m_generators[i].Locked = m_items[i].Mapped;
    (void)module.UniqueValuesUnchanged(m_table, m_generators, all);
}

// Has to run after the file's values are assigned, because with All it replaces them. For a mapped
// unique field where the file holds 5 and the generator 120, All stores 120, otherwise 5 stays.
// Master link fields are skipped in both cases.
void TGenUniqueFields::SetGeneratedValues(bool all)
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        const TGenUniqueField& item = m_items[i];
        if (item.IsMasterLink || (!all && item.Mapped))
            continue;
        item.Field->SetValue(m_generators[i].CurrentValue);
    }
}

TCsvImportRun::TCsvImportRun(data::TdmAbs& module, TFTable& table, const QStringList& records,
                             std::vector<TImportPair>& columns, TCsvImportParams params)
    : m_module(module),
      m_table(table),
      m_records(records),
      m_columns(columns),
      m_params(std::move(params)),
      m_gen(table)
{
}

TCsvImportRun::~TCsvImportRun() = default;

// Answers the first refusal found, in the order entity, user, import right, right to add, right to
// change. Without a logged-in user the import is refused as if the import right were missing.
QString TCsvImportRun::RightsRefusal() const
{
    // A table whose changes no agenda guards takes no import: the import
    // never stores what the table's own rights could not answer for.
    const int entity = m_module.AccessEntity(m_table);
    if (entity == 0)
        return QStringLiteral("Do této tabulky nelze importovat, protože pro ni nejsou stanovena přístupová práva.");
    data::TBoUser* user = data::CurrentUser;
    if (!user)
        return data::TBoUser::RefusalText(kRightImport, entity);
    if (!user->HasRight(entity, kRightImport))
        return data::TBoUser::RefusalText(kRightImport, entity);
    const dataset::TRefusal append = user->AppendRefusal(entity);
    if (append.IsRefused())
        return append.Message();
    // Any one of the three rights is enough to start an overwrite; the refusal names the right to
    // edit all records.
    if (m_params.Mode == TCsvDuplicateMode::Overwrite && !user->HasRight(entity, data::RightFull) &&
        !user->HasRight(entity, data::RightEditAll) && !user->HasRight(entity, data::RightEditOwn))
        return data::TBoUser::RefusalText(data::RightEditAll, entity);
    return {};
}

// The order matters: CheckLinkFields sets the Mapped flags that ApplyMappedFlags copies into the
// columns at the end. After a refusal the columns are still as the caller passed them, and only
// one failed check is reported.
bool TCsvImportRun::CheckBeforeRun()
{
    const QString refusal = RightsRefusal();
    if (!refusal.isEmpty()) {
        MsgBoxError(QString(), refusal);
        return false;
    }
    if (!CheckLinkFields() || !CheckRequiredFields())
        return false;
    ApplyMappedFlags();
    return true;
}

bool TCsvImportRun::IsFieldMapped(const TField* field) const
{
    for (const TImportPair& column : m_columns)
        if (column.Checked && column.Field == field)
            return true;
    return false;
}

// Three cases. With the master option, mapped link fields are dropped if the user agrees. With a
// master source but without the option, every link field must come from the file, since the run
// detaches the master. Without a master source no item is a link, so the argument passed to
// ConfirmGeneratedValues makes no difference.
bool TCsvImportRun::CheckLinkFields()
{
    for (TGenUniqueField& item : m_gen.Items())
        item.Mapped = IsFieldMapped(item.Field);
    if (m_params.WithMaster) {
        const QString names = JoinLabels(
            m_gen.Items(), [](const TGenUniqueField& i) { return i.IsMasterLink && i.Mapped; }, QStringLiteral(","));
        if (!names.isEmpty()) {
            const QString text =
                QStringLiteral(
                    "Údaje: %1 \nslouží jako vazební údaje k záznamu v nadřízené tabulce.\nJejich hodnoty jsou "
                    "určeny nadřízeným záznamem a nelze je proto importovat.\nÚdaje nebudou importovány "
                    "(chcete-li tyto údaje importovat zaškrtněte volbu\n%2 v záložce Nastavení).\n\nChcete "
                    "pokračovat?")
                    .arg(names, m_params.MasterCaption);
            if (MsgBoxQuestion(QString(), text, MB_YESNO | MB_DEFBUTTON2) != IDYES)
                return false;
            for (TGenUniqueField& item : m_gen.Items())
                if (item.IsMasterLink)
                    item.Mapped = false;
        }
        return ConfirmGeneratedValues(true);
    }
    if (m_table.MasterSource()) {
        const QString names = JoinLabels(
            m_gen.Items(), [](const TGenUniqueField& i) { return i.IsMasterLink && !i.Mapped; }, QStringLiteral(","));
        if (!names.isEmpty()) {
            MsgBoxError(QString(), QStringLiteral("Údaje: %1 \nmusí být importovány z CSV souboru.\nNastavte import "
                                                  "těchto údajů v záložce Údaje.")
                                       .arg(names));
            return false;
        }
        return ConfirmGeneratedValues(false);
    }
    return ConfirmGeneratedValues(true);
}

// Asks only about unique fields that would be left without a value from the file. With
// linksExcluded the link fields are not listed, because the master record supplies them. No is the
// default button, so confirming the box hastily does not start the import.
bool TCsvImportRun::ConfirmGeneratedValues(bool linksExcluded)
{
    const QString names = JoinLabels(
        m_gen.Items(),
        [linksExcluded](const TGenUniqueField& i) {
            return i.IsUnique && !i.Mapped && !(linksExcluded && i.IsMasterLink);
        },
        QStringLiteral(","));
    if (names.isEmpty())
        return true;
    const QString text = QStringLiteral(
                             "Údaje: %1 \nmusí v každém záznamu obsahovat jednoznačnou hodnotu,\nale není "
                             "do nich importována žádná hodnota.\nProgram použije pro tyto údaje vlastní "
                             "vygenerované hodnoty.\n\nChcete pokračovat?")
                             .arg(names);
    return MsgBoxQuestion(QString(), text, MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

bool TCsvImportRun::CheckRequiredFields()
{
    QStringList names;
    for (TField* field : m_params.RequiredFields) {
        if (IsFieldMapped(field))
            continue;
        // With the master option a required link field gets its value from the master record, so
        // its absence from the file is no error.
        const TGenUniqueField* item = m_gen.FindField(field);
        if (m_params.WithMaster && item && item->IsMasterLink)
            continue;
        names << field->DisplayLabel();
    }
    if (names.isEmpty())
        return true;
    MsgBoxError(QString(), QStringLiteral("Údaje: %1 \nmusí mít definovánu hodnotu z CSV souboru.\nNastavte import "
                                          "těchto údajů v záložce Údaje.")
                               .arg(names.join(QLatin1Char(','))));
    return false;
}

// AssignRowValues looks at the columns, not at the Mapped flags, so link fields dropped by
// CheckLinkFields have to be unchecked here; otherwise the file's values would still be written
// into them.
void TCsvImportRun::ApplyMappedFlags()
{
    for (const TGenUniqueField& item : m_gen.Items()) {
        for (TImportPair& column : m_columns) {
            if (column.Field == item.Field) {
                column.Checked = item.Mapped;
                break;
            }
        }
    }
}

void TCsvImportRun::Run()
{
    // Everything that restore needs is read before the first setting is changed.
    m_keyFields = PrimaryIndexFields(m_table);
    dataset::TDataSource* master = m_table.MasterSource();
    const quint16 confirmations = data::SuspendTableConfirmations(m_table);
    const QString indexName = m_table.IndexName();
    const bool filtered = m_table.Filtered();
    // A key violation of a line's own write tells the run that the line
    // collides with a stored record; the mode decides what follows. The
    // table's own answer to a refused write (a list of the colliding
    // records) is held for the run.
    std::optional<dataset::THeldEvents> heldErrors(std::in_place, m_table, dataset::heWriteError);
    m_table.DisableControls();
    auto restore = [&] {
        // An exception can leave a half-filled record open. It is dropped first, so that no index,
        // filter or master change meets a pending edit.
        if (dataset::IsEditMode(m_table.State()))
            m_table.Cancel();
        // The hold sits in an optional so that it can end here, once the pending record is gone,
        // and not only when Run returns.
        heldErrors.reset();
        m_table.SetIndexName(indexName);
        m_table.SetFiltered(filtered);
        data::RestoreTableConfirmations(m_table, confirmations);
        if (m_table.MasterSource() != master)
            m_table.SetMasterSource(master);
        m_table.EnableControls();
    };
    try {
        // With the filter off and the master detached, an overwrite can find records they would
        // hide. With the master option the link stays, as the lines belong to the current master
        // record.
        m_table.SetIndexName(QString());
        m_table.SetFiltered(false);
        if (!m_params.WithMaster && master)
            m_table.SetMasterSource(nullptr);
        ImportRows();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    // Keys the file brought (or the run generated) may lie above the
    // table's key generator: it is raised above them, so the next record a
    // user types cannot take an imported key.
    if (m_imported > 0 && data::dmLsys && m_table.FindField(QStringLiteral("Klic")))
        data::dmLsys->SyncKeyGenerator(&m_table);
}

void TCsvImportRun::ImportRows()
{
    m_askOnErrors = true;
    m_errorCount = 0;
    m_gen.ReadStartValues(m_module);
    // Record 0 is the header. With 11 records and a LineCount of 4 the run takes min(10, 4) = 4
    // lines; a LineCount of 0 takes none, and an empty record list gives -1, so the loop does not
    // start.
    int count = int(m_records.size()) - 1;
    if (m_params.LineCount >= 0)
        count = std::min(count, m_params.LineCount);
    for (int line = 1; line <= count; ++line) {
        // The error question is the user's: asked outside the line.
        if (ImportLine(line) && !CountImportError())
            break;
        if (OnLine)
            OnLine(line);
        // Asked between lines, when the current line is already stored or failed, so stopping
        // never leaves a record half done. Lines stored before remain in the table.
        if (OnCancelRequested && OnCancelRequested()) {
            if (MsgBoxQuestion(QString(), QStringLiteral("Opravdu chcete přerušit import dat?"), MB_YESNO) == IDYES) {
                m_cancelled = true;
                break;
            }
            if (OnCancelDeclined)
                OnCancelDeclined();
        }
    }
}

void TCsvImportRun::AssignRowValues(int lineNo, const QStringList& values)
{
    // Lines may be shorter or longer than the header. With 5 columns and 3 values the last two
    // columns are not assigned; surplus values are ignored.
    const int n = std::min(int(m_columns.size()), int(values.size()));
    for (int i = 0; i < n; ++i) {
        const TImportPair& column = m_columns[i];
        if (!column.Checked || !column.Field)
            continue;
        try {
            // An abort passes through unchanged, while other errors are wrapped in ELineValue,
            // whose text already names the line and column and which reasonOf therefore takes as
            // it stands.
            SetFieldFromText(column.Field, values[i]);
        } catch (const dataset::EAbort&) {
            throw;
        } catch (const std::exception& e) {
            throw ELineValue(QStringLiteral("- řádek %1, sloupec \"%2\": hodnotu \"%3\" nelze použít (%4).")
                                 .arg(lineNo)
                                 .arg(column.Name, values[i], ErrorText(e)));
        }
    }
    // Stored boolean fields still null after the assignment become false, whether or not the file
    // has a column for them.
    for (int i = 0; i < m_table.FieldCount(); ++i) {
        TField* field = m_table.Fields(i);
        if (field->DataType() == dataset::TFieldType::ftBoolean && field->FieldKind() == dataset::TFieldKind::fkData &&
            field->IsNull() && field->CanModify())
            field->SetAsBoolean(false);
    }
}

// Builds the key from the line's own texts, parsed by the key fields. A key field without a column
// or value is searched for as null. False is also the answer when the table has no primary key or
// when every key field is a link supplied by the master.
bool TCsvImportRun::LocateByPrimaryKey(const QStringList& values)
{
    if (m_keyFields.empty())
        return false;
    QStringList names;
    QVariantList keys;
    for (TField* key : m_keyFields) {
        // Imported into the current master record, the link fields are the
        // master's: the table shows that record's rows only, so the rest of
        // the key finds the row.
        if (const TGenUniqueField* item = m_gen.FindField(key);
            m_params.WithMaster && m_table.MasterSource() && item && item->IsMasterLink && !item->Mapped)
            continue;
        names << key->FieldName();
        QVariant value;
        for (int i = 0; i < int(m_columns.size()); ++i) {
            if (m_columns[i].Field == key) {
                if (i < values.size())
                    value = key->ParseText(values[i]);
                break;
            }
        }
        keys << value;
    }
    if (names.isEmpty())
        return false;
    // A key of one field is passed as the bare value, a key of several fields as a list in the
    // order of the names.
    return m_table.Locate(names.join(QLatin1Char(';')), keys.size() == 1 ? keys.first() : QVariant(keys));
}

// The cast is needed only because Items() has no const form; the items are just read.
QString TCsvImportRun::MappedUniqueFieldNames() const
{
    return JoinLabels(
        const_cast<TGenUniqueFields&>(m_gen).Items(), [](const TGenUniqueField& i) { return i.Mapped; },
        QStringLiteral(";"));
}

// Adds two entries per failed line, the record's text and the reason, so the list is twice as long
// as the number of failed lines.
void TCsvImportRun::AddLineError(int lineNo, const QString& reason)
{
    m_errors << QStringLiteral("Řádek nebyl importován \"%1\"").arg(m_records.at(lineNo)) << reason;
}

// The question comes at every 15th failure: 15, 30, 45 and so on. Cancel silences it for the rest
// of the run without stopping the import.
bool TCsvImportRun::CountImportError()
{
    ++m_errorCount;
    if (!m_askOnErrors || m_errorCount % 15 != 0)
        return true;
    const int answer = MsgBoxQuestion(
        QString(),
        QStringLiteral(
            "Počet chyb při importu již dosáhl %1\nChcete import přerušit?\n\nAno - import bude ukončen\nNe - "
            "import bude pokračovat\nStorno - import bude pokračovat bez dotazu")
            .arg(m_errorCount),
        MB_YESNOCANCEL);
    if (answer == IDYES)
        return false;
    if (answer == IDCANCEL)
        m_askOnErrors = false;
    return true;
}

// The first attempt is an insert in every mode, so a duplicate is recognised by the table's
// refusal and not by a search beforehand. A failure other than a collision ends the line at once.
// The guard lives until the return, so ImportRows can put its own questions to the user
// afterwards.
bool TCsvImportRun::ImportLine(int lineNo)
{
    QStringList values;
    SplitCsvLine(m_params.Separator, m_params.Delimiter, m_records.at(lineNo), values);
    TLineGuard guard;
    const auto reasonOf = [&guard](const std::exception& e) {
        if (dynamic_cast<const ELineValue*>(&e))
            return ErrorText(e);
        QString text = !guard.Text().isEmpty() ? guard.Text() : ErrorText(e);
        // The format below ends with its own full stop, so one at the end of the text is cut to
        // avoid two.
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        return QStringLiteral("- chyba: %1.").arg(text);
    };
    const auto cancel = [this] {
        if (dataset::IsEditMode(m_table.State()))
            m_table.Cancel();
    };
    // A stored line counts, with the generated values it used.
    const auto stored = [this](bool all) {
        // Advanced only after a successful Post, so a failed line leaves its generated values for
        // the next one.
        m_gen.AdvanceValues(m_module, all);
        ++m_imported;
    };
    try {
        m_table.Insert();
        AssignRowValues(lineNo, values);
        m_gen.SetGeneratedValues(false);
        m_table.Post();
        stored(false);
        return false;
    } catch (const std::exception& e) {
        // Read before the cancel, while the refused write is still the last thing the table did.
        const bool collides = OwnKeyViolation(m_table, e);
        cancel();
        if (!collides) {
            AddLineError(lineNo, reasonOf(e));
            return true;
        }
    }
    // The line collides with a stored record.
    switch (m_params.Mode) {
        case TCsvDuplicateMode::KeepOld:
            AddLineError(lineNo, QStringLiteral("- v tabulce již existuje odpovídající záznam."));
            return true;
        case TCsvDuplicateMode::Overwrite: {
            bool found = false;
            try {
                // The collision may come from a unique index other than the primary one; then no
                // record need have the line's primary key. A key text that cannot be parsed counts
                // as not found as well.
                found = LocateByPrimaryKey(values);
            } catch (const std::exception&) {
                found = false;
            }
            if (!found) {
                AddLineError(lineNo,
                             QStringLiteral("- odpovídající záznam nebyl nalezen, hodnoty některých údajů (%1) jsou "
                                            "duplicitní.")
                                 .arg(MappedUniqueFieldNames()));
                return true;
            }
            // An overwrite changes the mapped fields only: generated values
            // are for new records, never for a stored one.
            try {
                m_table.Edit();
                AssignRowValues(lineNo, values);
                m_table.Post();
                // Counted directly instead of through stored, since an overwrite uses no generated
                // values and must not advance them.
                ++m_imported;
                return false;
            } catch (const std::exception& e) {
                const bool collides = OwnKeyViolation(m_table, e);
                cancel();
                if (collides)
                    AddLineError(lineNo,
                                 QStringLiteral("- odpovídající záznam byl nalezen, ale hodnoty některých údajů (%1) "
                                                "jsou duplicitní.")
                                     .arg(MappedUniqueFieldNames()));
                else
                    AddLineError(lineNo, reasonOf(e));
                return true;
            }
        }
        case TCsvDuplicateMode::CreateNew:
            try {
                m_table.Insert();
                AssignRowValues(lineNo, values);
                // All unique fields except the links get generated values here, including those
                // the file supplies, since one of the file's values caused the collision.
                m_gen.SetGeneratedValues(true);
                m_table.Post();
                stored(true);
                return false;
            } catch (const std::exception& e) {
                cancel();
                AddLineError(lineNo, reasonOf(e));
                return true;
            }
    }
    return false;
}

// Errors take precedence: a cancelled run with failed lines shows the list and not the message
// about the unfinished import.
void TCsvImportRun::ShowResults(
    const std::function<void(const QString& caption, const QStringList& lines)>& showErrors) const
{
    if (!m_errors.isEmpty())
        showErrors(QStringLiteral("Seznam chybových hlášení po importu dat"), m_errors);
    else if (m_cancelled)
        MsgBoxInfo(QString(), QStringLiteral("Import dat nebyl dokončen."));
    else
        MsgBoxInfo(QString(), QStringLiteral("Import dat byl proveden."));
}

}  // namespace pelorn::exchange::csv
