/*
 * Lists the pension record sheets of the open company and turns the chosen ones into one XML
 * document that can be saved to a file. Opening the window loads a filtered table; the data source
 * feeds the grid and, on a change of record, the left memo with the sheet's stored body. Sending
 * collects bodies and captions, has the document built and keeps it in a member, which saving then
 * reuses. The window is reached through one opening function, which a report type also calls, and
 * it needs the payroll data module with an open company.
 */
#include "payroll/forms/QFMEldp.h"

#include "data/QAccessEntities.h"
#include "data/QboAccessRights.h"
#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FSysUtils.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMEldp.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "reports/data/QRepTypes.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace pelorn::payroll {

using namespace Qt::Literals::StringLiterals;

namespace {

// The QPointer turns null by itself when the window is destroyed, so the next opening creates a
// new window and never touches a dead one.
QPointer<TfmMELDP>& OpenEldpWindow()
{
    static QPointer<TfmMELDP> window;
    return window;
}

}  // namespace

TfmMELDP::TfmMELDP(QWidget* parent) : TfmAbsMdi(parent)
{
    setObjectName(u"fmMELDP"_s);
    SetCaptionText(u"Elektronické podání evidenčních listů důchodového pojištění"_s);
    m_table = std::make_unique<TFTable>();
    m_ds = std::make_unique<dataset::TDataSource>();
    m_ds->SetDataSet(m_table.get());

    auto* intro = new QLabel(
        u"Průvodce zobrazí seznam již vytvořených evidenčních listů. Odeslat lze jeden i více formulářů; více "
        u"formulářů vyberete klávesou F8. Tlačítko „Odeslat“ vytvoří export aktuálního nebo vybraných formulářů."_s,
        this);
    intro->setWordWrap(true);
    FDBGrid1 = new TFDBGrid(this);
    FDBGrid1->setObjectName(u"FDBGrid1"_s);
    FDBGrid1->SetReadOnly(true);
    FDBGrid1->SetDataSource(m_ds.get());
    mmBody = new QPlainTextEdit(this);
    mmBody->setObjectName(u"mmBody"_s);
    mmBody->setReadOnly(true);
    mmResult = new QPlainTextEdit(this);
    mmResult->setObjectName(u"mmResult"_s);
    mmResult->setReadOnly(true);
    for (QPlainTextEdit* memo : {mmBody, mmResult})
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* memos = new QSplitter(Qt::Horizontal, this);
    memos->addWidget(mmBody);
    memos->addWidget(mmResult);
    Button1 = new QPushButton(u"&Odeslat"_s, this);
    Button1->setObjectName(u"Button1"_s);
    btnSave = new QPushButton(u"&Uložit"_s, this);
    btnSave->setObjectName(u"btnSave"_s);
    Button2 = new QPushButton(u"&Zavřít"_s, this);
    Button2->setObjectName(u"Button2"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(btnSave);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(FDBGrid1, 1);
    layout->addWidget(memos, 1);
    layout->addLayout(buttons);
    resize(640, 480);

    // The dialog answers an empty string on cancel, which ButtonSaveClick takes as "save nothing";
    // a replacement must keep to that.
    ChooseFile = [this](const QString& proposed) {
        return QFileDialog::getSaveFileName(this, u"Uložit podání"_s, proposed, u"Soubory XML (*.xml)"_s);
    };
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { FormWindow()->close(); });
    // Only a notification without a field refreshes the body memo; one that names a single field
    // leaves it as it is.
    m_ds->OnDataChange = [this](dataset::TDataSource&, dataset::TField* field) {
        if (!field)
            ShowBody();
    };
}

// The grid is a child widget and is deleted by the base class, after the members m_ds and m_table
// are gone, so it must let go of the data source here. The handler is cleared before the table is
// detached, so that the detaching cannot call ShowBody on a half-destroyed window.
TfmMELDP::~TfmMELDP()
{
    FDBGrid1->SetDataSource(nullptr);
    m_ds->OnDataChange = nullptr;
    m_ds->SetDataSet(nullptr);
}

void TfmMELDP::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(data::EntityMesicniMzdy); }

