/*
 * Shows and edits the price list: a warehouse tree limits the shared table taCenik, a grid lists
 * its items, pages edit the current one and further grids show its movements, reservations and
 * serial numbers. The constructor builds the widgets, FormCreate binds them to the data module,
 * and FormDestroy undoes the links and read-only states set on its shared tables. Changing the
 * tree node first posts the row in edit, then relinks the table. The bulk commands question the
 * user and go through RunBulk. NavigatorUpdating and m_syncing keep the window's own changes from
 * re-entering its handlers.
 */
#include "warehouse/forms/QFSCenik.h"

#include "warehouse/data/QSAgendas.h"
#include "warehouse/forms/QFSklOper.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FDBTable.h"
#include "foundation/FErrors.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordLocate.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FSpin.h"
#include "foundation/forms/FStdCtrls.h"
#include "invoicing/data/DataModS.h"
#include "invoicing/data/QSServiceSql.h"
#include "invoicing/forms/QFSelect.h"
#include "invoicing/forms/QSFormServices.h"
#include "invoicing/forms/QSkladPickers.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFAskInteger.h"
#include "framework/QFAskStr.h"
#include "framework/QFColors.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"
#include "documents/forms/QFCDocWindow.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace pelorn::warehouse::forms {

using dataset::TDataSetState;
using dataset::TField;
using invoicing::TdmS;
using namespace Qt::Literals::StringLiterals;

// The one open window, or null. ShowSCenikForm sets it, the destructor clears it, and the
// registered getter hands it to the other agendas.
QPointer<TfmSCenik> fmSCenik;

namespace {

// Holds the warehouse code on a tree node. The root "Vše" has no such data, so its code reads as
// empty text.
constexpr int kCenikSkladRole = Qt::UserRole + 1;
const QString kCenikCaption = u"Ceník"_s;

// Runs an action on a left click of the watched widget (a label).
class TCenikLabelClick : public QObject {
public:
    TCenikLabelClick(QObject* parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_action();
            // True ends the event here, so the label itself does not get the release.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

// Dereferences dmS without a test: callers check dmS or CenikFirmaOpen first.
TdmS& CenikDm() { return *invoicing::dmS; }
// True when a company is open and both data modules exist; the commands and node handlers return
// early without it.
bool CenikFirmaOpen() { return ledger::dmL && ledger::dmL->IsFirmaOpen() && invoicing::dmS; }

TCenikPictureDialog& PictureDialog()
{
    // Kept inside the function so that it is constructed at its first use, whichever of the setter
    // and ChoosePicture comes first.
    static TCenikPictureDialog dialog;
    return dialog;
}

QString ChoosePicture(const QString& folder)
{
    // A dialog set through SetCenikPictureDialog replaces the file dialog. An empty answer means
    // that nothing was chosen.
    if (PictureDialog())
        return PictureDialog()(folder);
    return QFileDialog::getOpenFileName(
        QApplication::activeWindow(), u"Načti obrázek"_s, folder,
        u"Obrázky (*.jpg *.jpeg *.bmp *.png);;JPEG (*.jpg *.jpeg);;Bitmapy (*.bmp);;PNG "
        u"(*.png)"_s);
}

// The picture within the room of the image, its proportions kept.
QPixmap FitPicture(const QImage& image, const QSize& room)
{
    if (image.isNull() || room.isEmpty())
        return {};
    // Compares the proportions by cross multiplication, in 64 bits so that large sides cannot
    // overflow. An image of 400 x 200 in a room of 120 x 90 gives 36000 > 24000, so it is scaled
    // to width 120 and becomes 120 x 60; one of 200 x 400 goes by height and becomes 45 x 90.
    // Images smaller than the room are enlarged.
    const bool wide = qint64(image.width()) * room.height() > qint64(image.height()) * room.width();
    return QPixmap::fromImage(wide ? image.scaledToWidth(room.width(), Qt::SmoothTransformation)
                                   : image.scaledToHeight(room.height(), Qt::SmoothTransformation));
}

// The columns of a list in their order; the others hidden.
void SetCenikColumns(TFDBGrid* grid, const QStringList& fields)
{
    dataset::TDataSet* ds = grid->DataSet();
    if (!ds || !ds->Active())
        return;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        if (TField* f = grid->ColumnField(c))
            grid->setColumnHidden(c, !fields.contains(f->FieldName(), Qt::CaseInsensitive));
    auto* header = grid->horizontalHeader();
    // The position advances just when a column is found, so a name the grid lacks leaves no gap.
    // Moving shifts the other sections, hence visualIndex is asked again for each column.
    int target = 0;
    for (const QString& name : fields)
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (TField* f = grid->ColumnField(c); f && f->FieldName().compare(name, Qt::CaseInsensitive) == 0) {
                header->moveSection(header->visualIndex(c), target++);
                break;
            }
}

// In this and the three lists below the order is the order on the screen, and a field left out is
// a hidden column.
const QStringList kCenikColumns = {u"PolozkaSkladu"_s, u"TypPolozky"_s,   u"Nazev"_s,
                                   u"Skupina"_s,       u"ObjednCislo"_s,  u"Jednotka"_s,
                                   u"NakupniCena"_s,   u"ProdejniCena"_s, u"ESazbaDPHp"_s};
const QStringList kPohybyColumns = {u"Datum"_s,        u"Doklad"_s,    u"caNazevOperace"_s, u"NazevPohybu"_s,
                                    u"Mnozstvi"_s,     u"Jednotka"_s,  u"JednotkovaCena"_s, u"caCelkem"_s,
                                    u"caZiskCelkem"_s, u"FirmaNazev"_s};
const QStringList kRezervaceColumns = {u"DatumRezervace"_s, u"caAgendaNazev"_s, u"caDoklad"_s, u"FirmaNazev"_s,
                                       u"Mnozstvi"_s,       u"Jednotka"_s,      u"JednCena"_s, u"caCelkem"_s};
const QStringList kVyrCisColumns = {u"DatumP"_s, u"AgendaP"_s, u"DokladP"_s, u"ZarukaDoP"_s, u"VyrCislo"_s,
                                    u"DatumV"_s, u"AgendaV"_s, u"DokladV"_s, u"ZarukaDoV"_s};

}  // namespace

// --- pictures --------------------------------------------------------------------------------------------------

void SetCenikPictureDialog(TCenikPictureDialog dialog) { PictureDialog() = std::move(dialog); }

QString CenikPicturePath(const QString& folder, const QString& fileName, QString* error)
{
    const QString name = fileName.trimmed();
    // The name must be a single path component. "." and ".." contain no separator and so need
    // their own tests; "sub/a.jpg" is refused, while " a.jpg " is accepted and loses its spaces.
    const bool plain = !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') &&
                       !name.contains(u'\\') && !name.contains(QChar(0));
    if (!plain) {
        if (error)
            *error =
                u"Název souboru s obrázkem „%1“ není platný: musí to být jen název souboru ve složce "
                u"s obrázky."_s.arg(fileName);
        return {};
    }
    // Checked after the name, so a bad name is reported even when no folder is set. Callers
    // recognise a refusal by the empty path; the error text is optional.
    if (folder.trimmed().isEmpty()) {
        if (error)
            *error = u"Nastavte adresář s obrázky v parametrech firmy"_s;
        return {};
    }
    return QDir(folder).filePath(name);
}

QImage LoadCenikPicture(const QString& path)
{
    QImageReader reader(path);
    // The format is taken from the bytes, not from the suffix: a PNG named a.jpg is read as PNG,
    // and a text file named a.jpg gives no image.
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    if (format != "jpeg" && format != "jpg" && format != "bmp" && format != "png")
        return {};
    // The size is asked before the pixels are decoded, so an image with a side over
    // kCenikPictureMaxSide is turned down without taking the memory for it.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kCenikPictureMaxSide || size.height() > kCenikPictureMaxSide)
        return {};
    return reader.read();
}

// --- the margins dialog ----------------------------------------------------------------------------------------

TfmSCenikMarze::TfmSCenikMarze(const double margins[5], QWidget* parent) : QDialog(parent)
{
    setObjectName(u"fmSCenikMarze"_s);
    setWindowTitle(u"Vyberte marže pro přepočet ceníku"_s);
    auto* layout = new QGridLayout(this);
    const QString labels[5] = {u"Marže základní prodejní ceny"_s, u"Marže dealerské ceny D1"_s,
                               u"Marže dealerské ceny D2"_s, u"Marže dealerské ceny D3"_s,
                               u"Marže dealerské ceny D4"_s};
    // Index 0 is the base selling price and 1 to 4 are the dealer prices D1 to D4. PrepocetPC
    // fills its array in the same order and Read returns it so.
    for (int i = 0; i < 5; ++i) {
        edMarze[i] = new QDoubleSpinBox(this);
        edMarze[i]->setObjectName(u"edMarze%1"_s.arg(i));
        // The range must come before the value: a QDoubleSpinBox starts with 0 to 99.99 and would
        // cut a margin of 150 to 99.99.
        edMarze[i]->setRange(-1000, 100000);
        edMarze[i]->setDecimals(2);
        edMarze[i]->setValue(margins[i]);
        auto* label = new QLabel(labels[i], this);
        label->setBuddy(edMarze[i]);
        layout->addWidget(label, i, 0);
        layout->addWidget(edMarze[i], i, 1);
    }
    cbVsechny = new QCheckBox(u"Změnu cen provést u všech záznamů"_s, this);
    cbVsechny->setObjectName(u"cbVsechny"_s);
    cbPricist = new QCheckBox(u"Upravit stav na kartách o zadané hodnoty"_s, this);
    cbPricist->setObjectName(u"cbPricist"_s);
    layout->addWidget(cbVsechny, 5, 0, 1, 2);
    layout->addWidget(cbPricist, 6, 0, 1, 2);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole)->setObjectName(u"btOK"_s);
    buttons->addButton(u"Storno"_s, QDialogButtonBox::RejectRole)->setObjectName(u"btStorno"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 7, 0, 1, 2);
}

// Overwrites all the arguments, so it is called after the dialog was accepted; after a cancel the
// caller's values stay as they were.
void TfmSCenikMarze::Read(double margins[5], bool& allRows, bool& add) const
{
    for (int i = 0; i < 5; ++i)
        margins[i] = edMarze[i]->value();
    allRows = cbVsechny->isChecked();
    add = cbPricist->isChecked();
}

// --- the window ------------------------------------------------------------------------------------------------

TfmSCenik::TfmSCenik(QWidget* parent) : TfmAbsDbNvg(parent)
{
    setObjectName(u"fmSCenik"_s);
    setWindowTitle(u"Ceník "_s);
    resize(820, 600);
    // Binds editors to the data module's source, so dmS must exist before the window is
    // constructed; ShowSCenikForm checks that.
    BuildDetail();
}

TfmSCenik::~TfmSCenik()
{
    // Cleared here already, before the base destructors run. The comparison leaves the pointer
    // alone when it refers to another window.
    if (fmSCenik == this)
        fmSCenik = nullptr;
}

void TfmSCenik::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(WarehouseAgenda("TfmSCenik").Entity); }

