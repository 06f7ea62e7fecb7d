/*
 * Edits a company's bank accounts directly on the ledger's dataset taFirmaUct, with a grid for the
 * rows and a separate box for the home-banking format. Changes started by the buttons or the box
 * run through Reported, which turns an exception into a message. In the other direction TRowLink
 * hears the dataset's events and calls the page back, so the box follows the current row. The
 * dataset belongs to the ledger module and not to the page, so methods check that the module
 * exists before using it, and closing the page cancels an unposted row.
 */
#include "company/forms/QFLFirmaUct.h"

#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace pelorn::company {

namespace {

// Runs a change of the accounts; a refusal or failure is shown and the row
// stays as the ledger left it (a refused post stays in edit).
bool Reported(const std::function<void()>& change)
{
    // An EAbort stays silent, other exceptions show their text. The result matters to
    // FormatChosen, which has to put its box back after a failure; the buttons ignore it.
    try {
        change();
        return true;
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    } catch (const dataset::EDatabaseError& e) {
        MsgBoxError(QString(), e.message());
    } catch (const std::exception& e) {
        MsgBoxError(QString(), QString::fromUtf8(e.what()));
    }
    return false;
}

const QString kFormatHB = QStringLiteral("FormatHB");

// The value list's line "CODE ... description" split into its parts.
QString CodeOf(const QString& line) { return line.section(QStringLiteral(" ... "), 0, 0).trimmed(); }

}  // namespace

// Follows the current account row for the format box.
class TfmLFirmaUct::TRowLink : public dataset::TDataLink {
public:
    explicit TRowLink(TfmLFirmaUct& page) : m_page(page) {}

protected:
    // Opening or closing the table can change the grid's columns, so they are laid out again
    // before the box is set.
    void ActiveChanged() override
    {
        m_page.LayOutColumns();
        m_page.ShowFormatOfRow();
    }
    void DataSetChanged() override { m_page.ShowFormatOfRow(); }
    void RecordChanged(dataset::TField* field) override
    {
        // A null field is treated as a change of the whole record. A change of some other named
        // field cannot affect the box and is skipped.
        if (!field || field->FieldName().compare(kFormatHB, Qt::CaseInsensitive) == 0)
            m_page.ShowFormatOfRow();
    }
    // Starting or cancelling an insert changes whether there is a row to set a format for, and a
    // cancelled edit brings the former code back.
    void EditingChanged() override { m_page.ShowFormatOfRow(); }

private:
    // A plain reference is enough: the page owns the link through m_rowLink, so the link does not
    // outlive it.
    TfmLFirmaUct& m_page;
};

// The order of the names is the order of the columns on screen. A table field not named here stays
// hidden by LayOutColumns.
const QStringList& TfmLFirmaUct::AccountColumns()
{
    // The account, its bank, its statements and the home-banking settings.
    static const QStringList columns{
        QStringLiteral("NazevUctu"),
        QStringLiteral("BaUcet"),
        QStringLiteral("KodBanky"),
        QStringLiteral("SpecSym"),
        QStringLiteral("Hlavni"),
        QStringLiteral("ZkrNazev"),
        QStringLiteral("Misto"),
        QStringLiteral("IBAN"),
        QStringLiteral("SWIFT"),
        QStringLiteral("AdresaBanky"),
        QStringLiteral("DoklRada"),
        QStringLiteral("PouzivaHB"),
        kFormatHB,
        QStringLiteral("ZkrIdentifikace"),
        QStringLiteral("CisloKlienta"),
        QStringLiteral("CisloPobocky"),
        QStringLiteral("IntervalOd"),
        QStringLiteral("IntervalDo"),
        QStringLiteral("PevnaCastKlice"),
        QStringLiteral("CisloStanice"),
        QStringLiteral("IdentPorizovatele"),
        QStringLiteral("CestaProPP"),
        QStringLiteral("CestaKVypisu"),
        QStringLiteral("PresunoutVypisPoZprac"),
        QStringLiteral("CestaProPresunVypisu"),
        QStringLiteral("CestaKeKomunikSW"),
    };
    return columns;
}