void TfmMELDP::OpenForms()
{
    m_table->Close();
    m_table->SetDatabase(&dmM->SharedDb());
    m_table->SetTableName(u"Ktskp.DB"_s);
    // One condition for each definition, joined by "or": definitions A and B give (DefID='A') or
    // (DefID='B').
    QStringList filter;
    for (const QString& def : EldpDefinitions())
        filter << u"(DefID='%1')"_s.arg(def);
    m_table->SetFilter(filter.join(u" or "_s));
    m_table->SetFiltered(true);
    m_table->Open();
    const std::pair<QString, QString> shown[] = {{u"Period"_s, u"Období"_s},
                                                 {u"Caption"_s, u"Název"_s},
                                                 {u"Characteristics"_s, u"Popis"_s},
                                                 {u"UsrPozn"_s, u"Poznámka"_s}};
    // Every column is hidden first, so the grid shows just the four named below; a name the table
    // lacks is skipped.
    for (int i = 0; i < m_table->FieldCount(); ++i)
        m_table->Fields(i)->SetVisible(false);
    for (const auto& [name, label] : shown)
        if (dataset::TField* f = m_table->FindField(name)) {
            f->SetVisible(true);
            if (!label.isEmpty())
                f->SetDisplayLabel(label);
        }
    m_table->DataEvent(dataset::TDataEvent::deLayoutChange);
    ShowBody();
}

void TfmMELDP::ShowBody()
{
    mmBody->setPlainText(m_table->Active() && !m_table->IsEmpty() ? m_table->FieldByName(u"Body"_s)->AsString()
                                                                  : QString());
}

bool TfmMELDP::Button1Click()
{
    mmResult->clear();
    m_document.clear();
    QStringList bodies, captions;
    // Both lists grow together, so the same index means the same sheet. Caption "List" with note
    // "oprava" gives "List oprava".
    const auto take = [&] {
        bodies << m_table->FieldByName(u"Body"_s)->AsString();
        captions << m_table->FieldByName(u"Caption"_s)->AsString() + u" "_s +
                        m_table->FieldByName(u"UsrPozn"_s)->AsString();
    };
    TMarkedRows& marks = m_table->MarkedRows();
    // Marked rows take precedence over the current one. Walking them moves the table's cursor, so
    // the bookmark brings the user back to the row they were on.
    if (m_table->Active() && marks.Count() > 0) {
        const dataset::TBookmark here = m_table->GetBookmark();
        for (bool ok = marks.First(); ok; ok = marks.Next())
            take();
        m_table->GotoBookmark(here);
    } else if (m_table->Active() && !m_table->IsEmpty()) {
        take();
    }
    QString document;
    // With no sheet to take, the lists arrive here empty. A refusal leaves m_document and the memo
    // empty, as both were cleared at the start.
    if (const dataset::TRefusal refusal = BuildReldpDocument(bodies, captions, document)) {
        MsgBoxError(QString(), refusal.Message());
        return false;
    }
    // Kept apart from the memo because QPlainTextEdit does not preserve CR LF line ends; saving
    // must use this string.
    m_document = document;
    mmResult->setPlainText(document);
    return true;
}

void TfmMELDP::ButtonSaveClick()
{
    // Button1Click runs only when no document is held, and it has already shown its refusal when
    // it returns false.
    if (m_document.isEmpty() && !Button1Click())
        return;
    const QString document = m_document;
    QString ico, year;
    if (m_table->Active() && !m_table->IsEmpty()) {
        const QString body = m_table->FieldByName(u"Body"_s)->AsString();
        ico = EldpFormValue(body, u"ICOrgce"_s);
        year = EldpFormValue(body, u"ZaRok"_s);
    }
    // The current row supplies the parts of the proposed name. A year that is not a number becomes
    // 0, while "2023" gives 2023.
    const QString file = ChooseFile(DefaultReldpFileName(ico, year.toInt()));
    if (file.isEmpty())
        return;
    if (const dataset::TRefusal refusal = SaveReldpFile(document, file))
        MsgBoxError(QString(), refusal.Message());
    else
        MsgBoxInfo(QString(), u"Data byla uložena do souboru %1"_s.arg(QDir::toNativeSeparators(file)));
}

// False covers both "nothing opened" and "newly opened", so callers must not read it as a failure.
bool ShowMELDPForm()
{
    if (!dmM || !dmM->IsFirmaOpen())
        return false;
    if (TfmMELDP* window = OpenEldpWindow()) {
        window->ShowAndActivate();
        return true;
    }
    TfmMELDP* window = shell::CreateForm<TfmMELDP>();
    if (!window)
        return false;
    // The window is recorded only after its table has opened. If that throws, the form is freed
    // and the exception passed on, so no half-loaded window is found by the next call.
    try {
        window->OpenForms();
    } catch (...) {
        shell::FreeForm(window);
        throw;
    }
    OpenEldpWindow() = window;
    window->ShowAndActivate();
    return false;
}

void RegisterMELDPReportType()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // The handler answers true whatever ShowMELDPForm returns, even when no company is open.
    reports::TReportTypes::Instance().Add(4262, [](reports::TrppInfo&) {
        ShowMELDPForm();
        return true;
    });
}

}  // namespace pelorn::payroll
