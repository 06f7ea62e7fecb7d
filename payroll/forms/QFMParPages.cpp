/*
 * Provides the payroll pages of the company settings, in two kinds that save differently. The
 * parameters page copies one row into its controls through a table of bindings, remembers the
 * values as loaded and stores them only when they differ. The posting pages have no copy: their
 * grids edit a table of the payroll data module, and since they all share that table, each one
 * sets its own filter when it is loaded or shown. The two functions at the end add the pages to
 * the settings and remove them.
 */
#include "payroll/forms/QFMParPages.h"

#include "foundation/forms/FDBGrids.h"
#include "framework/QGridViews.h"
#include "payroll/data/DataModM.h"
#include "platform/dataset/TField.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace pelorn::payroll {

using namespace Qt::Literals::StringLiterals;

namespace {

// The data module may not exist, so this check comes before each use of its tables here.
bool PayrollOpen() { return dmM && dmM->IsFirmaOpen(); }

// The box has no parent at first; adding it to the page's layout gives it one, and the box owns
// the returned grid.
QGridLayout* NewGroup(QVBoxLayout* page, const QString& caption)
{
    auto* box = new QGroupBox(caption);
    auto* grid = new QGridLayout(box);
    page->addWidget(box);
    return grid;
}

}  // namespace

// --- processing parameters ----------------------------------------------------------------------

TfmMParZprPage::TfmMParZprPage(QWidget* parent) : TfmFirmaAbsPage(parent)
{
    setObjectName(u"fmMParZpr"_s);
    auto* page = new QVBoxLayout(PageArea());
    // The next free row of the current group. AddRow advances it by reference, the check boxes by
    // row++, and each new group sets it back to 0.
    int row = 0;
    QGridLayout* obdobi = NewGroup(page, u"Zpracování"_s);
    AddRow(obdobi, row, u"Zpracovávaný rok:"_s, u"Rok"_s, TKind::Int);
    AddRow(obdobi, row, u"Zpracovávaný měsíc:"_s, u"Mesic"_s, TKind::Int);
    AddRow(obdobi, row, u"Den výplaty:"_s, u"DenVyplaty"_s, TKind::Int);
    AddRow(obdobi, row, u"Variabilní symbol OSSZ:"_s, u"VarSymUOSSZ"_s, TKind::Text, 10);
    // A check box carries its own caption, so it spans both the label and the control column.
    obdobi->addWidget(NewControl(u"MalaOrg"_s, TKind::Bool, 0, u"Malá organizace"_s), row++, 0, 1, 2);
    obdobi->addWidget(NewControl(u"NVOdvZa"_s, TKind::Bool, 0, u"Náhrady za nemoc odvádí zaměstnavatel"_s), row++, 0, 1,
                      2);
    AddRow(obdobi, row, u"Zaokrouhlení průměrného výdělku (řád):"_s, u"ZaokrPrumNahr"_s, TKind::Int);
    AddRow(obdobi, row, u"Minimální částka ročního zúčtování:"_s, u"RocZucMinCast"_s, TKind::Float);

    row = 0;
    QGridLayout* premie = NewGroup(page, u"Základ prémií"_s);
    // Gives four check boxes in rows 0 to 3, each bound to the field named first in its pair.
    for (const auto& [field, caption] :
         {std::pair{u"ZaklPremHodM"_s, u"Hodinová mzda"_s}, std::pair{u"ZaklPremMesM"_s, u"Měsíční mzda"_s},
          std::pair{u"ZaklPremUkolM"_s, u"Úkolová mzda"_s}, std::pair{u"ZaklPremPripl"_s, u"Příplatky"_s}})
        premie->addWidget(NewControl(field, TKind::Bool, 0, caption), row++, 0, 1, 2);

    row = 0;
    QGridLayout* uctovani = NewGroup(page, u"Účtování a přenos"_s);
    AddRow(uctovani, row, u"Dokladová řada pro zaúčtování:"_s, u"DoklRadaU"_s, TKind::Text, 5);
    AddRow(uctovani, row, u"Dokladová řada pro přenos do pohledávek a závazků:"_s, u"DoklRadaP"_s, TKind::Text, 5);
    AddRow(uctovani, row, u"Dokladová řada zákonného pojištění a srážek:"_s, u"DoklRadaZ"_s, TKind::Text, 5);
    for (const auto& [field, caption] :
         {std::pair{u"UctovatZaPrac"_s, u"Účtovat za každého pracovníka"_s},
          std::pair{u"Saldo331"_s, u"Saldokonto účtu 331"_s}, std::pair{u"Saldo366"_s, u"Saldokonto účtu 366"_s}})
        uctovani->addWidget(NewControl(field, TKind::Bool, 0, caption), row++, 0, 1, 2);

    row = 0;
    QGridLayout* uvazek = NewGroup(page, u"Úvazek, dovolená a příplatky"_s);
    AddRow(uvazek, row, u"Týdenní úvazek (dny):"_s, u"TydUvazDnu"_s, TKind::Float);
    AddRow(uvazek, row, u"Týdenní úvazek (hodiny):"_s, u"TydUvazHod"_s, TKind::Float);
    AddRow(uvazek, row, u"Základní výměra dovolené (dny):"_s, u"ZaklDovol"_s, TKind::Float);
    AddRow(uvazek, row, u"Přesčas (%):"_s, u"Prescas"_s, TKind::Float);
    AddRow(uvazek, row, u"Svátek (%):"_s, u"Svatek"_s, TKind::Float);
    AddRow(uvazek, row, u"Prostředí (Kč/hod):"_s, u"Prostredi"_s, TKind::Float);
    AddRow(uvazek, row, u"Noc (%):"_s, u"Noc"_s, TKind::Float);

    row = 0;
    QGridLayout* zakPoj = NewGroup(page, u"Zákonné pojištění"_s);
    AddRow(zakPoj, row, u"Sazba (promile):"_s, u"ZakPojSazba"_s, TKind::Float);
    AddRow(zakPoj, row, u"Způsob zaokrouhlení:"_s, u"ZakPojZpZaok"_s, TKind::Int);
    AddRow(zakPoj, row, u"Zaokrouhlení (řád):"_s, u"ZakPojZaok"_s, TKind::Int);
    page->addStretch(1);
}