TfmLFirmaUct::TfmLFirmaUct(QWidget* parent) : TfmFirmaAbsPage(parent), m_rowLink(std::make_unique<TRowLink>(*this))
{
    setObjectName(QStringLiteral("fmLFirmaUct"));
    FDBGridUcty = new TFDBGrid(PageArea());
    FDBGridUcty->setObjectName(QStringLiteral("FDBGridUcty"));
    // The format is chosen from the list below, never typed.
    FDBGridUcty->SetColumnReadOnly(kFormatHB, true);
    cbFormatHB = new QComboBox(PageArea());
    cbFormatHB->setObjectName(QStringLiteral("cbFormatHB"));
    cbFormatHB->setToolTip(QStringLiteral("Formát homebankingu účtu: formát souborů výpisů a příkazů banky"));
    cbFormatHB->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* formatLabel = new QLabel(QStringLiteral("&Formát HB:"), PageArea());
    formatLabel->setBuddy(cbFormatHB);
    btNovy = new QPushButton(QStringLiteral("&Nový účet"), PageArea());
    btNovy->setObjectName(QStringLiteral("btNovy"));
    btUlozit = new QPushButton(QStringLiteral("Uložit ú&čet"), PageArea());
    btUlozit->setObjectName(QStringLiteral("btUlozit"));
    btSmazat = new QPushButton(QStringLiteral("&Smazat účet"), PageArea());
    btSmazat->setObjectName(QStringLiteral("btSmazat"));
    auto* format = new QHBoxLayout;
    format->addWidget(formatLabel);
    format->addWidget(cbFormatHB);
    format->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btNovy);
    buttons->addWidget(btUlozit);
    buttons->addWidget(btSmazat);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(PageArea());
    layout->addWidget(FDBGridUcty, 1);
    layout->addLayout(format);
    layout->addLayout(buttons);
    connect(btNovy, &QPushButton::clicked, this, [this] { NewAccount(); });
    connect(btUlozit, &QPushButton::clicked, this, [this] { PostAccount(); });
    connect(btSmazat, &QPushButton::clicked, this, [this] { DeleteAccount(); });
    // The activated signal comes only from a choice by the user. ShowFormatOfRow sets the index by
    // code, which does not emit it, so showing a row never writes to that row.
    connect(cbFormatHB, qOverload<int>(&QComboBox::activated), this, [this](int index) { FormatChosen(index); });
    if (ledger::dmL) {
        FDBGridUcty->SetDataSource(&ledger::dmL->dsFirmaUct);
        // Attached only now, although the link was made in the initializer list: its callbacks use
        // the grid and the format box, which must exist by then.
        m_rowLink->SetDataSource(&ledger::dmL->dsFirmaUct);
        // The grid's columns are made anew whenever the table is read anew.
        if (QAbstractItemModel* model = FDBGridUcty->model())
            connect(model, &QAbstractItemModel::modelReset, this, [this] {
                // Queued so that the grid's own handling of the reset is finished first; hiding
                // and moving columns during the reset could be undone by it. With this as the
                // context, the call is dropped if the page is destroyed meanwhile.
                QMetaObject::invokeMethod(
                    this, [this] { LayOutColumns(); }, Qt::QueuedConnection);
            });
    }
    FillFormats();
    LayOutColumns();
    ShowFormatOfRow();
}

// The link is detached before the cancel, otherwise the dataset's events would call into a page
// being destroyed. The dataset lives on, so a row left in edit or insert would stay that way for
// its next user; cancelling discards the unposted values.
TfmLFirmaUct::~TfmLFirmaUct()
{
    m_rowLink->SetDataSource(nullptr);
    if (!ledger::dmL)
        return;
    dataset::TDataSet& table = ledger::dmL->taFirmaUct;
    if (table.State() == dataset::TDataSetState::dsEdit || table.State() == dataset::TDataSetState::dsInsert)
        table.Cancel();
}

