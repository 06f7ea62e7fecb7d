/*
 * Shows the rows of the financial statements for editing and can load a shipped statement that the
 * company lacks. The constructor binds the editors and the grid columns to the data module's
 * source, so that module has to exist before the window is built. FormCreate hands the same source
 * to the base class and then hangs the loading command on the functions menu. The command goes
 * from a check of the company's database through the user's choice to the write and a refresh of
 * the table.
 */
#include "ledger/forms/QFLAlgoritmy.h"

#include "foundation/FMsgBoxes.h"
#include "framework/QFAbsDbMenu.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QLAgendas.h"
#include "ledger/data/QLVykazy.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>

namespace pelorn::ledger {

QPointer<TfmLAlgoritmy> fmLAlgoritmy;

TfmLAlgoritmy::TfmLAlgoritmy(QWidget* parent) : TfmLRegister(LedgerAgenda("TfmLAlgoritmy"), parent)
{
    setObjectName(QStringLiteral("fmLAlgoritmy"));
    setWindowTitle(QStringLiteral("Algoritmy výkazů"));
    TdmL& dm = Module();
    AddEdit(&dm.dsAlgoritmy, QStringLiteral("VykazId"), QStringLiteral("&Výkaz"));
    AddEdit(&dm.dsAlgoritmy, QStringLiteral("Radek"), QStringLiteral("Řá&dek"));
    AddEdit(&dm.dsAlgoritmy, QStringLiteral("Spec"), QStringLiteral("&Sloupec (B, K)"));
    AddCheck(&dm.dsAlgoritmy, QStringLiteral("Tisk"), QStringLiteral("Ve &zkráceném rozsahu"));
    AddEdit(&dm.dsAlgoritmy, QStringLiteral("Oznaceni"), QStringLiteral("&Označení"));
    AddEdit(&dm.dsAlgoritmy, QStringLiteral("Text"), QStringLiteral("&Text"));
    AddEdit(&dm.dsAlgoritmy, QStringLiteral("Vzorec"), QStringLiteral("V&zorec"));
    AddEdit(&dm.dsAlgoritmy, QStringLiteral("Hodnota"), QStringLiteral("&Hodnota"));
    AddEdit(&dm.dsAlgoritmy, QStringLiteral("MinulaHodnota"), QStringLiteral("&Minulé období"));
    // A width of 0, as for Tisk, still shows the column but leaves its width alone.
    SetGridColumns(FDBGrid1(), {{QStringLiteral("VykazId"), 45},
                                {QStringLiteral("Radek"), 45},
                                {QStringLiteral("Spec"), 30},
                                {QStringLiteral("Oznaceni"), 60},
                                {QStringLiteral("Text"), 260},
                                {QStringLiteral("Vzorec"), 220},
                                {QStringLiteral("Hodnota"), 95},
                                {QStringLiteral("MinulaHodnota"), 95},
                                {QStringLiteral("Tisk"), 0}});
}

TfmLAlgoritmy::~TfmLAlgoritmy() = default;

void TfmLAlgoritmy::FormCreate()
{
    // The inherited creation binds the grid to the main data source, so the source is added first.
    AddDataSource(&Module().dsAlgoritmy);
    TfmLRegister::FormCreate();
    // Without an editor menu the window opens all the same, only without the command.
    if (pmEditor()) {
        QAction* item =
            pmEditor()->FunctionsMenu()->addAction(QStringLiteral("&Načíst výkaz dodávaný s programem ..."));
        item->setObjectName(QStringLiteral("miNacistVykaz"));
        connect(item, &QAction::triggered, this, [this] { LoadShippedVykaz(); });
    }
}

// Returns true only after rows were written and the table was refreshed; no database, nothing
// missing, a cancelled choice and a write of zero rows each end in false.
bool TfmLAlgoritmy::LoadShippedVykaz()
{
    TdmL& dm = Module();
    db::Database* company = dm.dbS();
    if (!company)
        return false;
    QStringList missing;
    // Only the ids that fail the check are offered; the reason for the failure is not shown.
    for (const QString& id : ShippedVykazIds(dm.FirmaKind())) {
        QString reason;
        if (!CheckVykazAlgorithmExists(*company, id, reason))
            missing << id;
    }
    if (missing.isEmpty()) {
        MsgBoxInfo(QString(), QStringLiteral("Firma má všechny výkazy dodávané s programem."));
        return false;
    }
    QString id;
    if (ChooseVykazHook) {
        id = ChooseVykazHook(missing);
    } else {
        // The items keep the order of the missing ids, so the position of the picked text leads
        // back to its id: the third item has index 2 and yields missing[2].
        QStringList items;
        for (const QString& m : missing)
            items << m + QStringLiteral(" - ") + TVykazyDesc::GetTitle(m);
        bool ok = false;
        const QString item = QInputDialog::getItem(this, QStringLiteral("Načíst výkaz"), QStringLiteral("&Výkaz:"),
                                                   items, 0, false, &ok);
        if (ok)
            id = missing.value(items.indexOf(item));
    }
    if (id.isEmpty())
        return false;
    QString error;
    // The namespace is spelled out because the method of the same name would hide the free
    // function here.
    const int written = ledger::LoadShippedVykaz(*company, dm.FirmaKind(), id, error);
    if (written == 0) {
        MsgBoxInfo(QString(), error);
        return false;
    }
    // The rows were written through the database, so the open table is read again to show them.
    dm.taAlgoritmy.Refresh();
    return true;
}

bool ShowLAlgoritmyForm() { return ShowLRegisterForm(fmLAlgoritmy); }

}  // namespace pelorn::ledger