// Creates the control and records its binding, so a field added through here is loaded, compared
// and saved with no further code. The size matters only for Text and the caption only for Bool.
// The object name is a prefix plus the field: "Rok" gives "seRok", "MalaOrg" gives "cbMalaOrg".
// The control has no parent until the caller puts it into a layout.
QWidget* TfmMParZprPage::NewControl(const QString& field, TKind kind, int size, const QString& caption)
{
    QWidget* control = nullptr;
    switch (kind) {
        case TKind::Text: {
            auto* edit = new QLineEdit;
            // AddRow's default size of 0 would let no character in, so text rows must pass their
            // length.
            edit->setMaxLength(size);
            edit->setObjectName(u"le"_s + field);
            control = edit;
            break;
        }
        case TKind::Bool:
            control = new QCheckBox(caption);
            control->setObjectName(u"cb"_s + field);
            break;
        case TKind::Int: {
            auto* spin = new QSpinBox;
            // The default range of 0 to 99 would clamp larger values, such as a year.
            spin->setRange(-99999, 99999);
            spin->setObjectName(u"se"_s + field);
            control = spin;
            break;
        }
        case TKind::Float: {
            auto* spin = new QDoubleSpinBox;
            spin->setRange(-999999999.0, 999999999.0);
            spin->setDecimals(2);
            spin->setObjectName(u"se"_s + field);
            control = spin;
            break;
        }
    }
    // The kind must match the class of the control, since LoadPage and Values cast by it without a
    // check.
    m_bindings.push_back({field, kind, control});
    return control;
}

void TfmMParZprPage::AddRow(QGridLayout* grid, int& row, const QString& label, const QString& field, TKind kind,
                            int size)
{
    grid->addWidget(new QLabel(label), row, 0);
    grid->addWidget(NewControl(field, kind, size), row, 1);
    ++row;
}

