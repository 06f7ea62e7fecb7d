#include "office/forms/EfmDetailHodnoty.h"

#include "foundation/FStrUtils.h"
#include "foundation/forms/FDBGrids.h"
#include "office/pivot/QPivotLayout.h"
#include "platform/dataset/TField.h"
#include "reports/data/QRepPrint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelorn::office {

TfmKDetailHodnoty::TfmKDetailHodnoty(QWidget* parent) : QDialog(parent), m_source(&Data)
{
    setObjectName(QStringLiteral("fmKDetailHodnoty"));
    setWindowTitle(QStringLiteral("Detail hodnoty"));
    auto* layout = new QVBoxLayout(this);
    auto* navigator = new QHBoxLayout;
    auto button = [this, navigator](const QString& text, const QString& hint) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(hint);
        navigator->addWidget(b);
        return b;
    };
    btFirst = button(QStringLiteral("|<"), QStringLiteral("První záznam"));
    btPrior = button(QStringLiteral("<"), QStringLiteral("Předchozí záznam"));
    btNext = button(QStringLiteral(">"), QStringLiteral("Další záznam"));
    btLast = button(QStringLiteral(">|"), QStringLiteral("Poslední záznam"));
    btPreview = button(QStringLiteral("Náhled"), QStringLiteral("Náhled tisku"));
    navigator->addStretch();
    layout->addLayout(navigator);
    connect(btFirst, &QToolButton::clicked, this, [this] { Data.First(); });
    connect(btPrior, &QToolButton::clicked, this, [this] { Data.Prior(); });
    connect(btNext, &QToolButton::clicked, this, [this] { Data.Next(); });
    connect(btLast, &QToolButton::clicked, this, [this] { Data.Last(); });
    connect(btPreview, &QToolButton::clicked, this, &TfmKDetailHodnoty::PreviewGrid);

    edFilter = new QLineEdit(this);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setPlaceholderText(QStringLiteral("Kliknutím zde definujete filtr"));
    edFilter->setClearButtonEnabled(true);
    layout->addWidget(edFilter);
    connect(edFilter, &QLineEdit::textChanged, this, &TfmKDetailHodnoty::SetFilterText);

    grDetail = new TFDBGrid(this);
    grDetail->setObjectName(QStringLiteral("grDetail"));
    grDetail->SetReadOnly(true);
    layout->addWidget(grDetail, 1);
    lbEmpty = new QLabel(QStringLiteral("Žádná data k zobrazení"), this);
    lbEmpty->setAlignment(Qt::AlignCenter);
    lbEmpty->hide();
    layout->addWidget(lbEmpty);
    lbFooter = new QLabel(this);
    lbFooter->setObjectName(QStringLiteral("lbFooter"));
    layout->addWidget(lbFooter);
    resize(760, 420);
}

TfmKDetailHodnoty::~TfmKDetailHodnoty()
{
    grDetail->SetDataSource(nullptr);
    Data.SetOnFilterRecord({});
}

void TfmKDetailHodnoty::Bind()
{
    Data.SetReadOnly(true);
    Data.SetOnFilterRecord([this](dataset::TDataSet& ds, bool& accept) {
        accept = m_filterText.isEmpty();
        for (int i = 0; !accept && i < ds.FieldCount(); ++i)
            accept = ds.Fields(i)->AsString().contains(m_filterText, Qt::CaseInsensitive);
    });
    grDetail->SetDataSource(&m_source);
    UpdateFooter();
}

void TfmKDetailHodnoty::SetFilterText(const QString& text)
{
    m_filterText = text.trimmed();
    Data.SetFiltered(false);
    Data.SetFiltered(!m_filterText.isEmpty());
    Data.First();
    UpdateFooter();
}

void TfmKDetailHodnoty::UpdateFooter()
{
    QStringList parts;
    for (const auto& [caption, sum] : PivotDetailSums(Data))
        parts << caption + QStringLiteral(": ") + FloatToStrGeneral(sum, QLatin1Char(','));
    lbFooter->setText(parts.join(QStringLiteral("   ")));
    lbEmpty->setVisible(Data.IsEmpty());
}

void TfmKDetailHodnoty::PreviewGrid()
{
    reports::PrintGridAutoReport(Data, QStringLiteral("Sestava detailu"), QStringLiteral("Žádná data k zobrazení"),
                                 true);
}

}  // namespace pelorn::office
