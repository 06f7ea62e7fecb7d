/*
 * Shows the currencies with a second grid of dated rates under the editors. The constructor builds
 * both grids' column lists and binds each grid to its own source in the data module. FormCreate
 * then registers both sources before the base class completes the window.
 */
#include "ledger/forms/QFLMeny.h"

#include "foundation/forms/FDBGrids.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QLAgendas.h"

#include <QFormLayout>
#include <QLabel>

namespace pelorn::ledger {

QPointer<TfmLMeny> fmLMeny;

TfmLMeny::TfmLMeny(QWidget* parent) : TfmLRegister(LedgerAgenda("TfmLMeny"), parent)
{
    setObjectName(QStringLiteral("fmLMeny"));
    setWindowTitle(QStringLiteral("Měny"));
    TdmL& dm = Module();
    AddEdit(&dm.dsMeny, QStringLiteral("Mena"), QStringLiteral("&Měna"));
    AddEdit(&dm.dsMeny, QStringLiteral("Nazev"), QStringLiteral("&Název"));
    AddEdit(&dm.dsMeny, QStringLiteral("Mnozstvi"), QStringLiteral("Mno&žství"));
    AddEdit(&dm.dsMeny, QStringLiteral("Kurz"), QStringLiteral("&Kurz"));
    AddEdit(&dm.dsMeny, QStringLiteral("Stat"), QStringLiteral("&Stát"));
    AddEdit(&dm.dsMeny, QStringLiteral("NazevStatu"), QStringLiteral("Název s&tátu"));
    AddCheck(&dm.dsMeny, QStringLiteral("EMU"), QStringLiteral("&EMU"));
    // The rates grid lives in the detail panel and takes a whole row of the form, below its
    // heading.
    m_kurzy = new TFDBGrid(DetailPanel());
    m_kurzy->setObjectName(QStringLiteral("FDBGridKurzy"));
    m_kurzy->SetDataSource(&dm.dsMenyKurzy);
    m_kurzy->setMinimumHeight(90);
    DetailForm()->addRow(new QLabel(QStringLiteral("Kurzy měny"), DetailPanel()));
    DetailForm()->addRow(m_kurzy);
    // EMU has width 0, so it is shown without a width being set.
    SetGridColumns(FDBGrid1(), {{QStringLiteral("Mena"), 45},
                                {QStringLiteral("Nazev"), 160},
                                {QStringLiteral("Mnozstvi"), 60},
                                {QStringLiteral("Kurz"), 80},
                                {QStringLiteral("Stat"), 40},
                                {QStringLiteral("NazevStatu"), 130},
                                {QStringLiteral("EMU"), 0}});
    // Column lists are kept per grid, so this one is laid out again independently of the main
    // grid's.
    SetGridColumns(m_kurzy, {{QStringLiteral("Datum"), 90}, {QStringLiteral("Kurz"), 90}});
}

TfmLMeny::~TfmLMeny() = default;

void TfmLMeny::FormCreate()
{
    // Both sources have to be known before the inherited creation runs, the currencies ahead of
    // their rates.
    AddDataSource(&Module().dsMeny);
    AddDataSource(&Module().dsMenyKurzy);
    TfmLRegister::FormCreate();
}

bool ShowLMenyForm() { return ShowLRegisterForm(fmLMeny); }

}  // namespace pelorn::ledger