// The name must match exactly, including case.
QWidget* TfmMParZprPage::Control(const QString& fieldName) const
{
    for (const TBinding& b : m_bindings)
        if (b.Field == fieldName)
            return b.Control;
    return nullptr;
}

// Without an open company or a row, par stays null and the controls are set to empty, unchecked or
// zero. A field missing from the table is treated the same way.
void TfmMParZprPage::LoadPage()
{
    TFTable* par = nullptr;
    if (PayrollOpen()) {
        par = &dmM->taMParZpr;
        // Refreshed only while browsing, so a row being edited is left alone.
        if (par->State() == dataset::TDataSetState::dsBrowse)
            par->Refresh();
        if (par->IsEmpty())
            par = nullptr;
        else
            par->First();
    }
    for (const TBinding& b : m_bindings) {
        dataset::TField* field = par ? par->FindField(b.Field) : nullptr;
        switch (b.Kind) {
            case TKind::Text:
                static_cast<QLineEdit*>(b.Control)->setText(field ? field->AsString() : QString());
                break;
            case TKind::Bool:
                static_cast<QCheckBox*>(b.Control)->setChecked(field && field->AsBoolean());
                break;
            case TKind::Int:
                static_cast<QSpinBox*>(b.Control)->setValue(field ? field->AsInteger() : 0);
                break;
            case TKind::Float:
                static_cast<QDoubleSpinBox*>(b.Control)->setValue(field ? field->AsFloat() : 0.0);
                break;
        }
    }
    // The snapshot is taken from the controls, not from the fields. A value the control alters
    // does not count as a change: 7.126 shows as 7.13, and 7.13 is also what gets remembered.
    m_loaded = Values();
}

// The pairs come in the order the controls were created, so two results can be compared directly
// with ==, as CheckPage and SavePage do.
std::vector<std::pair<QString, QVariant>> TfmMParZprPage::Values() const
{
    std::vector<std::pair<QString, QVariant>> values;
    for (const TBinding& b : m_bindings) {
        QVariant value;
        switch (b.Kind) {
            case TKind::Text: {
                const QString text = static_cast<QLineEdit*>(b.Control)->text().trimmed();
                // Text is trimmed and an empty one becomes a null value: "AB " gives "AB", three
                // spaces give null. Blanks added around a text are therefore no change.
                value = text.isEmpty() ? QVariant() : QVariant(text);
                break;
            }
            case TKind::Bool:
                value = static_cast<QCheckBox*>(b.Control)->isChecked();
                break;
            case TKind::Int:
                value = static_cast<QSpinBox*>(b.Control)->value();
                break;
            case TKind::Float:
                value = static_cast<QDoubleSpinBox*>(b.Control)->value();
                break;
        }
        values.emplace_back(b.Field, value);
    }
    return values;
}

// An untouched page passes even with no company open; only changed values need one.
bool TfmMParZprPage::CheckPage(QString& reason)
{
    reason.clear();
    if (Values() == m_loaded || PayrollOpen())
        return true;
    reason = u"Není otevřena žádná firma."_s;
    return false;
}

bool TfmMParZprPage::SavePage(QString& reason)
{
    if (!CheckPage(reason))
        return false;
    // Past this point the values differ, and CheckPage has accepted that only with an open
    // company, so dmM is not null below.
    if (Values() == m_loaded)
        return true;
    // All the values are handed over, not just the changed ones. On a refusal m_loaded stays as it
    // was, so the page still counts as changed and can be saved again.
    const dataset::TRefusal refusal = dmM->StoreParZprValues(Values());
    if (refusal) {
        reason = refusal.Message();
        return false;
    }
    // A second save without further edits then stores nothing.
    m_loaded = Values();
    return true;
}

// --- posting rows -------------------------------------------------------------------------------

