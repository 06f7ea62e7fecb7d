/*
 * Builds the register window over the shared depreciation rates. One table of columns feeds both
 * the detail editors and the grid, so the two show the same fields in the same order. The agenda
 * goes to the base class on construction, and the data source is attached in FormCreate.
 */
#include "assets/forms/QFJOdpSazby.h"

#include "data/DataModG.h"
#include "data/QAgendas.h"

namespace pelorn::assets {

using namespace Qt::Literals::StringLiterals;

QPointer<TfmJOdpSazby> fmJOdpSazby;

const data::TAgendaDef& OdpSazbyAgenda()
{
    static const data::TAgendaDef agenda{"TfmJOdpSazby", "miJOdpSazby", "ShowJOdpSazbyForm", 0, data::bkAllKinds, true};
    return agenda;
}

TfmJOdpSazby::TfmJOdpSazby(QWidget* parent) : TfmLRegister(OdpSazbyAgenda(), parent)
{
    setObjectName(u"fmJOdpSazby"_s);
    setWindowTitle(u"Odpisové sazby"_s);
    // The address of a member of dmG is taken without a test, so the general data module must
    // exist before the window is made; ShowJOdpSazbyForm checks that first and returns false
    // without it.
    dataset::TDataSource* source = &data::dmG->dsOdpSazby;
    struct TColumn {
        const char* field;
        const char* label;
        int width;
    };
    const TColumn columns[] = {
        {"DatumOd", "&Platné od", 80},
        {"OdpSkupina", "&Odpisová skupina", 60},
        {"Nazev", "&Název", 160},
        {"DobaOdepisovani", "&Doba odepisování", 60},
        {"SazbaPrvniRok", "Sazba v 1. roce", 70},
        {"SazbaDalsiRoky", "Sazba v dalších letech", 70},
        {"SazbaZvysenaCena", "Sazba ze zvýšené ceny", 70},
        {"KoefPrvniRok", "Koeficient v 1. roce", 70},
        {"KoefDalsiRoky", "Koeficient v dalších letech", 70},
        {"KoefZvysCena", "Koeficient ze zvýšené ceny", 70},
    };
    TColumns grid;
    for (const TColumn& c : columns) {
        AddEdit(source, QString::fromLatin1(c.field), QString::fromUtf8(c.label));
        grid.push_back({QString::fromLatin1(c.field), c.width});
    }
    SetGridColumns(FDBGrid1(), std::move(grid));
}

TfmJOdpSazby::~TfmJOdpSazby() = default;

void TfmJOdpSazby::FormCreate()
{
    AddDataSource(&data::dmG->dsOdpSazby);
    TfmLRegister::FormCreate();
}

bool ShowJOdpSazbyForm() { return data::dmG && ledger::ShowLRegisterForm(fmJOdpSazby); }

}  // namespace pelorn::assets