// One section per company: "SCenik-" followed by its Oznaceni. The last entered values, the tree
// node and the last picked item are therefore remembered separately for each company.
QString TfmSCenik::GetIniSection()
{
    const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    return u"SCenik-"_s + (firma ? firma->Oznaceni() : QString());
}

shell::TfmAbsMdiData* TfmSCenik::OpenRegisterByName(const QString& className, bool& wasOpen, bool& found, bool create)
{
    return dynamic_cast<shell::TfmAbsMdiData*>(
        invoicing::forms::OpenSFormByClassName(className, wasOpen, create, found));
}

bool TfmSCenik::GetLookupForField(TField* field, QString& formClass, QString& fields)
{
    // The department is shown by name but chosen from the register TfmESkupiny. The dataset is
    // compared too, so a field of the same name in another table goes to the base class.
    if (field && field->FieldName() == u"EOddeleniNazev"_s && invoicing::dmS &&
        field->DataSet() == &CenikDm().taCenik) {
        formClass = u"TfmESkupiny"_s;
        fields = u"Oddeleni"_s;
        return true;
    }
    return TfmAbsDbNvg::GetLookupForField(field, formClass, fields);
}

void TfmSCenik::MapLookupFields(const QString& formClass, TField* field, QString& registerFields, QString& callerFields)
{
    if (field && field->FieldName() == u"EOddeleniNazev"_s &&
        formClass.compare(u"TfmESkupiny"_s, Qt::CaseInsensitive) == 0) {
        // The choice is stored as the register's Klic in EOddeleniID, not in the name field the
        // lookup was started from. For other fields the outputs stay untouched.
        registerFields = u"Klic"_s;
        callerFields = u"EOddeleniID"_s;
    }
}

// Finds an editor by the object name that AddPage and the header loop give it, "fed" and the field
// name. Null when no editor shows the field, which the callers test.
TFDBEdit* TfmSCenik::Edit(const QString& field) const { return findChild<TFDBEdit*>(u"fed"_s + field); }

// Lays out one page of the detail panel: the fields as label and editor, then the check boxes,
// filling columns of eight rows from the top. Each column takes two grid columns. On "paZakladni"
// the tenth field lands in row 1 of the second column, so its label is in grid column 2 and its
// editor in 3. Changing the order or count of the fields therefore moves everything behind them,
// including widgets that BuildDetail puts at fixed cells.
QWidget* TfmSCenik::AddPage(const QString& name, const QStringList& fields, const QStringList& checks)
{
    auto* page = new QWidget(m_pages);
    page->setObjectName(name);
    auto* layout = new QGridLayout(page);
    layout->setVerticalSpacing(2);
    layout->setContentsMargins(4, 2, 4, 2);
    dataset::TDataSource* source = &CenikDm().dsCenik;
    int row = 0, column = 0;
    const int perColumn = 8;
    for (const QString& field : fields) {
        auto* edit = new TFDBEdit(page);
        edit->setObjectName(u"fed"_s + field);
        edit->SetDataSource(source);
        edit->SetDataField(field);
        auto* label = new QLabel(field, page);
        label->setObjectName(u"la"_s + field);
        label->setBuddy(edit);
        layout->addWidget(label, row, column * 2);
        layout->addWidget(edit, row, column * 2 + 1);
        if (++row == perColumn) {
            row = 0;
            ++column;
        }
    }
    // Row and column go on from the fields, so the first box stands right under the last editor or
    // at the top of the next column.
    for (const QString& field : checks) {
        auto* box = new TFDBCheckBox(page);
        box->setObjectName(u"cb"_s + field);
        box->setText(field);
        box->SetDataSource(source);
        box->SetDataField(field);
        layout->addWidget(box, row, column * 2 + 1);
        if (++row == perColumn) {
            row = 0;
            ++column;
        }
    }
    // The row below the eight takes the spare height and keeps the editors together at the top.
    layout->setRowStretch(perColumn, 1);
    // The odd grid columns hold the editors and boxes, so they share the spare width while the
    // labels keep their own.
    for (int c = 1; c <= column * 2 + 1; c += 2)
        layout->setColumnStretch(c, 1);
    for (TFDBEdit* edit : page->findChildren<TFDBEdit*>())
        edit->setMinimumWidth(80);
    m_pages->addWidget(page);
    return page;
}