dataset::TDataSource* TfmLFirmaUct::PageDataSource() { return ledger::dmL ? &ledger::dmL->dsFirmaUct : nullptr; }

// Leaves just the blank entry when the table is closed or the value list cannot be had.
// ShowFormatOfRow takes a count of one as the sign to try again later.
void TfmLFirmaUct::FillFormats()
{
    cbFormatHB->clear();
    // No format: the account is not read from the bank's files.
    cbFormatHB->addItem(QString(), QString());
    if (!ledger::dmL || !ledger::dmL->taFirmaUct.Active())
        return;
    dataset::TField* field = ledger::dmL->taFirmaUct.FindField(kFormatHB);
    QStringList lines;
    int current = -1;
    if (!field || !ledger::dmL->FillFieldCodeList(field, lines, current))
        return;
    // A line such as "ABC ... popis" is shown whole, with runs of spaces reduced to one, while the
    // item's data is the bare code "ABC" that goes into the field.
    for (const QString& line : lines)
        cbFormatHB->addItem(line.simplified(), CodeOf(line));
}

QStringList TfmLFirmaUct::OfferedFormats() const
{
    QStringList codes;
    // Starts at 1 because entry 0 is the blank choice.
    for (int i = 1; i < cbFormatHB->count(); ++i)
        codes << cbFormatHB->itemData(i).toString();
    return codes;
}

