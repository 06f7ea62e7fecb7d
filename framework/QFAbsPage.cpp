/*
 * Lays out a page as nested widgets and passes a colour change down a chain: page, data sources,
 * their tables, then the grid of each table. The two settings methods are empty, so neither reads
 * or writes anything for a page.
 */
#include "framework/QFAbsPage.h"

#include "foundation/FDBTable.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "platform/dataset/TDataSource.h"

#include <QVBoxLayout>

namespace pelorn::shell {

TfmAbsPage::TfmAbsPage(QWidget* parent) : TfmAbs(parent)
{
    setObjectName(QStringLiteral("fmAbsPage"));
    resize(542, 326);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_sbAllPage = new TFScrollBox(this);
    m_sbAllPage->setObjectName(QStringLiteral("sbAllPage"));
    m_sbAllPage->setFrameShape(QFrame::NoFrame);
    // Makes the page area stretch with the scroll box; otherwise it would keep its own size.
    m_sbAllPage->setWidgetResizable(true);
    m_pageArea = new QWidget(m_sbAllPage);
    m_sbAllPage->setWidget(m_pageArea);
    layout->addWidget(m_sbAllPage);
}

TfmAbsPage::~TfmAbsPage() = default;

void TfmAbsPage::ReadSettings(TExIniFile& /*ini*/) {}

void TfmAbsPage::WriteSettings(TExIniFile& /*ini*/) {}

void TfmAbsPage::SetColorSel(TColor color)
{
    if (color == ColorSel())
        return;
    TfmAbs::SetColorSel(color);
    std::vector<dataset::TDataSource*> sources;
    CollectDataSources(sources);
    for (dataset::TDataSource* source : sources) {
        // The cast gives null both for a source without a data set and for another kind of data
        // set; such sources are skipped.
        auto* table = dynamic_cast<TFTable*>(source->DataSet());
        if (!table)
            continue;
        table->SetMarkColor(color);
        // Cells are painted on the viewport, so that is the widget to update.
        if (TFDBGrid* grid = FindGridOfDataSource(source))
            grid->viewport()->update();
    }
}

}  // namespace pelorn::shell