void TfmSCenik::BuildDetail()
{
    auto* layout = new QVBoxLayout(DetailPanel());
    layout->setContentsMargins(2, 2, 2, 2);
    auto* header = new QWidget(DetailPanel());
    header->setObjectName(u"paHlavicka"_s);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    dataset::TDataSource* source = &CenikDm().dsCenik;
    for (const auto& [field, caption] :
         {std::pair{u"PolozkaSkladu"_s, u"Položka"_s}, std::pair{u"TypPolozky"_s, u"Typ"_s},
          std::pair{u"CaTypPolozky"_s, QString()}, std::pair{u"Nazev"_s, u"Název"_s}}) {
        if (!caption.isEmpty())
            headerLayout->addWidget(new QLabel(caption, header));
        auto* edit = new TFDBEdit(header);
        edit->setObjectName(u"fed"_s + field);
        edit->SetDataSource(source);
        edit->SetDataField(field);
        if (field == u"CaTypPolozky"_s) {
            edit->setReadOnly(true);
            edit->setFocusPolicy(Qt::NoFocus);
        }
        // The type is one letter: each typed one is the item's type at once,
        // and the type's name beside it follows while the user types.
        if (field == u"TypPolozky"_s)
            connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
                // In browse state the text is not passed on, since there is no row in edit to take
                // it. textEdited comes from typing alone, so the setText in DataChange does not
                // lead back here.
                if (TField* f = edit->Field(); f && f->DataSet()->State() != TDataSetState::dsBrowse)
                    dataset::GuardedCall([&] { f->SetText(text); });
            });
        headerLayout->addWidget(edit, field == u"Nazev"_s ? 3 : 1);
    }
    layout->addWidget(header);
    // The bar stays without tabs until FirmaChanged knows which pages the company has.
    m_tabSet2 = new QTabBar(DetailPanel());
    m_tabSet2->setObjectName(u"TabSet2"_s);
    m_tabSet2->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_tabSet2);
    m_pages = new QStackedWidget(DetailPanel());
    m_pages->setObjectName(u"paStranky"_s);
    layout->addWidget(m_pages, 1);

    AddPage(
        u"paZakladni"_s,
        {u"Skupina"_s, u"Jednotka"_s, u"CarovyKod"_s, u"MnozstviJ1"_s, u"Jednotka1"_s, u"MnozstviJ2"_s, u"Jednotka2"_s,
         u"HmotnostKg"_s, u"ObvyklaZaruka"_s, u"ZarukaProdej"_s, u"CaVyskladMnozs"_s, u"Blokace"_s, u"SkladovaCena"_s,
         u"Mnozstvi"_s, u"CaHodnotaSkladu"_s, u"Objednano"_s, u"Rezervace"_s, u"MinMnozstvi"_s, u"CaPrepocetSkl"_s},
        {u"GenerovatPohyb"_s});
    AddPage(u"paCeny"_s,
            {u"NakupniCena"_s, u"Marze"_s,          u"Prirazka"_s, u"MC"_s,      u"ProdejniCena"_s, u"PocetMistZ"_s,
             u"PocetMistMC"_s, u"CaCenaPokladna"_s, u"CenaD1"_s,   u"MarzeD1"_s, u"CenaD2"_s,       u"MarzeD2"_s,
             u"CenaD3"_s,      u"MarzeD3"_s,        u"CenaD4"_s,   u"MarzeD4"_s, u"ESazbaDPHn"_s,   u"ESazbaDPHp"_s,
             u"CenaRecykl"_s,  u"AOdmeny"_s,        u"Rabat"_s},
            {u"ZaokrNahoruZ"_s, u"ZaokrNahoruMC"_s});
    if (QWidget* ceny = PagePanel(u"paCeny"_s)) {
        m_laCena = new QLabel(u" Cena "_s, ceny);
        m_laCena->setObjectName(u"laCena"_s);
        // The filter is a child of the label and goes with it. The click is open to everyone;
        // ServiceSqlConsole itself checks the user's right.
        m_laCena->installEventFilter(new TCenikLabelClick(m_laCena, [this] { ServiceSqlConsole(); }));
        // Row 8 is the stretching row that AddPage leaves without editors, so the label covers
        // none of them.
        static_cast<QGridLayout*>(ceny->layout())->addWidget(m_laCena, 8, 0, Qt::AlignTop | Qt::AlignLeft);
    }
    AddPage(u"paPS"_s,
            {u"Dodavatel"_s, u"NazevDodavatele"_s, u"ObjednCislo"_s, u"PosNakcena"_s, u"DatPosNakupu"_s,
             u"PosProdCena"_s, u"DatPosProdeje"_s, u"Ucet"_s, u"Poloha"_s, u"PovolenyUbytek"_s, u"TextRecykl"_s},
            {u"AktualizaceNC"_s, u"AktualizacePC"_s, u"AktualizaceDC"_s, u"AktualDodav"_s, u"ZakazRozpoctu"_s});
    if (QWidget* ps = PagePanel(u"paPS"_s)) {
        auto* updates = new QLabel(u"Aktualizovat ceník podle posledního nákupu:"_s, ps);
        updates->setObjectName(u"lblAktualizace"_s);
        updates->setWordWrap(true);
        auto* psLayout = static_cast<QGridLayout*>(ps->layout());
        // The page has eleven fields, so the first check box falls to row 3 of the second column.
        // This text takes the label cell beside it; another field on the page would part the two.
        psLayout->addWidget(updates, 3, 2);
    }
    QWidget* obrazek = AddPage(u"paObrazek"_s, {u"ObrFileName"_s});
    auto* obrLayout = static_cast<QGridLayout*>(obrazek->layout());
    m_lblPath = new QLabel(obrazek);
    m_lblPath->setObjectName(u"lblPath"_s);
    obrLayout->addWidget(m_lblPath, 1, 0, 1, 2);
    auto* nacti = new QPushButton(u"Načti"_s, obrazek);
    nacti->setObjectName(u"btnNacti"_s);
    connect(nacti, &QPushButton::clicked, this, [this] { LoadPictureCommand(); });
    obrLayout->addWidget(nacti, 2, 1);
    m_imObrazek = new QLabel(obrazek);
    m_imObrazek->setObjectName(u"imObrazek"_s);
    m_imObrazek->setMinimumSize(120, 90);
    m_imObrazek->setAlignment(Qt::AlignCenter);
    // The one field of this page takes row 0 of the first two grid columns, the path and the
    // button rows 1 and 2. The picture stands to the right over four rows.
    obrLayout->addWidget(m_imObrazek, 0, 2, 4, 1);
    AddPage(u"paEObchod"_s, {u"EOddeleniNazev"_s, u"EVyrobce"_s, u"EPopis"_s, u"EPridano"_s, u"EDodani"_s},
            {u"ENovinka"_s, u"EVyprodej"_s, u"ETip"_s, u"ENeodeslat"_s});
    AddPage(u"paIntrastat"_s, {u"IntraKod"_s, u"IntraStatZnak"_s, u"IntraKoefMJ"_s, u"IntraVlHmMJ"_s, u"IntraDoplMJ"_s,
                               u"IntraDopMJText"_s});
    // The counters the module keeps and the calculated values are shown, not typed.
    for (const char* field :
         {"Blokace", "Objednano", "Rezervace", "CaVyskladMnozs", "CaHodnotaSkladu", "CaPrepocetSkl", "CaCenaPokladna"})
        if (TFDBEdit* e = Edit(QString::fromLatin1(field))) {
            e->setEnabled(false);
            e->setFocusPolicy(Qt::NoFocus);
        }
    // The account is shown only to double-entry firms of method A.
    if (TFDBEdit* e = Edit(u"Ucet"_s)) {
        // Editor and label are kept together so that AdaptToFirma shows or hides both.
        m_ucetWidgets[0] = e;
        m_ucetWidgets[1] = findChild<QLabel*>(u"laUcet"_s);
    }
    // An index below 0 is what the bar reports when it has no tab left.
    connect(m_tabSet2, &QTabBar::currentChanged, this, [this](int index) {
        if (!IsLoadingOrDestroying() && index >= 0)
            ShowPage(index);
    });
    // Enter in the last field of a page goes on to the next page and its
    // first field.
    const auto toPage = [this](const QString& page, const QString& first) {
        return [this, page, first](QWidget*, QWidget*& next) {
            // The position is looked up by name at each key press because it depends on the
            // company's pages. If the page is missing, or its first field is missing or disabled,
            // next keeps the widget the caller proposed.
            const int index = int(m_pageNames.indexOf(page));
            if (index < 0)
                return;
            ShowPage(index);
            if (QWidget* w = PagePanel(page)->findChild<QWidget*>(first); w && w->isEnabled())
                next = w;
        };
    };
    for (const QString& field : {u"SkladovaCena"_s, u"MinMnozstvi"_s})
        if (TFDBEdit* e = Edit(field))
            e->OnKeyEnterPress = toPage(u"paCeny"_s, u"cbZaokrNahoruZ"_s);
    if (TFDBEdit* e = Edit(u"MC"_s))
        e->OnKeyEnterPress = toPage(u"paPS"_s, u"fedDodavatel"_s);

    // The lists of the item under the price list.
    auto* gridLayout = static_cast<QVBoxLayout*>(paGrid()->layout());
    // Inserted from position 1, behind the widget already first in the layout. The three lists
    // start hidden, and TabSet1Change shows the one whose tab is chosen.
    int at = 1;
    for (TFDBGrid** grid : {&m_grPohyby, &m_grRezervace, &m_grVyrCis}) {
        *grid = new TFDBGrid(paGrid());
        gridLayout->insertWidget(at++, *grid, 1);
        (*grid)->hide();
    }
    m_grPohyby->setObjectName(u"grPohyby"_s);
    m_grRezervace->setObjectName(u"grRezervace"_s);
    m_grVyrCis->setObjectName(u"grVyrCis"_s);
    // The order of these tabs is that of the grids in TabSet1Change and of the constants
    // tabSeznam, tabPohyby and tabRezervace; a tab moved here has to move there too.
    for (const QString& caption :
         {u"&Seznam"_s, u"&Pohyby"_s, u"Blokace, &rezervace a objednávky"_s, u"&Výrobní čísla"_s})
        TabSet1()->addTab(caption);
    TabSet1()->show();

    // The functions.
    QMenu* functions = pmEditor()->FunctionsMenu();
    // Creates a menu command and files it under its name. UpdateCommands uses the result of
    // Command without a null test, so a name changed here must be changed there as well.
    const auto add = [&](const QString& name, const QString& caption, const QString& hint, const QKeySequence& key,
                         void (TfmSCenik::*slot)()) {
        QAction* action = documents::forms::NewFunctionCommand(this, functions, name, caption, hint, key);
        connect(action, &QAction::triggered, this, slot);
        m_commands[name] = action;
    };
    add(u"miChangeGrid"_s, u"&Přepnout seznam/ pohyby"_s, {}, QKeySequence(Qt::Key_F7), &TfmSCenik::ChangeGrid);
    functions->addSeparator();
    add(u"miPrepocetPC"_s, u"Přepočet prodejních cen"_s, {}, {}, &TfmSCenik::PrepocetPC);
    add(u"miPrepoctiSKLCenu"_s, u"Přepočet skladové ceny"_s, {}, {}, &TfmSCenik::PrepoctiSklCenu);
    add(u"ZmenaSazbyDPH"_s, u"Změna sazby DPH"_s, u"Změna sazby DPH u vybraných položek"_s, {},
        &TfmSCenik::ZmenaSazbyDPH);
    add(u"miNaplnSklNak"_s, u"Naplnit skladovou cenu cenou nákupní"_s, {}, {}, &TfmSCenik::NaplnSklNak);
    add(u"miPrepStavuSkl"_s, u"Přepočet stavu skladu"_s, {}, {}, &TfmSCenik::PrepStavuSkl);
    add(u"miKopieCeniku"_s, u"Kopie ceníku"_s, {}, {}, &TfmSCenik::KopieCeniku);
    add(u"miFillUcty"_s, u"Hromadné naplnění účtů"_s, u"Podle obsahu mřížky naplní účet u karet"_s, {},
        &TfmSCenik::FillUcty);
    functions->addSeparator();
    add(u"miSouvisObj"_s, u"Otevřít objednávku"_s, {}, {}, &TfmSCenik::OpenReservationDocument);
    add(u"miSouvisSklOper"_s, u"Otevřít skladovou operaci"_s, {}, {}, &TfmSCenik::OpenMovementDocument);
    // Either menu brings the commands up to date as it opens, because they depend on the tree
    // node, the tab and the warehouse parameters of that moment.
    connect(pmEditor(), &QMenu::aboutToShow, this, &TfmSCenik::UpdateCommands);
    connect(functions, &QMenu::aboutToShow, this, &TfmSCenik::UpdateCommands);

    connect(twNavig(), &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
        // Changes made while the tree is being filled, while a node is being put back or while the
        // window loads are not the user's and are passed over.
        if (NavigatorUpdating || m_syncing || IsLoadingOrDestroying())
            return;
        bool allow = true;
        // The tree reports the change after it has happened, so a refusal has to be undone by
        // selecting the old node again; m_syncing keeps that step from coming back here as a new
        // change.
        NodeChanging(current, allow);
        if (!allow) {
            m_syncing = true;
            twNavig()->setCurrentItem(m_previousNode);
            m_syncing = false;
            return;
        }
        // Taken over just after the change was allowed, so it remains the node whose rows the
        // table shows.
        m_previousNode = current;
        NodeChanged();
    });
}

// Opens the warehouse register, whose rows the tree lists.
void TfmSCenik::NavigatorAction() { invoicing::forms::ShowModuleSForm(u"TfmSklady"_s); }

QAction* TfmSCenik::Command(const QString& name) const
{
    const auto it = m_commands.find(name);
    // Null for a name that was not added in BuildDetail.
    return it == m_commands.end() ? nullptr : it->second;
}

