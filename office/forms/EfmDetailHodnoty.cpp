#include "office/forms/EfmDetailHodnoty.h"

#include "foundation/FStrUtils.h"
#include "foundation/forms/FDBGrids.h"
#include "office/pivot/QPivotLayout.h"
#include "platform/dataset/TField.h"
#include "reports/data/QRepPrint.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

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

    pnFilterRow = new QWidget(this);
    pnFilterRow->setObjectName(QStringLiteral("pnFilterRow"));
    pnFilterRow->setFixedHeight(QLineEdit().sizeHint().height());
    lbFilterPrompt = new QLabel(QStringLiteral("Kliknutím zde definujete filtr"), pnFilterRow);
    lbFilterPrompt->setObjectName(QStringLiteral("lbFilterPrompt"));
    lbFilterPrompt->setAlignment(Qt::AlignCenter);
    lbFilterPrompt->setAutoFillBackground(true);
    // A click on the prompt reaches the field under it.
    lbFilterPrompt->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(pnFilterRow);

    grDetail = new TFDBGrid(this);
    grDetail->setObjectName(QStringLiteral("grDetail"));
    grDetail->SetReadOnly(true);
    layout->addWidget(grDetail, 1);
    QHeaderView* header = grDetail->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, &TfmKDetailHodnoty::PlaceFilterRow);
    connect(header, &QHeaderView::sectionMoved, this, &TfmKDetailHodnoty::PlaceFilterRow);
    connect(header, &QHeaderView::geometriesChanged, this, &TfmKDetailHodnoty::PlaceFilterRow);
    connect(grDetail->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TfmKDetailHodnoty::PlaceFilterRow);
    pnFilterRow->installEventFilter(this);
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
    Data.SetOnFilterRecord(
        [this](dataset::TDataSet& ds, bool& accept) { accept = PivotDetailRecordPasses(ds, m_filters); });
    grDetail->SetDataSource(&m_source);
    for (QLineEdit* editor : edFilters)
        delete editor;
    edFilters.clear();
    m_filters.clear();
    for (int c = 0; c < grDetail->ColumnCount(); ++c) {
        const dataset::TField* field = grDetail->ColumnField(c);
        auto* editor = new QLineEdit(pnFilterRow);
        editor->setObjectName(QStringLiteral("edFilter%1").arg(c));
        editor->setToolTip(field ? field->DisplayLabel() : QString());
        editor->installEventFilter(this);
        connect(editor, &QLineEdit::textChanged, this, [this, c](const QString& text) { SetColumnFilter(c, text); });
        edFilters.push_back(editor);
        m_filters.emplace_back(field ? field->FieldName() : QString(), QString());
    }
    lbFilterPrompt->raise();
    PlaceFilterRow();
    UpdateFilterPrompt();
    UpdateFooter();
}

void TfmKDetailHodnoty::SetColumnFilter(int column, const QString& text)
{
    if (column < 0 || column >= int(m_filters.size()))
        return;
    m_filters[size_t(column)].second = text;
    const bool any =
        std::any_of(m_filters.begin(), m_filters.end(), [](const auto& f) { return !f.second.trimmed().isEmpty(); });
    Data.SetFiltered(false);
    Data.SetFiltered(any);
    Data.First();
    UpdateFilterPrompt();
    UpdateFooter();
}

void TfmKDetailHodnoty::PlaceFilterRow()
{
    const QHeaderView* header = grDetail->horizontalHeader();
    const int left =
        grDetail->frameWidth() + (grDetail->verticalHeader()->isHidden() ? 0 : grDetail->verticalHeader()->width());
    const int width = grDetail->viewport()->width();
    for (int c = 0; c < int(edFilters.size()); ++c) {
        QLineEdit* editor = edFilters[size_t(c)];
        const int x = header->sectionViewportPosition(c);
        const int w = header->sectionSize(c);
        // A column scrolled out of sight takes its field along.
        const bool shown = !header->isSectionHidden(c) && w > 0 && x + w > 0 && x < width;
        editor->setVisible(shown);
        if (shown) {
            const int from = std::max(0, x), to = std::min(width, x + w);
            editor->setGeometry(left + from, 0, to - from, pnFilterRow->height());
        }
    }
    lbFilterPrompt->setGeometry(left, 0, width, pnFilterRow->height());
}

void TfmKDetailHodnoty::UpdateFilterPrompt()
{
    const bool used = std::any_of(edFilters.begin(), edFilters.end(),
                                  [](const QLineEdit* e) { return !e->text().isEmpty() || e->hasFocus(); });
    lbFilterPrompt->setVisible(!used);
}

bool TfmKDetailHodnoty::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pnFilterRow && event->type() == QEvent::Resize)
        PlaceFilterRow();
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        UpdateFilterPrompt();
    return QDialog::eventFilter(watched, event);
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