// Hides every column, then shows the listed ones from the left. For example NazevUctu goes to
// position 0 and BaUcet to 1. A name without a column does not advance the position, so no gap
// arises. Repeating the call gives the same layout.
void TfmLFirmaUct::LayOutColumns()
{
    const int count = FDBGridUcty->ColumnCount();
    QHeaderView* header = FDBGridUcty->horizontalHeader();
    for (int c = 0; c < count; ++c)
        FDBGridUcty->setColumnHidden(c, true);
    int visual = 0;
    for (const QString& name : AccountColumns())
        for (int c = 0; c < count; ++c) {
            const dataset::TField* field = FDBGridUcty->ColumnField(c);
            if (!field || field->FieldName().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            FDBGridUcty->setColumnHidden(c, false);
            // The index c is logical while moveSection works with visual positions. The current
            // position is asked for each time, because the earlier moves have already shifted the
            // sections.
            header->moveSection(header->visualIndex(c), visual++);
            break;
        }
}

void TfmLFirmaUct::ShowFormatOfRow()
{
    // Filling the list and reading the table may bring dataset events that lead back here; the
    // flag ends such a nested call at once.
    if (m_showing)
        return;
    m_showing = true;
    if (cbFormatHB->count() <= 1)
        FillFormats();
    dataset::TDataSet* table = ledger::dmL ? &ledger::dmL->taFirmaUct : nullptr;
    // A new account in an empty table counts as a row, so its format can be chosen before the
    // first post.
    const bool hasRow =
        table && table->Active() && (!table->IsEmpty() || table->State() == dataset::TDataSetState::dsInsert);
    QString code;
    if (hasRow)
        if (dataset::TField* field = table->FindField(kFormatHB))
            code = field->AsString().trimmed();
    int index = cbFormatHB->findData(code);
    if (index < 0) {
        // A code the program does not read (kept from older data): shown as
        // it stands until another is chosen.
        cbFormatHB->addItem(code, code);
        index = cbFormatHB->count() - 1;
    }
    cbFormatHB->setCurrentIndex(index);
    // Both conditions are needed: the page must be editable and there must be a row to receive the
    // code.
    cbFormatHB->setEnabled(m_editable && hasRow);
    m_showing = false;
}

void TfmLFirmaUct::FormatChosen(int index)
{
    if (!ledger::dmL || !ledger::dmL->taFirmaUct.Active() || index < 0)
        return;
    dataset::TDataSet& table = ledger::dmL->taFirmaUct;
    const QString code = cbFormatHB->itemData(index).toString();
    dataset::TField* field = table.FindField(kFormatHB);
    // Choosing the code the row already holds must not put the table into edit for nothing.
    if (!field || field->AsString().trimmed() == code)
        return;
    // The field can be set only in edit or insert, so a browsed row is switched to edit first. The
    // code goes only into the record's field here; PostAccount writes the row.
    const bool written = Reported([&] {
        if (table.State() != dataset::TDataSetState::dsEdit && table.State() != dataset::TDataSetState::dsInsert)
            table.Edit();
        field->SetAsString(code);
    });
    // After a refusal the box still displays the user's choice, so it is set back to what the
    // field holds.
    if (!written)
        ShowFormatOfRow();
}

// Unposted changes are cancelled before the refresh and are lost. Refilling the formats also
// removes codes that ShowFormatOfRow added for older rows, and its call at the end adds the
// current row's again if needed.
void TfmLFirmaUct::LoadPage()
{
    if (ledger::dmL && ledger::dmL->taFirmaUct.Active()) {
        dataset::TDataSet& table = ledger::dmL->taFirmaUct;
        if (table.State() == dataset::TDataSetState::dsEdit || table.State() == dataset::TDataSetState::dsInsert)
            table.Cancel();
        table.Refresh();
    }
    FillFormats();
    LayOutColumns();
    ShowFormatOfRow();
}

// Posts nothing and never refuses: accounts are written one by one through PostAccount and
// DeleteAccount, apart from the saving of the page.
bool TfmLFirmaUct::SavePage(QString& reason)
{
    reason.clear();
    return true;
}

void TfmLFirmaUct::SetEditable(bool editable)
{
    m_editable = editable;
    btNovy->setEnabled(editable);
    btUlozit->setEnabled(editable);
    btSmazat->setEnabled(editable);
    // The format box is not switched directly like the buttons, because its state depends on the
    // current row as well.
    ShowFormatOfRow();
}

void TfmLFirmaUct::NewAccount()
{
    if (!ledger::dmL || !ledger::dmL->taFirmaUct.Active())
        return;
    // Only starts a new row in the dataset. It is stored by PostAccount, or dropped if the page is
    // reloaded or closed first.
    Reported([] { ledger::dmL->taFirmaUct.Append(); });
}

void TfmLFirmaUct::PostAccount()
{
    if (!ledger::dmL || !ledger::dmL->taFirmaUct.Active())
        return;
    dataset::TDataSet& table = ledger::dmL->taFirmaUct;
    // A browsed row holds no changes, so there is nothing to post and no message is shown.
    if (table.State() != dataset::TDataSetState::dsEdit && table.State() != dataset::TDataSetState::dsInsert)
        return;
    Reported([&table] { table.Post(); });
}

// Asks before deleting, naming the account, with No as the default button. An empty table is
// turned away first, since there would be no row to name.
void TfmLFirmaUct::DeleteAccount()
{
    if (!ledger::dmL || !ledger::dmL->taFirmaUct.Active() || ledger::dmL->taFirmaUct.IsEmpty())
        return;
    dataset::TDataSet& table = ledger::dmL->taFirmaUct;
    // Asked only of a user who may delete it.
    if (const QString refusal = FirmaSettingsRefusal(); !refusal.isEmpty()) {
        MsgBoxError(QString(), refusal);
        return;
    }
    const QString name = table.FieldByName(QStringLiteral("NazevUctu"))->Value().toString();
    if (MsgBoxQuestion(QString(), QStringLiteral("Smazat bankovní účet %1?").arg(name), MB_YESNO | MB_DEFBUTTON2) !=
        IDYES)
        return;
    // The dataset may still refuse the deletion by an exception, which Reported shows.
    Reported([&table] { table.Delete(); });
}

}  // namespace pelorn::company