// Binds the built widgets to the data module in a fixed order: sources and defaults first, then
// the linked and opened tables, the texts from their fields, the tree, the base class, the columns
// and painting, and at the end the company's pages and the first node. SetCenikColumns does
// nothing on a closed dataset, so the tables must be open before it. What is changed on shared
// tables here has its counterpart in FormDestroy.
void TfmSCenik::FormCreate()
{
    TdmS& s = CenikDm();
    AddDataSource(&s.dsCenik);
    AddDataSource(&s.dsCenikP);
    AddDataSource(&s.dsCenikR);
    AddDataSource(&s.dsCenikV);
    fiMaster().SetDataSource(&s.dsCenik);
    FDBGrid1()->SetDataSource(&s.dsCenik);
    FDBGrid1()->SetFieldsInfo(&fiMaster());
    // The default a user asks a field for (Shift+F4) in the list and in
    // every editor of the item.
    const auto fill = [this](QObject*, dataset::TDataSet*, TField* field) { FillCenikDefault(field); };
    FDBGrid1()->OnDefaultDBValue = fill;
    for (TFDBEdit* edit : DetailPanel()->findChildren<TFDBEdit*>())
        edit->OnDefaultDBValue = fill;
    for (TFDBCheckBox* box : DetailPanel()->findChildren<TFDBCheckBox*>())
        box->OnDefaultDBValue = fill;
    // The item's reservations follow the price list; its serial numbers
    // are the data module's own detail of the price list.
    m_reservationIndex = s.taCenikR.IndexName();
    // The former index name was saved one step earlier so that FormDestroy can put it back on the
    // shared table.
    s.taCenikR.SetIndexName(u"ixPolozka"_s);
    s.taCenikR.SetMasterFields(u"Sklad;PolozkaSkladu"_s);
    s.taCenikR.SetMasterSource(&s.dsCenik);
    // Opened once the reservations are linked, so their first read is already limited to the
    // current item. Tables another window has opened stay as they are.
    for (TFTable* t : {&s.taCenik, &s.taCenikP, &s.taCenikR, &s.taCenikV})
        if (!t->Active())
            t->Open();
    // The supplementary unit of Intrastat is never typed here; the stock
    // price follows the valuation (ApplyStockPriceReadOnly). Both fields are
    // given back as they were when the window goes.
    for (const QString& name : {u"IntraDoplMJ"_s, u"SkladovaCena"_s})
        if (TField* f = s.taCenik.FindField(name))
            m_fieldsReadOnly.emplace_back(name, f->ReadOnly());
    // Set after the loop above has saved the field's former state; the other way round true would
    // be saved, and the field would stay read-only once the window is gone.
    if (TField* f = s.taCenik.FindField(u"IntraDoplMJ"_s))
        f->SetReadOnly(true);
    // The editors' labels are the fields' own; a few read as the page says.
    static const QHash<QString, QString> captions = {
        {u"GenerovatPohyb"_s, u"Odepisovat"_s},
        {u"ZaokrNahoruZ"_s, u"Základní cena:   zaokrouhlit nahoru"_s},
        {u"ZaokrNahoruMC"_s, u"Maloobchodní cena: zaokrouhlit nahoru"_s},
        {u"AktualizaceNC"_s, u"Nákupní cena"_s},
        {u"AktualizacePC"_s, u"Prodejní cena"_s},
        {u"AktualizaceDC"_s, u"Dealerské ceny"_s},
        {u"AktualDodav"_s, u"Dodavatel"_s},
        {u"ZakazRozpoctu"_s, u"Nerozpočítávat mezi ostatní položky při příjmu"_s},
        {u"ENeodeslat"_s, u"Odeslat"_s},
        {u"Ucet"_s, u"Účet"_s},
        {u"AOdmeny"_s, u"Autorská odměna"_s}};
    for (QLabel* label : m_pages->findChildren<QLabel*>()) {
        // The object name carries the field: "laUcet" gives "Ucet". A label whose rest names no
        // field, such as "laCena", keeps its text.
        const QString name = label->objectName().mid(2);
        if (!label->objectName().startsWith(u"la"_s) || label == m_lblPath)
            continue;
        if (const TField* f = s.taCenik.FindField(name))
            label->setText(captions.value(name, f->DisplayLabel()));
    }
    // The boxes follow the same rule with the prefix "cb"; the fixed captions win over the field's
    // own label.
    for (TFDBCheckBox* box : m_pages->findChildren<TFDBCheckBox*>()) {
        const QString name = box->objectName().mid(2);
        if (const TField* f = s.taCenik.FindField(name))
            box->setText(captions.value(name, f->DisplayLabel()));
    }
    // The discount is kept on the prices page but not shown.
    for (QWidget* w : {static_cast<QWidget*>(Edit(u"Rabat"_s)), m_pages->findChild<QWidget*>(u"laRabat"_s)})
        if (w)
            w->hide();
    m_grPohyby->SetDataSource(&s.dsCenikP);
    m_grRezervace->SetDataSource(&s.dsCenikR);
    m_grVyrCis->SetDataSource(&s.dsCenikV);
    // The tree has its own table object over the warehouses, so locating a warehouse for the
    // master link leaves the position of taSklady alone.
    NavigatorTable().SetDatabase(&s.SharedDatabase());
    NavigatorTable().SetTableName(s.taSklady.TableName());
    NavigatorTable().Open();
    // The nodes must exist before ReadSettings can choose among them; without a root it selects
    // nothing.
    FillWarehouseNavigator();
    TfmAbsDbNvg::FormCreate();
    SetCenikColumns(FDBGrid1(), kCenikColumns);
    SetCenikColumns(m_grPohyby, kPohybyColumns);
    SetCenikColumns(m_grRezervace, kRezervaceColumns);
    SetCenikColumns(m_grVyrCis, kVyrCisColumns);
    // A cancelled movement struck out, one that took the stock below zero
    // or broke the time order in red; the painted row's values are those the
    // grid's model already read for the row.
    struct TMovementStyle {
        bool StrikeOut = false, Red = false;
    };
    const auto movementStyle = [](TFDBGrid* grid, int row) {
        TMovementStyle style;
        // Without the data module or a model, and while the movements are not in browse state, the
        // row is painted plain.
        if (!invoicing::dmS || !grid->DataSetModel())
            return style;
        TFTable& t = invoicing::dmS->taCenikP;
        if (t.State() != TDataSetState::dsBrowse)
            return style;
        dataset::GuardedCall([&] {
            const auto read = [&] {
                style.StrikeOut = t.FieldByName(u"Stornovano"_s)->AsBoolean();
                style.Red =
                    t.FieldByName(u"AktStavSkl"_s)->AsFloat() < 0 || t.FieldByName(u"PorusCasPosl"_s)->AsBoolean();
            };
            // The current row is read from the table itself, any other through the record the
            // model holds, so painting does not move the table's position. A row without a record
            // stays plain.
            if (row == grid->DataSetModel()->CurrentRow()) {
                read();
                return;
            }
            if (const dataset::TRecordBuffer* rec = grid->DataSetModel()->RowRecord(row))
                t.WithRecord(*rec, read);
        });
        return style;
    };
    m_grPohyby->OnCalcCellFont = [movementStyle](TFDBGrid* grid, int, int row, QFont& font) {
        // Set in both cases, so the result does not depend on the font handed in.
        font.setStrikeOut(movementStyle(grid, row).StrikeOut);
    };
    m_grPohyby->OnCalcCellTextColor = [movementStyle](TFDBGrid* grid, int, int row, QColor& color) {
        if (movementStyle(grid, row).Red)
            color = QColor(Qt::red);
    };
    // Reservations of issued invoices on silver (not the selected cell).
    m_grRezervace->OnCalcCellColor = [](TFDBGrid* grid, int, int row, bool& highlighted, bool, QColor& background) {
        if (highlighted || !invoicing::dmS || !grid->DataSetModel())
            return;
        TFTable& t = invoicing::dmS->taCenikR;
        if (t.State() != TDataSetState::dsBrowse)
            return;
        dataset::GuardedCall([&] {
            const auto read = [&] {
                if (t.FieldByName(u"Agenda"_s)->AsString() == u"VF"_s)
                    background = QColor(0xC0, 0xC0, 0xC0);
            };
            if (row == grid->DataSetModel()->CurrentRow()) {
                read();
                return;
            }
            if (const dataset::TRecordBuffer* rec = grid->DataSetModel()->RowRecord(row))
                t.WithRecord(*rec, read);
        });
    };
    // Fills the page names and tabs. Before this ShowPage ignores every index, because the list of
    // pages is empty.
    FirmaChanged();
    TabSet1()->setCurrentIndex(tabSeznam);
    s.InvoiceCheckSwitches.CenikChecksOn = true;
    // The node the settings chose while the window was being made: the
    // price list follows it now.
    if (twNavig()->currentItem() == nullptr)
        twNavig()->setCurrentItem(twNavig()->topLevelItem(0));
    // The tree's handler passes over changes while the window loads, so the remembered node and
    // the table's link are brought up to date by hand.
    m_previousNode = twNavig()->currentItem();
    NodeChanged();
}

void TfmSCenik::FormDestroy()
{
    // Left on to the end, so that taking the tree apart does not relink the price list.
    NavigatorUpdating = true;
    if (invoicing::dmS) {
        TdmS& s = CenikDm();
        dataset::GuardedCall([&] {
            // Links are removed just when they are still this window's own. If another user of the
            // shared table has set its master source meanwhile, that one stays.
            if (s.taCenik.MasterSource() == &NavigatorSource()) {
                s.taCenik.SetMasterSource(nullptr);
                s.taCenik.SetMasterFields(QString());
                s.taCenik.SetIndexName(QString());
            }
            if (s.taCenikR.MasterSource() == &s.dsCenik) {
                s.taCenikR.SetMasterSource(nullptr);
                s.taCenikR.SetMasterFields(QString());
                s.taCenikR.SetIndexName(m_reservationIndex);
            }
            // Gives IntraDoplMJ and SkladovaCena back the read-only state saved in FormCreate.
            for (const auto& [name, readOnly] : m_fieldsReadOnly)
                if (TField* f = s.taCenik.FindField(name))
                    f->SetReadOnly(readOnly);
            // Without the links the tables can show all their rows again, and whoever else uses
            // them should see that. A table in edit or insert is not refreshed, so the open row is
            // kept.
            for (TFTable* t : {&s.taCenik, &s.taCenikR})
                if (t->Active() && t->State() == TDataSetState::dsBrowse)
                    t->Refresh();
        });
    }
    // The grid is detached from this window's field information and the lists below from the data
    // module's sources before the base class closes the window.
    FDBGrid1()->SetFieldsInfo(nullptr);
    for (TFDBGrid* grid : {m_grPohyby, m_grRezervace, m_grVyrCis})
        grid->SetDataSource(nullptr);
    TfmAbsDbNvg::FormDestroy();
}

// --- the tree --------------------------------------------------------------------------------------------------

void TfmSCenik::FillWarehouseNavigator()
{
    NavigatorUpdating = true;
    // Read before the nodes are cleared, since the code is stored on the current node.
    const QString remembered = SelectedSklad();
    try {
        ClearNavigator();
        auto* root = new QTreeWidgetItem(twNavig(), {u"Vše"_s});
        TdmS& s = CenikDm();
        db::Database& database = s.SharedDatabase();
        db::SqlBuilder q;
        q.raw(u"select "_s).identList({u"Sklad"_s, u"Nazev"_s}).raw(u" from "_s);
        q.ident(database.requireTable(s.taSklady.TableName()));
        q.append(db::SqlBuilder::orderBy({u"Sklad"_s}, {false}));
        // Read with a statement of its own, which moves no dataset. Warehouse "01" named "Hlavní"
        // appears as "01 ... Hlavní", with the bare code kept in the node's data for lookups.
        db::Statement st = database.prepare(q);
        while (st.next()) {
            auto* node = new QTreeWidgetItem(root, {u"%1 ... %2"_s.arg(st.text(0), st.text(1))});
            node->setData(0, kCenikSkladRole, st.text(0));
        }
        root->setExpanded(true);
    } catch (...) {
        // The flag has to drop on an error too, otherwise the tree would ignore each later choice
        // of the user.
        NavigatorUpdating = false;
        throw;
    }
    // Cleared before the selection, so that choosing the remembered node goes through the normal
    // handler and relinks the price list. If that warehouse no longer exists, SelectSklad falls
    // back to the root.
    NavigatorUpdating = false;
    if (twNavig()->topLevelItem(0))
        SelectSklad(remembered);
}

// Empty for the root as well as for no selection; both stand for the price list of all warehouses.
QString TfmSCenik::SelectedSklad() const
{
    const QTreeWidgetItem* item = twNavig()->currentItem();
    return item ? item->data(0, kCenikSkladRole).toString() : QString();
}

// Selects the node of a warehouse, or the root for an empty or unknown code. The answer tells
// whether the chosen node is current afterwards, not whether the code was found.
bool TfmSCenik::SelectSklad(const QString& sklad)
{
    QTreeWidgetItem* root = twNavig()->topLevelItem(0);
    if (!root)
        return false;
    QTreeWidgetItem* target = root;
    for (int i = 0; !sklad.isEmpty() && i < root->childCount(); ++i)
        if (root->child(i)->data(0, kCenikSkladRole).toString() == sklad) {
            target = root->child(i);
            break;
        }
    // The tree sends no signal for a node that is already current. If it became current while
    // signals were passed over, m_previousNode still differs and the change is made up for here.
    if (twNavig()->currentItem() == target) {
        if (target != m_previousNode) {
            m_previousNode = target;
            NodeChanged();
        }
        return true;
    }
    twNavig()->setCurrentItem(target);
    // Differs from the target when the row in edit could not be saved and the handler has put the
    // old node back.
    return twNavig()->currentItem() == target;
}

void TfmSCenik::NodeChanging(QTreeWidgetItem* /*current*/, bool& allow)
{
    if (!CenikFirmaOpen())
        return;
    // With nothing to save allow keeps the caller's true.
    TFTable& cenik = CenikDm().taCenik;
    if (cenik.State() != TDataSetState::dsEdit && cenik.State() != TDataSetState::dsInsert)
        return;
    // The row in edit is saved first; a refused save keeps the node.
    allow = dataset::GuardedCall([&] { cenik.Post(); });
}