TfmMParUctPage::TfmMParUctPage(int typPar, QWidget* parent) : TfmFirmaAbsPage(parent), m_typPar(typPar)
{
    // The group number keeps the names apart: group 2 gives "fmMParUct2".
    setObjectName(u"fmMParUct%1"_s.arg(typPar));
    FDBGridUct = new TFDBGrid(PageArea());
    FDBGridUct->setObjectName(u"FDBGridUct"_s);
    auto* layout = new QVBoxLayout(PageArea());
    layout->addWidget(FDBGridUct, 1);
    // Every posting page connects to this same source. Without the data module the grid is left
    // without one.
    if (dmM)
        FDBGridUct->SetDataSource(&dmM->dsMParUct);
    shell::ShowGridColumns(FDBGridUct, {u"ID"_s, u"CaPopis"_s, u"Text"_s, u"Druh"_s, u"UcetMD"_s, u"ZpAUMD"_s,
                                        u"UcetD"_s, u"ZpAUD"_s, u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s, u"Firma"_s,
                                        u"VarSym"_s, u"KonSym"_s, u"SpecSym"_s, u"BaUcet"_s, u"KodBanky"_s});
}

QString TfmMParUctPage::PageCaption() const
{
    switch (m_typPar) {
        case 1:
            return u"Účtování mezd zaměstnanců"_s;
        case 2:
            return u"Účtování mezd společníků"_s;
        // Group 3, and any other number, gets this caption.
        default:
            return u"Přenos mezd do pohledávek a závazků"_s;
    }
}

// Also false when no company is open. The filter is set on the shared table, so it changes what
// the other posting pages would show.
bool TfmMParUctPage::ShowGroup() { return PayrollOpen() && dmM->FilterPostingParams(m_typPar); }

void TfmMParUctPage::LoadPage() { ShowGroup(); }

// Only a row still in edit or insert is left to post here. A refusal gives its own message and an
// abort a fixed text; other exceptions go on to the caller.
bool TfmMParUctPage::SavePage(QString& reason)
{
    reason.clear();
    if (!PayrollOpen() || !dataset::IsEditOrInsert(dmM->taMParUct.State()))
        return true;
    try {
        dmM->taMParUct.Post();
    } catch (const dataset::ERefused& e) {
        reason = e.Refusal().Message();
        return false;
    } catch (const dataset::EAbort&) {
        reason = u"Parametry účtování mezd nebyly uloženy."_s;
        return false;
    }
    return true;
}

dataset::TDataSource* TfmMParUctPage::PageDataSource() { return dmM ? &dmM->dsMParUct : nullptr; }

void TfmMParUctPage::SetEditable(bool editable)
{
    TfmFirmaAbsPage::SetEditable(editable);
    FDBGridUct->SetReadOnly(!editable);
}

// Another page may have set its own filter since this one was loaded. After a switch from group 1
// to group 2, the grid would still show the rows of group 1 without this call.
void TfmMParUctPage::showEvent(QShowEvent* event)
{
    TfmFirmaAbsPage::showEvent(event);
    ShowGroup();
}

void RegisterPayrollSettingsPages()
{
    company::RegisterFirmaSettingsPage(u"tsMzdy"_s, 600, [](QWidget* parent) { return new TfmMParZprPage(parent); });
    // Registers "tsMzdyUct1" to "tsMzdyUct3" with the numbers 601 to 603. The lambda captures
    // typPar by value, because the factory can run after the loop has ended.
    for (int typPar = 1; typPar <= 3; ++typPar)
        company::RegisterFirmaSettingsPage(u"tsMzdyUct%1"_s.arg(typPar), 600 + typPar,
                                           [typPar](QWidget* parent) { return new TfmMParUctPage(typPar, parent); });
}

// The names and the range of the loop must stay the same as in RegisterPayrollSettingsPages, or a
// page would remain registered.
void UnregisterPayrollSettingsPages()
{
    company::UnregisterFirmaSettingsPage(u"tsMzdy"_s);
    for (int typPar = 1; typPar <= 3; ++typPar)
        company::UnregisterFirmaSettingsPage(u"tsMzdyUct%1"_s.arg(typPar));
}

}  // namespace pelorn::payroll
