/*
 * Lays two edits and a two-column grid over one source of the data module, so a move in the grid
 * also changes what the edits show.
 */
#include "assets/forms/QFJKlasifikace.h"

#include "assets/data/DataModJ.h"
#include "assets/data/QJAgendas.h"

namespace pelorn::assets {

using namespace Qt::Literals::StringLiterals;

QPointer<TfmJKlasifikace> fmJKlasifikace;

TfmJKlasifikace::TfmJKlasifikace(QWidget* parent) : TfmLRegister(AssetAgenda("TfmJKlasifikace"), parent)
{
    setObjectName(u"fmJKlasifikace"_s);
    setWindowTitle(u"Klasifikace"_s);
    AddEdit(&dmJ->dsKlasifikace, u"Klasifikace"_s, u"&Klasifikace"_s);
    AddEdit(&dmJ->dsKlasifikace, u"Nazev"_s, u"&Název"_s);
    SetGridColumns(FDBGrid1(), {{u"Klasifikace"_s, 160}, {u"Nazev"_s, 360}});
}

TfmJKlasifikace::~TfmJKlasifikace() = default;

void TfmJKlasifikace::FormCreate()
{
    AddDataSource(&dmJ->dsKlasifikace);
    TfmLRegister::FormCreate();
}

// Without the data module this returns false before a window is made, since the constructor binds
// its edits to that module's source.
bool ShowJKlasifikaceForm() { return dmJ && ledger::ShowLRegisterForm(fmJKlasifikace); }

}  // namespace pelorn::assets