// Makes the price list follow the tree: the root removes the link to a warehouse, any other node
// links the table to that warehouse through NavigatorTable. The marks and, where possible, the
// current row survive the change.
void TfmSCenik::NodeChanged()
{
    if (!CenikFirmaOpen())
        return;
    dataset::GuardedCall([&] {
        TFTable& cenik = CenikDm().taCenik;
        const QString sklad = SelectedSklad();
        // The marks stay on their rows while the view changes.
        const std::vector<TCenikKey> marked = TCenikBulk(CenikDm()).MarkedRows();
        // The controls are held until EnableControls at the end, so the grid does not follow the
        // relinking and the search for each marked row.
        cenik.DisableControls();
        if (sklad.isEmpty()) {
            cenik.SetMasterSource(nullptr);
            cenik.SetMasterFields(QString());
            cenik.SetIndexName(QString());
        } else {
            if (!NavigatorTable().Active())
                NavigatorTable().Open();
            // The link takes the warehouse from the current row of NavigatorTable, so that row has
            // to be found before the refresh.
            NavigatorTable().Locate(u"Sklad"_s, sklad);
            cenik.SetIndexName(QString());
            cenik.SetMasterFields(u"Sklad"_s);
            // The source is set last, when index and link field are already in place.
            cenik.SetMasterSource(&NavigatorSource());
        }
        cenik.Refresh();
        // The marks are rebuilt from the item keys collected before the change. A key that the new
        // view does not hold is not located and so gets no mark.
        cenik.MarkedRows().Clear();
        if (!marked.empty()) {
            // Locating the marked rows moves the table, so the row current after the refresh is
            // kept and returned to if its bookmark is still valid.
            const dataset::TBookmark here = cenik.GetBookmark();
            for (const TCenikKey& key : marked)
                if (cenik.Locate(u"Sklad;PolozkaSkladu"_s, QVariant(QVariantList{key.first, key.second})))
                    cenik.MarkedRows().SetMarked(true);
            if (cenik.BookmarkValid(here))
                cenik.GotoBookmark(here);
        }
        cenik.EnableControls();
    });
}

void TfmSCenik::RefreshNavigatorFor(TFTable* table)
{
    if (table && invoicing::dmS &&
        table->TableName().compare(invoicing::dmS->taSklady.TableName(), Qt::CaseInsensitive) == 0) {
        // Refreshed along with the tree, because NodeChanged locates the chosen warehouse in this
        // table and could miss one just added.
        NavigatorTable().Refresh();
        FillWarehouseNavigator();
    }
}

// --- pages -----------------------------------------------------------------------------------------------------

QStringList TfmSCenik::PageCaptions() const
{
    QStringList captions;
    for (int i = 0; i < m_tabSet2->count(); ++i)
        captions << m_tabSet2->tabText(i);
    return captions;
}

shell::TColor TfmSCenik::GetDefaultColorForm() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A screen of at most 8 bits has 256 colours or fewer, so the plain button colour is used
    // instead of the default one.
    if (screen && screen->depth() <= 8)
        return shell::clBtnFace;
    return TfmAbsDbNvg::GetDefaultColorForm();
}

void TfmSCenik::SetColorForm(shell::TColor color)
{
    TfmAbsDbNvg::SetColorForm(color);
    const QColor c = shell::ColorToQColor(color);
    for (QWidget* tabs : {static_cast<QWidget*>(TabSet1()), static_cast<QWidget*>(m_tabSet2)}) {
        if (!tabs)
            continue;
        QPalette pal = tabs->palette();
        pal.setColor(QPalette::Window, c);
        pal.setColor(QPalette::Button, c);
        tabs->setPalette(pal);
        // Without it Qt does not fill the widget's background with the palette colour set above.
        tabs->setAutoFillBackground(true);
    }
}

// Null for a name no page has; AddPage gives the names.
QWidget* TfmSCenik::PagePanel(const QString& name) const { return m_pages->findChild<QWidget*>(name); }

int TfmSCenik::CurrentPage() const { return m_tabSet2->currentIndex(); }

// Brings up the page at a tab position: the tab, the page, the focus on its first field and, for
// the picture page, the picture. The index counts the company's pages in m_pageNames, not those in
// the stacked widget, which holds all six whether the company uses them or not.
void TfmSCenik::ShowPage(int index)
{
    if (index < 0 || index >= m_pageNames.size())
        return;
    if (m_tabSet2->currentIndex() != index) {
        // The tab's own signal would call ShowPage a second time.
        const QSignalBlocker block(m_tabSet2);
        m_tabSet2->setCurrentIndex(index);
    }
    const QString name = m_pageNames.at(index);
    // Chosen by name because the positions differ: for a company without the e-shop, Intrastat is
    // tab 4 but page 5.
    m_pages->setCurrentWidget(PagePanel(name));
    // A page without an entry, here "paEObchod", is shown without moving the focus. The focus also
    // stays where it is until the window is visible.
    static const QHash<QString, QString> first = {{u"paZakladni"_s, u"fedSkupina"_s},
                                                  {u"paCeny"_s, u"cbZaokrNahoruZ"_s},
                                                  {u"paPS"_s, u"fedDodavatel"_s},
                                                  {u"paObrazek"_s, u"fedObrFileName"_s},
                                                  {u"paIntrastat"_s, u"fedIntraKod"_s}};
    if (const auto it = first.constFind(name); it != first.cend())
        if (QWidget* w = PagePanel(name)->findChild<QWidget*>(*it); w && w->isEnabled() && isVisible())
            w->setFocus();
    // The file is read when its page comes up; while the page stays up, DataSetChanged keeps the
    // picture in step with the row.
    if (name == u"paObrazek"_s)
        ShowPicture();
}

// The four lists share one place, so showing the chosen one hides the rest. An index outside 0 to
// 3 hides all of them. The focus moves only in a visible window.
void TfmSCenik::TabSet1Change(int newTab, bool& allowChange)
{
    if (!IsLoadingOrDestroying()) {
        TFDBGrid* grids[4] = {FDBGrid1(), m_grPohyby, m_grRezervace, m_grVyrCis};
        for (int i = 0; i < 4; ++i)
            grids[i]->setVisible(i == newTab);
        if (newTab >= 0 && newTab < 4 && isVisible())
            grids[newTab]->setFocus();
    }
    TfmAbsDbNvg::TabSet1Change(newTab, allowChange);
}

void TfmSCenik::ChangeGrid()
{
    // From the movements back to the list, and from any other tab, reservations and serial numbers
    // included, to the movements.
    TabSet1()->setCurrentIndex(TabSet1()->currentIndex() == tabPohyby ? tabSeznam : tabPohyby);
}

// --- pictures --------------------------------------------------------------------------------------------------

void TfmSCenik::ShowPicture()
{
    // Cleared first, so that each early return below leaves an empty frame and not the picture of
    // the previous item.
    m_imObrazek->clear();
    if (!CenikFirmaOpen() || !CenikDm().taCenik.Active() || CenikDm().taCenik.IsEmpty())
        return;
    const QString stored = CenikDm().taCenik.FieldByName(u"ObrFileName"_s)->AsString();
    if (stored.isEmpty())
        return;
    // The stored name passes the same check as a newly chosen one. A missing file or a refused
    // name shows nothing and gives no message, since this runs at each move between rows.
    const QString path = CenikPicturePath(invoicing::forms::GetPictureRootFolder(), stored);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    const QImage image = LoadCenikPicture(path);
    if (!image.isNull())
        m_imObrazek->setPixmap(FitPicture(image, m_imObrazek->size()));
}

void TfmSCenik::ServiceSqlConsole()
{
    // Users without the right get no dialog and no message.
    if (!invoicing::MayRunServiceSql(data::CurrentUser) || !invoicing::dmS)
        return;
    QString text;
    if (!invoicing::forms::InputTextDialog(u"Zadejte SQL příkazy"_s, text))
        return;
    if (text.trimmed().isEmpty()) {
        MsgBoxInfo(kCenikCaption, u"SQL příkaz je prázdný"_s);
        return;
    }
    // The statement goes past the agendas' rules and rights: asked once more.
    if (MsgBoxQuestion(kCenikCaption,
                       u"Zadaný příkaz SQL změní data firmy mimo pravidla a oprávnění programu.\n"
                       u"Chcete jej opravdu provést?"_s,
                       MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return;
    // The user is handed over together with the text. An outcome other than Done ends with its
    // message and leaves the list unrefreshed.
    const invoicing::TServiceSqlResult result =
        invoicing::RunServiceSql(invoicing::dmS->SharedDatabase(), data::CurrentUser, text);
    if (result.Result != invoicing::TServiceSqlResult::Outcome::Done) {
        MsgBoxError(kCenikCaption, result.Message);
        return;
    }
    // The price list shows what the statement left.
    dataset::GuardedCall([this] {
        TFTable& cenik = CenikDm().taCenik;
        // A refresh is left out while a row is being edited, so the typed values are kept.
        if (cenik.Active() && cenik.State() == TDataSetState::dsBrowse)
            cenik.Refresh();
    });
    MsgBoxInfo(kCenikCaption, result.Message);
}

void TfmSCenik::LoadPictureCommand()
{
    const QString folder = invoicing::forms::GetPictureRootFolder();
    if (folder.isEmpty()) {
        MsgBoxInfo(kCenikCaption, u"Nastavte adresář s obrázky v parametrech firmy"_s);
        return;
    }
    const QString chosen = ChoosePicture(folder);
    if (chosen.isEmpty())
        return;
    // Pictures lie in the picture folder: a file chosen elsewhere is looked
    // up there under its name.
    QString error;
    // Just the name goes on: a file chosen as "D:/foto/a.jpg" is looked up as "a.jpg" in the
    // picture folder and stored as "a.jpg", so the folder can be moved without touching the items.
    const QString name = QFileInfo(chosen).fileName();
    const QString path = CenikPicturePath(folder, name, &error);
    if (path.isEmpty()) {
        MsgBoxError(kCenikCaption, error);
        return;
    }
    if (!QFileInfo::exists(path)) {
        MsgBoxError(kCenikCaption, u"Nenalezen soubor s obrázkem: \n"_s + path);
        return;
    }
    const QImage image = LoadCenikPicture(path);
    m_imObrazek->clear();
    if (image.isNull())
        MsgBoxError(kCenikCaption, u"Formát obrázku není podporován."_s);
    else
        m_imObrazek->setPixmap(FitPicture(image, m_imObrazek->size()));
    dataset::GuardedCall([&] {
        TFTable& cenik = CenikDm().taCenik;
        // Starts an edit unless one is open and does not post it; the user can still cancel, and a
        // change of the tree node posts it through NodeChanging.
        if (cenik.State() != TDataSetState::dsEdit && cenik.State() != TDataSetState::dsInsert)
            cenik.Edit();
        cenik.FieldByName(u"ObrFileName"_s)->SetAsString(name);
    });
}

// --- company and settings --------------------------------------------------------------------------------------

bool TfmSCenik::WarehouseParamFlag(const QString& field) const
{
    if (!invoicing::dmS)
        return false;
    // A closed or empty parameter table and a missing field all count as switched off.
    TFTable& par = CenikDm().taSklPar;
    if (!par.Active() || par.IsEmpty())
        return false;
    const TField* f = par.FindField(field);
    return f && f->AsBoolean();
}

void TfmSCenik::FirmaChanged()
{
    if (!CenikFirmaOpen())
        return;
    if (ledger::dmL->IsHousehold()) {
        // Closed from the event loop, because this also runs inside FormCreate, while the window
        // is still being set up. The guarded pointer covers a window that is gone before the timer
        // fires.
        QTimer::singleShot(0, this, [self = QPointer<TfmSCenik>(this)] {
            if (self)
                self->close();
        });
        return;
    }
    // The pages this company has: the e-shop's and the Intrastat's only
    // when it uses them.
    m_pageNames = {u"paZakladni"_s, u"paCeny"_s, u"paPS"_s, u"paObrazek"_s};
    // Runs parallel to m_pageNames: the caption at a position belongs to the page name at the same
    // position, and both get their optional entries together.
    QStringList captions = {u"S&kladové údaje"_s, u"&Ceny"_s, u"&Doplňkové údaje"_s, u"&Obrázek"_s};
    if (WarehouseParamFlag(u"EObchod"_s)) {
        m_pageNames << u"paEObchod"_s;
        captions << u"&E-Obchod"_s;
    }
    if (ledger::dmL->FirmaBool(u"Intrastat"_s)) {
        m_pageNames << u"paIntrastat"_s;
        captions << u"&Intrastat"_s;
    }
    {
        // Emptying and refilling the bar changes its current tab several times; blocked, this does
        // not reach ShowPage with half a list.
        const QSignalBlocker block(m_tabSet2);
        while (m_tabSet2->count() > 0)
            m_tabSet2->removeTab(0);
        for (const QString& caption : captions)
            m_tabSet2->addTab(caption);
    }
    // The detail panel fits its pages to the room there is; the tabs keep
    // their own height.
    m_tabSet2->setMinimumHeight(m_tabSet2->sizeHint().height());
    AdaptToFirma();
    // Called by hand because the signals of the bar were blocked above.
    ShowPage(0);
}

void TfmSCenik::AdaptToFirma()
{
    if (!CenikFirmaOpen())
        return;
    const QString folder = invoicing::forms::GetPictureRootFolder();
    m_lblPath->setText(folder.isEmpty() ? u"Není vyplněn adresář s obrázky v parametrech firmy"_s : folder);
    QString metoda;
    CenikDm().GetSklParMetodaSkladu(metoda);
    // Both conditions must hold, so a double-entry company with another method does not see the
    // account either.
    const bool ucet = ledger::dmL->IsDoubleEntry() && metoda == u"A"_s;
    for (QWidget* w : m_ucetWidgets)
        if (w)
            w->setVisible(ucet);
    ApplyStockPriceReadOnly();
}

// With stock valuation on, receipts compute the price, so it must not be typed over; with it off
// the field is open. The state found before the window opened comes back in FormDestroy.
void TfmSCenik::ApplyStockPriceReadOnly()
{
    if (!CenikFirmaOpen())
        return;
    // The edit and the list's column follow the field.
    const bool oceneni = CenikDm().GetSklParOceneniSkladu();
    if (TField* f = CenikDm().taCenik.FindField(u"SkladovaCena"_s))
        f->SetReadOnly(oceneni);
}

void TfmSCenik::ReadSettings(TExIniFile& ini)
{
    TfmAbsDbNvg::ReadSettings(ini);
    const QString section = GetIniSection();
    m_last.TypPolozky = ini.ReadString(section, u"LastTypPolozky"_s, QString());
    m_last.Jednotka = ini.ReadString(section, u"LastJednotka"_s, QString());
    m_last.DPHn = ini.ReadFloat(section, u"LastDPHn"_s, 0);
    m_last.Prirazka = ini.ReadFloat(section, u"LastPrirazka"_s, 0);
    // The discount is kept under the key "LastRada". WriteSettings uses the same one; changing it
    // on one side would lose the stored value.
    m_last.Rabat = ini.ReadFloat(section, u"LastRada"_s, 0);
    const int selected = ini.ReadInteger(section, u"SelectedRada"_s, 1);
    if (QTreeWidgetItem* root = twNavig()->topLevelItem(0)) {
        // Limited to the last node: 0 is the root, 1 the first warehouse.
        const int index = std::clamp(selected, 0, root->childCount());
        // With three warehouses a stored 5 becomes 3, the last of them, and with none it becomes
        // 0, the root. The default of 1 selects the first warehouse when nothing is stored yet.
        SelectSklad(index == 0 ? QString() : root->child(index - 1)->data(0, kCenikSkladRole).toString());
    }
    SetNavigatorWidth(ini.ReadInteger(section, u"SplitbarPos"_s, NavigatorWidth()));
}

void TfmSCenik::WriteSettings(TExIniFile& ini)
{
    TfmAbsDbNvg::WriteSettings(ini);
    const QString section = GetIniSection();
    ini.WriteString(section, u"LastTypPolozky"_s, m_last.TypPolozky);
    ini.WriteString(section, u"LastJednotka"_s, m_last.Jednotka);
    ini.WriteFloat(section, u"LastDPHn"_s, m_last.DPHn);
    ini.WriteFloat(section, u"LastPrirazka"_s, m_last.Prirazka);
    ini.WriteFloat(section, u"LastRada"_s, m_last.Rabat);
    // Stores a position, not a code: the root is 0 and the first warehouse 1, matching what
    // ReadSettings expects. Adding or removing a warehouse can therefore shift the remembered
    // node.
    int index = 0;
    if (QTreeWidgetItem* item = twNavig()->currentItem())
        index = item->parent() ? item->parent()->indexOfChild(item) + 1 : 0;
    ini.WriteInteger(section, u"SelectedRada"_s, index);
    ini.WriteInteger(section, u"SplitbarPos"_s, NavigatorWidth());
}

void TfmSCenik::DataChange(dataset::TDataSource* source, dataset::TField* field)
{
    TfmAbsDbNvg::DataChange(source, field);
    // Goes on just for a change of a single field of the price list. In the loop below an editor
    // that has the focus is left alone, so a text being typed is not replaced.
    if (!invoicing::dmS || source != &CenikDm().dsCenik || !field)
        return;
    // The shown calculated values follow a change of the fields they are
    // computed from (the type's name as the type is typed, the stock value).
    if (!field->Calculated())
        for (TFDBEdit* edit : DetailPanel()->findChildren<TFDBEdit*>())
            if (const TField* shown = edit->Field(); shown && shown->Calculated() && !edit->hasFocus())
                edit->setText(shown->Text());
    // The values are remembered at the change itself, before the row is posted. AfterNewRecord and
    // FillCenikDefault propose them and WriteSettings keeps them for the next run.
    const QString name = field->FieldName();
    if (name == u"TypPolozky"_s)
        m_last.TypPolozky = field->AsString();
    else if (name == u"Jednotka"_s)
        m_last.Jednotka = field->AsString();
    else if (name == u"ESazbaDPHn"_s)
        m_last.DPHn = field->AsFloat();
    else if (name == u"Prirazka"_s)
        m_last.Prirazka = field->AsFloat();
    else if (name == u"Rabat"_s)
        m_last.Rabat = field->AsFloat();
}

void TfmSCenik::DataSetChanged(dataset::TDataSet* dataSet)
{
    TfmAbsDbNvg::DataSetChanged(dataSet);
    if (!invoicing::dmS || dataSet != &CenikDm().taCenik)
        return;
    // The bounds are tested because the bar has no current page while it is empty. On the other
    // pages the picture file is not read.
    if (CurrentPage() >= 0 && CurrentPage() < m_pageNames.size() && m_pageNames.at(CurrentPage()) == u"paObrazek"_s)
        ShowPicture();
}

void TfmSCenik::DataStateChanged(dataset::TDataSource* source)
{
    TfmAbsDbNvg::DataStateChanged(source);
    if (!invoicing::dmS || source != &CenikDm().dsCenik)
        return;
    const TDataSetState state = CenikDm().taCenik.State();
    // Reacts to the step into insert state, not to each notification within it. m_lastState is
    // updated after the call, so it is m_syncing, set inside AfterNewRecord, that blocks a second
    // entry while the fields are being filled.
    if (state == TDataSetState::dsInsert && m_lastState != TDataSetState::dsInsert && !m_syncing)
        AfterNewRecord();
    m_lastState = state;
}

// Proposes a value for a field: the last entered ones first, for ESazbaDPHp the row's own
// ESazbaDPHn, otherwise the warehouse parameters. An invalid variant means that there is no
// proposal. A remembered empty text or 0 is still a valid variant, so the later sources are not
// asked for those fields.
QVariant TfmSCenik::CenikDefaultValue(const QString& field) const
{
    if (field == u"TypPolozky"_s)
        return m_last.TypPolozky;
    if (field == u"Jednotka"_s)
        return m_last.Jednotka;
    if (field == u"ESazbaDPHn"_s)
        return m_last.DPHn;
    if (field == u"Prirazka"_s)
        return m_last.Prirazka;
    if (field == u"Rabat"_s)
        return m_last.Rabat;
    if (field == u"ESazbaDPHp"_s && invoicing::dmS && CenikDm().taCenik.Active())
        return CenikDm().taCenik.FieldByName(u"ESazbaDPHn"_s)->Value();
    QVariant value;
    if (invoicing::dmS && CenikDm().CenikParamDefault(field, value))
        return value;
    return {};
}

void TfmSCenik::FillCenikDefault(TField* field)
{
    // Fields of other tables are passed over, since the values belong to the price list alone.
    if (!field || !invoicing::dmS || field->DataSet() != &CenikDm().taCenik)
        return;
    // The window's own proposal comes first; the data module is asked when there is none.
    QVariant value = CenikDefaultValue(field->FieldName());
    if (!value.isValid())
        value = CenikDm().CenikFieldDefaultValue(field);
    // A default the module cannot propose (a selling price without margin
    // or surcharge) leaves the field as it is.
    if (value.isValid() && !value.isNull())
        field->SetValue(value);
}

void TfmSCenik::AfterNewRecord()
{
    // A new row starts with the values the user entered last; the margins
    // and rounding come from the warehouse parameters through the module.
    TFTable& cenik = CenikDm().taCenik;
    // Keeps DataStateChanged from starting this again while the fields are being set.
    m_syncing = true;
    dataset::GuardedCall([&] {
        if (!cenik.FieldByName(u"Nazev"_s)->IsNull())
            return;  // a row filled by a template or a copy
        // An empty text or, below, a 0 means that nothing is remembered, and the field keeps what
        // the new row already has.
        for (const QString& name : {u"TypPolozky"_s, u"Jednotka"_s})
            if (const QString value = CenikDefaultValue(name).toString(); !value.isEmpty())
                cenik.FieldByName(name)->SetAsString(value);
        // The remembered rate goes to both rate fields, as one value is kept for them.
        if (m_last.DPHn != 0) {
            cenik.FieldByName(u"ESazbaDPHn"_s)->SetAsFloat(m_last.DPHn);
            cenik.FieldByName(u"ESazbaDPHp"_s)->SetAsFloat(m_last.DPHn);
        }
        if (m_last.Prirazka != 0)
            cenik.FieldByName(u"Prirazka"_s)->SetAsFloat(m_last.Prirazka);
        if (m_last.Rabat != 0)
            cenik.FieldByName(u"Rabat"_s)->SetAsFloat(m_last.Rabat);
    });
    m_syncing = false;
}

// --- lookup ----------------------------------------------------------------------------------------------------

void TfmSCenik::SetLookupCaller(shell::TfmAbsMdiData* caller)
{
    {
        // Stands in a block of its own so that the ini file object is gone before the base class
        // runs.
        TExIniFile ini(GetIniFileName());
        m_lastPolozka = ini.ReadString(GetIniSection(), u"LastPolozka"_s, QString());
        m_lastSklad = ini.ReadString(GetIniSection(), u"LastSklad"_s, QString());
    }
    TfmAbsDbNvg::SetLookupCaller(caller);
    // Without a value the item picked last is current: after the caller's
    // own locate, which an empty value leaves alone.
    if (caller && caller->LookupValue().toString().isEmpty() && !m_lastPolozka.isEmpty())
        QTimer::singleShot(0, this, [self = QPointer<TfmSCenik>(this)] {
            // Window and data module may both be gone by the time the timer fires.
            if (!self || !invoicing::dmS)
                return;
            dataset::GuardedCall([&] {
                // The same item number can occur in several warehouses, so both parts of the key
                // are needed.
                CenikDm().taCenik.Locate(u"Sklad;PolozkaSkladu"_s,
                                         QVariant(QVariantList{self->m_lastSklad, self->m_lastPolozka}));
            });
        });
}

// When the window serves as a lookup, the picked item is stored before the base class handles the
// double click; SetLookupCaller goes back to it next time. Opened on its own, the window stores
// nothing.
void TfmSCenik::GridDoubleClicked()
{
    if (LookupCaller() && invoicing::dmS && CenikDm().taCenik.Active() && !CenikDm().taCenik.IsEmpty()) {
        const QString polozka = CenikDm().taCenik.FieldByName(u"PolozkaSkladu"_s)->AsString();
        if (!polozka.isEmpty()) {
            TExIniFile ini(GetIniFileName());
            ini.WriteString(GetIniSection(), u"LastPolozka"_s, polozka);
            ini.WriteString(GetIniSection(), u"LastSklad"_s, CenikDm().taCenik.FieldByName(u"Sklad"_s)->AsString());
        }
    }
    TfmAbsDbNvg::GridDoubleClicked();
}

void TfmSCenik::FormKeyDown(QKeyEvent* event)
{
    // The key is taken here and not passed on while a bulk command runs, so the base class does
    // not act on it.
    if (m_bulkRunning && event->key() == Qt::Key_Escape) {
        m_stopRequested = true;
        event->accept();
        return;
    }
    // Alt+P, Alt+S and Alt+R move the focus into a list that is already showing. With another tab
    // current there is no target, yet the key still counts as handled. The comparison wants Alt
    // alone, so Ctrl+Alt+P goes on to the base class.
    if (event->modifiers() == Qt::AltModifier) {
        const int tab = TabSet1()->currentIndex();
        TFDBGrid* target = nullptr;
        bool ours = true;
        switch (event->key()) {
            case Qt::Key_P:
                target = tab == tabPohyby ? m_grPohyby : nullptr;
                break;
            case Qt::Key_S:
                target = tab == tabSeznam ? FDBGrid1() : nullptr;
                break;
            case Qt::Key_R:
                target = tab == tabRezervace ? m_grRezervace : nullptr;
                break;
            default:
                ours = false;
        }
        if (ours) {
            if (target)
                target->setFocus();
            event->accept();
            return;
        }
    }
    TfmAbsDbNvg::FormKeyDown(event);
}

// --- the functions ---------------------------------------------------------------------------------------------

void TfmSCenik::UpdateCommands()
{
    if (!CenikFirmaOpen())
        return;
    const bool oceneni = CenikDm().GetSklParOceneniSkladu();
    QString metoda;
    CenikDm().GetSklParMetodaSkladu(metoda);
    // The two commands exclude each other: with valuation on the average stock price can be
    // recalculated, with it off the price can be filled from the purchase price.
    Command(u"miPrepoctiSKLCenu"_s)->setVisible(oceneni);
    Command(u"miNaplnSklNak"_s)->setVisible(!oceneni);
    // The copy goes into the selected warehouse, so it needs a node other than the root.
    Command(u"miKopieCeniku"_s)->setEnabled(!SelectedSklad().isEmpty());
    Command(u"miFillUcty"_s)->setEnabled(metoda == u"A"_s);
    // The related document is taken from the current row of a list, so each command works just on
    // the tab of its own list.
    Command(u"miSouvisObj"_s)->setEnabled(TabSet1()->currentIndex() == tabRezervace);
    Command(u"miSouvisSklOper"_s)->setEnabled(TabSet1()->currentIndex() == tabPohyby);
}

// Frame of the bulk commands: posts the row in edit, shows the progress bar and wait cursor, runs
// the work with a fresh TCenikBulk and passes on its answer. Posting first means the work meets no
// half-edited row. If the post is refused the answer is false with an empty error, and the callers
// then show their general failure text.
bool TfmSCenik::RunBulk(const std::function<bool(TCenikBulk& bulk, QString& error)>& work, QString& error)
{
    TFTable& cenik = CenikDm().taCenik;
    if (cenik.State() == TDataSetState::dsEdit || cenik.State() == TDataSetState::dsInsert)
        if (!dataset::GuardedCall([&] { cenik.Post(); }))
            return false;
    TCenikBulk bulk(CenikDm());
    QProgressBar* bar = ProgressBar1();
    // Reset for each run, so that a request left from an earlier one does not end this one.
    m_stopRequested = false;
    // The answer tells the bulk object whether to go on: false once m_stopRequested is set.
    bulk.SetProgress([this, bar](int position, int total) {
        // A maximum of 0 would turn the bar into Qt's busy indicator, so an empty set counts as
        // one step.
        bar->setMaximum(std::max(1, total));
        bar->setValue(position);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return !m_stopRequested;
    });
    bar->setValue(0);
    bar->show();
    m_bulkRunning = true;
    bool ok = false;
    {
        // The scope ends the wait cursor before the caller shows its message.
        TWaitCursorScope wait;
        ok = work(bulk, error);
    }
    m_bulkRunning = false;
    bar->hide();
    return ok;
}

// Answers 1 for the whole selected warehouse, 0 for the current item and -1 for a stop. The stop
// has already been reported here, so the callers just return on a negative value.
int TfmSCenik::AskWholeOrCurrent(const QString& text)
{
    const int answer = MsgBoxQuestion(
        kCenikCaption,
        text +
            u"\nChcete aktualizovat celý vybraný sklad nebo jen aktuální položku ceníku?\n\nAno, bude "
            u"aktualizován celý vybraný sklad\nNe, bude aktualizována pouze aktuální položka ceníku\nStorno, "
            u"operace bude přerušena"_s,
        MB_YESNOCANCEL);
    if (answer != IDYES && answer != IDNO) {
        MsgBoxError(kCenikCaption, TCenikBulk::StoppedText());
        return -1;
    }
    return answer == IDYES ? 1 : 0;
}

namespace {

// The outcome of a price command under "Ceník": a stop by the user or a
// refusal says what happened; any other failure the command's error text
// with the engine's message.
void ReportPriceCommand(bool ok, const QString& error)
{
    // An empty error, as after a refused post in RunBulk, gives the failure text without the blank
    // line and detail.
    if (ok)
        MsgBoxInfo(kCenikCaption, TCenikBulk::SuccessText());
    else if (error == TCenikBulk::StoppedText())
        MsgBoxError(kCenikCaption, error);
    else
        MsgBoxError(kCenikCaption, TCenikBulk::FailureText() + (error.isEmpty() ? QString() : u"\n\n"_s + error));
}

}  // namespace

// Offers the margins from the warehouse parameters for change and recalculates the selling prices
// with them. The changed margins hold for this run; nothing here writes them back to the
// parameters.
void TfmSCenik::PrepocetPC()
{
    if (!CenikFirmaOpen())
        return;
    TSRecord par;
    CenikDm().GetSklParCenikDefaults(par);
    double margins[5] = {par.Float(u"Marze"_s), par.Float(u"MarzeD1"_s), par.Float(u"MarzeD2"_s),
                         par.Float(u"MarzeD3"_s), par.Float(u"MarzeD4"_s)};
    bool allRows = false, add = false;
    {
        TfmSCenikMarze dialog(margins, this);
        if (dialog.exec() != QDialog::Accepted) {
            MsgBoxError(kCenikCaption, TCenikBulk::StoppedText());
            return;
        }
        dialog.Read(margins, allRows, add);
    }
    QString error;
    // The rows are collected inside the work, which runs after RunBulk has posted the edited row,
    // so they are taken from the saved state.
    const bool ok = RunBulk(
        [&](TCenikBulk& bulk, QString& e) { return bulk.RecalcPrices(bulk.ViewRows(allRows), add, margins, e); },
        error);
    ReportPriceCommand(ok, error);
}

void TfmSCenik::PrepoctiSklCenu()
{
    if (!CenikFirmaOpen())
        return;
    // The answer becomes the argument of ViewRows below: true for the whole view, false for the
    // current item.
    const int whole = AskWholeOrCurrent(u"Přepočet průměrné skladové ceny."_s);
    if (whole < 0)
        return;
    QString error;
    const bool ok = RunBulk(
        [&](TCenikBulk& bulk, QString& e) { return bulk.RecalcAverageStockPrice(bulk.ViewRows(whole == 1), e); },
        error);
    ReportPriceCommand(ok, error);
}

void TfmSCenik::NaplnSklNak()
{
    if (!CenikFirmaOpen())
        return;
    // The menu offers this just with valuation off, when the stock price is not computed from
    // receipts.
    const int whole = AskWholeOrCurrent(u"Naplnění skladové ceny aktuální nákupní cenou."_s);
    if (whole < 0)
        return;
    QString error;
    const bool ok =
        RunBulk([&](TCenikBulk& bulk, QString& e) { return bulk.FillStockPrice(bulk.ViewRows(whole == 1), e); }, error);
    ReportPriceCommand(ok, error);
}

void TfmSCenik::PrepStavuSkl()
{
    if (!CenikFirmaOpen())
        return;
    const int whole = AskWholeOrCurrent(u"Přepočet stavu skladu."_s);
    if (whole < 0)
        return;
    QString error;
    // Unlike the price commands this one hands over the choice itself and leaves finding the rows
    // to the bulk object.
    const bool ok =
        RunBulk([&](TCenikBulk& bulk, QString& e) { return bulk.RecalcStockQuantity(whole == 1, e); }, error);
    ReportPriceCommand(ok, error);
}

// Copies another warehouse's price list into the one selected in the tree. The user picks the
// source, and both codes go to CopyCenik.
void TfmSCenik::KopieCeniku()
{
    const QString target = SelectedSklad();
    if (!CenikFirmaOpen() || target.isEmpty())
        return;
    db::Database& database = CenikDm().SharedDatabase();
    db::SqlBuilder q;
    q.raw(u"select "_s).identList({u"Sklad"_s, u"Nazev"_s}).raw(u" from "_s);
    q.ident(database.requireTable(CenikDm().taSklady.TableName()));
    // The target is left out of the offer, so a warehouse cannot be copied onto itself.
    q.raw(u" where "_s).ident(u"Sklad"_s).raw(u" <> "_s).value(target);
    q.append(db::SqlBuilder::orderBy({u"Sklad"_s}, {false}));
    QString source;
    TSkladPickers* pickers = SkladPickers();
    // No registered picker, a cancelled choice and an empty code all end with the same message,
    // before anything is changed.
    if (!pickers || !pickers->SelectFromRecordList(u"Vyberte zdrojový sklad"_s, database, q, source) ||
        source.isEmpty()) {
        MsgBoxInfo(kCenikCaption, u"Nebyl vybrán zdrojový sklad.\r\nOperace byla přerušena."_s);
        return;
    }
    QString error;
    int added = 0;
    const bool ok =
        RunBulk([&](TCenikBulk& bulk, QString& e) { return bulk.CopyCenik(source, target, added, e); }, error);
    // Runs after a failed copy too. A table not in browse state keeps its position.
    dataset::GuardedCall([&] {
        if (CenikDm().taCenik.Active() && CenikDm().taCenik.State() == TDataSetState::dsBrowse)
            CenikDm().taCenik.First();
    });
    if (ok)
        MsgBoxInfo(kCenikCaption, u"Kopie ceníku byla provedena"_s);
    else
        MsgBoxError(kCenikCaption, u"Kopie ceníku nebyla provedena, ceník zůstal beze změny.\n\n"_s + error);
}

void TfmSCenik::ZmenaSazbyDPH()
{
    if (!CenikFirmaOpen())
        return;
    int rate = 9;
    {
        shell::TfmAskInteger dialog(this);
        dialog.setWindowTitle(kCenikCaption);
        dialog.laAsk->setText(u"Zadejte novou sazbu DPH v procentech (9)"_s);
        // The limits hold the rate within 0 to 100, so it is not tested again further down.
        dialog.SetLimits(0, 100);
        dialog.seNumber->SetValue(9);
        const bool accepted = dialog.exec() == QDialog::Accepted;
        rate = dialog.seNumber->Value();
        if (!accepted) {
            MsgBoxInfo(kCenikCaption, u"Změna sazby DPH byla přerušena uživatelem"_s);
            return;
        }
    }
    // QString::arg replaces just the numbered marker; the single percent sign stays, so a rate of
    // 12 reads "12 %".
    if (MsgBoxQuestion(kCenikCaption, u"Chcete změnit sazbu DPH u vybraných položek na sazbu %1 %"_s.arg(rate),
                       MB_YESNO) != IDYES)
        return;
    QString error;
    const bool ok = RunBulk(
        [&](TCenikBulk& bulk, QString& e) {
            // Marked rows take precedence; with none marked the rate changes on all rows of the
            // current view.
            std::vector<TCenikKey> rows = bulk.MarkedRows();
            if (rows.empty())
                rows = bulk.ViewRows(true);
            return bulk.ChangeVatRate(rows, rate, e);
        },
        error);
    // A stop by the user is told as information, not as an error, in the same words as a cancelled
    // rate dialog.
    if (ok)
        MsgBoxInfo(kCenikCaption, u"Změna sazby DPH byla provedena"_s);
    else if (error == TCenikBulk::StoppedText())
        MsgBoxInfo(kCenikCaption, u"Změna sazby DPH byla přerušena uživatelem"_s);
    else
        MsgBoxError(kCenikCaption, u"Změna sazby DPH nebyla provedena:\n"_s + error);
}

void TfmSCenik::FillUcty()
{
    if (!CenikFirmaOpen() || !CenikDm().taCenik.Active() || CenikDm().taCenik.IsEmpty())
        return;
    // A bulk object without progress, used for collecting the rows and checking the account. The
    // change itself gets its own from RunBulk.
    TCenikBulk probe(CenikDm());
    // Collected before the question, because the question states their number. The same list goes
    // to FillAccount, so the confirmed rows are the ones handed over.
    std::vector<TCenikKey> rows = probe.MarkedRows();
    const bool marked = !rows.empty();
    if (!marked)
        rows = probe.ViewRows(true);
    const QString question = marked ? u"Změna účtu bude provedena u F8 označených (%1) položek"_s
                                    : u"Změna účtu bude provedena u filtrem vybraných (%1) položek"_s;
    const QString cancelled = u"Operace byla zrušena uživatelem"_s;
    if (MsgBoxQuestion(kCenikCaption, question.arg(rows.size()), MB_YESNO) != IDYES) {
        MsgBoxInfo(kCenikCaption, cancelled);
        return;
    }
    QString ucet;
    {
        shell::TfmAskStr dialog(this);
        dialog.setWindowTitle(kCenikCaption);
        dialog.laPopis->setText(u"Zadejte účet"_s);
        if (dialog.exec() != QDialog::Accepted) {
            MsgBoxInfo(kCenikCaption, cancelled);
            return;
        }
        ucet = dialog.feStr->text().trimmed();
    }
    QString error;
    // Checked before the run, so a wrong account is refused without touching a row. An empty one
    // skips the check, as it stands for clearing.
    if (!ucet.isEmpty() && !probe.CheckAccount(ucet, error)) {
        MsgBoxError(kCenikCaption, error);
        return;
    }
    // Emptying the account is easy to ask for by mistake with an empty field, so it needs a
    // confirmation of its own.
    if (ucet.isEmpty() &&
        MsgBoxQuestion(kCenikCaption, u"Není zadaný účet, chcete vyprázdnit účet u vybraných položek"_s, MB_YESNO) !=
            IDYES) {
        MsgBoxInfo(kCenikCaption, cancelled);
        return;
    }
    const bool ok = RunBulk([&](TCenikBulk& bulk, QString& e) { return bulk.FillAccount(rows, ucet, e); }, error);
    if (ok)
        MsgBoxInfo(kCenikCaption, u"Změna účtu byla provedena."_s);
    else
        MsgBoxError(kCenikCaption, u"Změna účtu skončila s chybou: \r\n%1"_s.arg(error));
}

void TfmSCenik::OpenRelated(const QString& agenda, const QString& rada, const QString& cislo)
{
    // Ties an agenda code to the window, the caption for messages and the header table to search.
    // A code other than "O", "VF" and "SO" gives an empty target with a null table, and the method
    // returns without a message.
    struct Target {
        QString ClassName, Caption;
        TFTable* Headers;
    };
    TdmS& s = CenikDm();
    const Target target = agenda == u"O"_s    ? Target{u"TfmSObjednavky"_s, u"Objednávky"_s, &s.taObjH}
                          : agenda == u"VF"_s ? Target{u"TfmSVydaneDokl"_s, u"Vydané faktury"_s, &s.taVydaneFaktH}
                          : agenda == u"SO"_s ? Target{u"TfmSklOper"_s, u"Skladové operace"_s, &s.taSklOperH}
                                              : Target{};
    if (!target.Headers)
        return;
    invoicing::forms::ShowModuleSForm(target.ClassName);
    // Looked up after the opener ran, when the window should exist. Without a window that has a
    // tree the search is not started.
    const invoicing::forms::TSFormEntry* entry = invoicing::forms::FindModuleSForm(target.ClassName);
    auto* form = dynamic_cast<shell::TfmAbsDbNvg*>(entry && entry->Current ? entry->Current() : nullptr);
    if (!form)
        return;
    // The root is chosen first, so that a node selected earlier in that window does not hide the
    // document.
    if (QTreeWidgetItem* root = form->twNavig()->topLevelItem(0))
        form->twNavig()->setCurrentItem(root);
    TLocateExParams params;
    // The document may lie outside the link or filter the table currently has, so the search
    // passes over both.
    params.IgnoreMaster = true;
    params.IgnoreFilter = true;
    bool found = false;
    dataset::GuardedCall([&] {
        // LocateExEnd closes what LocateExStart began and so has to run on both ways out; on an
        // error it comes before the exception goes on to GuardedCall.
        try {
            found = LocateExStart(*target.Headers, u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{rada, cislo}), {},
                                  params);
        } catch (...) {
            LocateExEnd(*target.Headers, params);
            throw;
        }
        params.KeepPosition = false;
        LocateExEnd(*target.Headers, params);
    });
    if (!found)
        MsgBoxWarning(target.Caption, u"V agendě %1 není odpovídající záznam"_s.arg(target.Caption));
}

// A reservation can come from several agendas, so its own Agenda field decides which window opens.
// The tab is tested here too and not left to the menu state alone.
void TfmSCenik::OpenReservationDocument()
{
    TFTable& r = CenikDm().taCenikR;
    if (TabSet1()->currentIndex() != tabRezervace || !r.Active() || r.IsEmpty())
        return;
    OpenRelated(r.FieldByName(u"Agenda"_s)->AsString(), r.FieldByName(u"DoklRada"_s)->AsString(),
                r.FieldByName(u"DoklCislo"_s)->AsString());
}

void TfmSCenik::OpenMovementDocument()
{
    TFTable& p = CenikDm().taCenikP;
    if (TabSet1()->currentIndex() != tabPohyby || !p.Active() || p.IsEmpty())
        return;
    // Movements are looked up under "SO", the warehouse operations, whatever the row says about
    // its origin.
    OpenRelated(u"SO"_s, p.FieldByName(u"DoklRada"_s)->AsString(), p.FieldByName(u"DoklCislo"_s)->AsString());
}

// --- opener ----------------------------------------------------------------------------------------------------

bool ShowSCenikForm()
{
    // True tells that the window was already open and has been brought forward; a new window and a
    // failed opening both answer false.
    if (fmSCenik) {
        fmSCenik->ShowAndActivate();
        return true;
    }
    // Tested before the window is created, since its constructor already reaches into the data
    // module.
    if (!invoicing::dmS || !ledger::dmL)
        return false;
    TWaitCursorScope wait;
    try {
        // Assigned once creation has finished: if it is aborted, the pointer stays null and the
        // next call tries again.
        fmSCenik = shell::CreateForm<TfmSCenik>();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    }
    return false;
}

// Makes the window reachable in two ways, by class name for the other forms and by the agenda's
// command. The getter reads fmSCenik at each call, so it answers null once the window is closed.
void RegisterCenikFormServices()
{
    invoicing::forms::RegisterModuleSForm(
        u"TfmSCenik"_s, {ShowSCenikForm, [] { return static_cast<shell::TfmAbs*>(fmSCenik.data()); }});
    shell::RegisterAgendaCommand(WarehouseAgenda("TfmSCenik"), [] { ShowSCenikForm(); });
}

// Replaces both registrations with empty ones, the command first, so that no menu entry leads to
// an opener already withdrawn.
void UnregisterCenikFormServices()
{
    shell::RegisterAgendaCommand(WarehouseAgenda("TfmSCenik"), {});
    invoicing::forms::RegisterModuleSForm(u"TfmSCenik"_s, {});
}

}  // namespace pelorn::warehouse::forms
