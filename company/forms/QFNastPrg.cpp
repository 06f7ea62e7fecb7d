/*
 * Builds the modal settings dialog in code and carries one options record through it.
 * OpenProgramSettings checks the right, Load takes the record from the registered host into
 * m_options and the controls, and accept hands the result of OptionsFromControls back to the host.
 * The colour buttons write into m_options on each pick, while the other option controls are read
 * only at OK, so Storno drops both without reaching the host. The data folder goes its own way:
 * ChangeDataFolder switches it at once through PrgParam, and Storno does not take that back.
 */
#include "company/forms/QFNastPrg.h"

#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FMsgBoxes.h"
#include "framework/QFormServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace pelorn::company {

using shell::TColor;
using shell::TMainOptions;

QPointer<TfmNastPrg> fmNastPrg;

namespace {

std::unique_ptr<TProgramSettingsHost>& Host()
{
    // Created at the first call and returned by reference, so registration works at any moment of
    // the start-up and the setter can replace the host in place.
    static std::unique_ptr<TProgramSettingsHost> host;
    return host;
}

TDataFolderChooser& Chooser()
{
    // Starts as an empty function; ChangeDataFolder tests for that and then falls back to Qt's own
    // folder dialog.
    static TDataFolderChooser chooser;
    return chooser;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QSpinBox* Seconds(QWidget* parent, const char* name)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    // The spin box clamps what Load puts in: a stored 0 shows as 1 and 5000 as 3600, and OK then
    // writes the clamped number back.
    spin->setRange(1, 3600);
    spin->setSuffix(QStringLiteral(" s"));
    return spin;
}

}  // namespace

// The move destroys the host registered before, so a pointer taken earlier from
// ProgramSettingsHost must not be used after this call.
void SetProgramSettingsHost(std::unique_ptr<TProgramSettingsHost> host) { Host() = std::move(host); }

// The pointer is only lent. Load and accept each ask for it anew instead of keeping it in the
// dialog.
TProgramSettingsHost* ProgramSettingsHost() { return Host().get(); }

void SetDataFolderChooser(TDataFolderChooser chooser) { Chooser() = std::move(chooser); }

// Creates and lays out the widgets but puts no option values in them; Load must run before the
// dialog is shown or read.
TfmNastPrg::TfmNastPrg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmNastPrg"));
    setWindowTitle(QStringLiteral("Nastavení programu"));
    setModal(true);
    pcStranky = new QTabWidget(this);
    pcStranky->setObjectName(QStringLiteral("pcStranky"));

    // --- S&dílení dat ----------------------------------------------------------
    tsAdresare = new QWidget(pcStranky);
    tsAdresare->setObjectName(QStringLiteral("tsAdresare"));
    feNetFileDir = new QLineEdit(tsAdresare);
    feNetFileDir->setObjectName(QStringLiteral("feNetFileDir"));
    // Read-only, so the path changes only through btZmenitSlozku and the line shows what PrgParam
    // reports.
    feNetFileDir->setReadOnly(true);
    laUmisteni = new QLabel(tsAdresare);
    laUmisteni->setObjectName(QStringLiteral("laUmisteni"));
    laUmisteni->setWordWrap(true);
    btZmenitSlozku = new QPushButton(QStringLiteral("&Změnit složku ..."), tsAdresare);
    btZmenitSlozku->setObjectName(QStringLiteral("btZmenitSlozku"));
    {
        auto* layout = new QVBoxLayout(tsAdresare);
        layout->addWidget(new QLabel(QStringLiteral("Složka sdílených dat programu:"), tsAdresare));
        auto* row = new QHBoxLayout;
        row->addWidget(feNetFileDir, 1);
        row->addWidget(btZmenitSlozku);
        layout->addLayout(row);
        layout->addWidget(laUmisteni);
        layout->addStretch(1);
    }
    connect(btZmenitSlozku, &QPushButton::clicked, this, [this] { ChangeDataFolder(); });

    // --- P&rostředí ------------------------------------------------------------
    tsProstredi = new QWidget(pcStranky);
    tsProstredi->setObjectName(QStringLiteral("tsProstredi"));
    cbDirProZalohy = new QComboBox(tsProstredi);
    cbDirProZalohy->setObjectName(QStringLiteral("cbDirProZalohy"));
    // Editable, because Load offers just the stored folder as the single entry; another one is
    // typed in.
    cbDirProZalohy->setEditable(true);
    cbConfPost = Check(tsProstredi, "cbConfPost", QStringLiteral("Potvrzovat &uložení záznamu"));
    cbConfDel = Check(tsProstredi, "cbConfDel", QStringLiteral("Potvrzovat &smazání záznamu"));
    cbInsInForm = Check(tsProstredi, "cbInsInForm", QStringLiteral("Nový záznam zadávat ve &formuláři"));
    cbAskDupl = Check(tsProstredi, "cbAskDupl", QStringLiteral("Potvrzovat &duplikaci hodnoty"));
    cbDetailOnNewRec = Check(tsProstredi, "cbDetailOnNewRec", QStringLiteral("U nového záznamu přejít do &detailu"));
    cbHlasitVarovani = Check(tsProstredi, "cbHlasitVarovani",
                             QStringLiteral("Upo&zorňovat v kontrolách kromě chyb i na možné nesrovnalosti"));
    cbSpravaKlientu = Check(tsProstredi, "cbSpravaKlientu", QStringLiteral("&Používat rozšířenou správu klientů"));
    cbUkladatPohledy = Check(tsProstredi, "cbUkladatPohledy", QStringLiteral("Ukládat pohled při zavření &agendy"));
    cbSepThousand = Check(tsProstredi, "cbSepThousand", QStringLiteral("Oddělovat &tisíce v číslech"));
    cbZipEmail = Check(tsProstredi, "cbZipEmail", QStringLiteral("Komprimovat přílohy &e-mailu"));
    cbModalPreview = Check(tsProstredi, "cbModalPreview", QStringLiteral("&Modální náhled sestav"));
    cbV1000 = Check(tsProstredi, "cbV1000", QStringLiteral("Výkazy počítat v t&isících Kč"));
    cbIM = new QComboBox(tsProstredi);
    cbIM->setObjectName(QStringLiteral("cbIM"));
    // The position of an entry is the stored value of IM, 0 or 1, so entries must not be reordered
    // or inserted in between.
    cbIM->addItems({QStringLiteral("přepíná způsob zadávání nových záznamů"), QStringLiteral("zahajuje opravu pole")});
    cbTiEdEn = Check(tsProstredi, "cbTiEdEn", QStringLiteral("Ukončovat &neaktivní editaci záznamu"));
    seTiToEd = Seconds(tsProstredi, "seTiToEd");
    seTiToAb = Seconds(tsProstredi, "seTiToAb");
    feProxyServer = new QLineEdit(tsProstredi);
    feProxyServer->setObjectName(QStringLiteral("feProxyServer"));
    feProxyPort = new QLineEdit(tsProstredi);
    feProxyPort->setObjectName(QStringLiteral("feProxyPort"));
    {
        auto* form = new QFormLayout(tsProstredi);
        form->addRow(QStringLiteral("Složka pro &zálohy:"), cbDirProZalohy);
        // A check box created above also has to be named here (cbTiEdEn has its own row below);
        // otherwise it stays outside the layout and lies over the page's top left corner.
        for (QCheckBox* box : {cbConfPost, cbConfDel, cbInsInForm, cbAskDupl, cbDetailOnNewRec, cbHlasitVarovani,
                               cbSpravaKlientu, cbUkladatPohledy, cbSepThousand, cbZipEmail, cbModalPreview, cbV1000})
            form->addRow(box);
        form->addRow(QStringLiteral("Klávesa F2:"), cbIM);
        form->addRow(cbTiEdEn);
        form->addRow(QStringLiteral("Nejdelší blokování záznamu:"), seTiToEd);
        form->addRow(QStringLiteral("Prodleva před uvolněním záznamu:"), seTiToAb);
        form->addRow(QStringLiteral("Proxy &server:"), feProxyServer);
        form->addRow(QStringLiteral("Proxy &port:"), feProxyPort);
    }

    // --- &Vzhled ----------------------------------------------------------------
    tsVzhled = new QWidget(pcStranky);
    tsVzhled->setObjectName(QStringLiteral("tsVzhled"));
    cbBkgFaceFile = new QComboBox(tsVzhled);
    cbBkgFaceFile->setObjectName(QStringLiteral("cbBkgFaceFile"));
    cbBkgFaceFile->setEditable(true);
    cbBkg = new QComboBox(tsVzhled);
    cbBkg->setObjectName(QStringLiteral("cbBkg"));
    // The positions 0 to 3 are the stored values of Bkg; Load checks against this range, so a
    // fifth entry needs the check there widened too.
    cbBkg->addItems({QStringLiteral("bez obrázku"), QStringLiteral("dlaždice"), QStringLiteral("na střed"),
                     QStringLiteral("roztáhnout")});
    cbHints = Check(tsVzhled, "cbHints", QStringLiteral("Zobrazovat &bublinovou nápovědu"));
    btClRForm = ColorButton(tsVzhled, "btClRForm", &TMainOptions::clRForm);
    btClRGrid = ColorButton(tsVzhled, "btClRGrid", &TMainOptions::clRGrid);
    btClRCalc = ColorButton(tsVzhled, "btClRCalc", &TMainOptions::clRCalc);
    btClRLkp = ColorButton(tsVzhled, "btClRLkp", &TMainOptions::clRLkp);
    btClRSel = ColorButton(tsVzhled, "btClRSel", &TMainOptions::clRSel);
    {
        auto* form = new QFormLayout(tsVzhled);
        form->addRow(QStringLiteral("&Obrázek pozadí:"), cbBkgFaceFile);
        form->addRow(QStringLiteral("Zobrazení &pozadí:"), cbBkg);
        form->addRow(cbHints);
        form->addRow(QStringLiteral("Barva &formulářů:"), btClRForm);
        form->addRow(QStringLiteral("Barva &tabulek:"), btClRGrid);
        form->addRow(QStringLiteral("Barva &vypočtených položek:"), btClRCalc);
        form->addRow(QStringLiteral("Barva &odkazů:"), btClRLkp);
        form->addRow(QStringLiteral("Barva &označených záznamů:"), btClRSel);
    }

    // The order of the tabs gives the page numbers 0, 1 and 2 that SelectPage and
    // OpenProgramSettings take.
    pcStranky->addTab(tsAdresare, QStringLiteral("S&dílení dat"));
    pcStranky->addTab(tsProstredi, QStringLiteral("P&rostředí"));
    pcStranky->addTab(tsVzhled, QStringLiteral("&Vzhled"));

    auto* buttons = new QDialogButtonBox(this);
    btOK = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    btStorno = buttons->addButton(QStringLiteral("&Storno"), QDialogButtonBox::RejectRole);
    btOK->setObjectName(QStringLiteral("btOK"));
    btStorno->setObjectName(QStringLiteral("btStorno"));
    btOK->setDefault(true);
    // accept is virtual, so this connection runs TfmNastPrg::accept with its check of the right
    // and its writing of the options, not just the base class.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcStranky, 1);
    layout->addWidget(buttons);
}

TfmNastPrg::~TfmNastPrg() = default;

// Makes a button bound to one colour of m_options through a pointer to member. The handler reads
// m_options at the click, so it works on what Load stored although the button was made earlier,
// and a second click starts from the colour picked by the first.
QPushButton* TfmNastPrg::ColorButton(QWidget* parent, const char* name, TColor TMainOptions::*field)
{
    auto* button = new QPushButton(QStringLiteral("Změnit ..."), parent);
    button->setObjectName(QString::fromLatin1(name));
    connect(button, &QPushButton::clicked, this, [this, button, field] {
        const TColor chosen = shell::PickColorWithCustomColors(m_options.*field);
        m_options.*field = chosen;
        ShowColor(button, chosen);
    });
    return button;
}

void TfmNastPrg::ShowColor(QPushButton* button, TColor color)
{
    QPixmap swatch(24, 14);
    // A new pixmap has undefined content, so it is filled completely before it becomes the icon.
    swatch.fill(shell::ColorToQColor(color));
    button->setIcon(QIcon(swatch));
}

// Reads both texts back from PrgParam, so they show the folder in force; without PrgParam both
// become empty.
void TfmNastPrg::ShowDataFolder()
{
    feNetFileDir->setText(data::PrgParam ? data::PrgParam->NetFileDir() : QString());
    laUmisteni->setText(data::PrgParam ? data::PrgParam->DataLocationText() : QString());
}

void TfmNastPrg::Load()
{
    ShowDataFolder();
    TProgramSettingsHost* host = ProgramSettingsHost();
    tsProstredi->setEnabled(host != nullptr);
    tsVzhled->setEnabled(host != nullptr);
    // Without a host the disabled pages show default options, and accept writes none of them
    // because it finds no host either.
    m_options = host ? host->Options() : TMainOptions{};
    const TMainOptions& o = m_options;
    // Cleared first, so that a repeated Load leaves one entry and not a growing list; the same
    // holds for cbBkgFaceFile below.
    cbDirProZalohy->clear();
    cbDirProZalohy->addItem(o.DirZaloh);
    cbDirProZalohy->setCurrentIndex(0);
    cbConfPost->setChecked(o.ConfPost);
    cbConfDel->setChecked(o.ConfDel);
    cbInsInForm->setChecked(o.InsInForm);
    cbAskDupl->setChecked(o.AskDupl);
    cbDetailOnNewRec->setChecked(o.DetailOnNewRec);
    cbHlasitVarovani->setChecked(o.HlasitVarovani);
    cbSpravaKlientu->setChecked(o.SpravaKlientu);
    cbUkladatPohledy->setChecked(o.UkladatPohledy);
    cbSepThousand->setChecked(o.SepThousand);
    cbZipEmail->setChecked(o.ZipEmail);
    cbModalPreview->setChecked(o.ModalPreview);
    cbV1000->setChecked(o.V1000);
    // Any value other than 1 shows as the first entry, so a stored 5 appears as 0 and is written
    // back as 0 by OK.
    cbIM->setCurrentIndex(o.IM == 1 ? 1 : 0);
    cbTiEdEn->setChecked(o.TiEdEn);
    seTiToEd->setValue(o.TiToEd);
    seTiToAb->setValue(o.TiToAb);
    feProxyServer->setText(o.ProxyServer);
    feProxyPort->setText(o.ProxyPort);
    cbBkgFaceFile->clear();
    cbBkgFaceFile->addItem(o.BkgFile);
    cbBkgFaceFile->setCurrentIndex(0);
    // An index outside the list would leave the box without a choice, and OptionsFromControls
    // would then return -1. A stored 7 therefore shows entry 1, "dlaždice", and OK stores 1.
    cbBkg->setCurrentIndex(o.Bkg >= 0 && o.Bkg <= 3 ? o.Bkg : 1);
    cbHints->setChecked(o.Hints);
    ShowColor(btClRForm, o.clRForm);
    ShowColor(btClRGrid, o.clRGrid);
    ShowColor(btClRCalc, o.clRCalc);
    ShowColor(btClRLkp, o.clRLkp);
    ShowColor(btClRSel, o.clRSel);
}

TMainOptions TfmNastPrg::OptionsFromControls() const
{
    // Starts from m_options and not from an empty record: the colours picked by the buttons exist
    // only there, and fields without a control keep their loaded values.
    TMainOptions o = m_options;
    o.DirZaloh = cbDirProZalohy->currentText().trimmed();
    o.ConfPost = cbConfPost->isChecked();
    o.ConfDel = cbConfDel->isChecked();
    o.InsInForm = cbInsInForm->isChecked();
    o.AskDupl = cbAskDupl->isChecked();
    o.DetailOnNewRec = cbDetailOnNewRec->isChecked();
    o.HlasitVarovani = cbHlasitVarovani->isChecked();
    o.SpravaKlientu = cbSpravaKlientu->isChecked();
    o.UkladatPohledy = cbUkladatPohledy->isChecked();
    o.SepThousand = cbSepThousand->isChecked();
    o.ZipEmail = cbZipEmail->isChecked();
    o.ModalPreview = cbModalPreview->isChecked();
    o.V1000 = cbV1000->isChecked();
    o.IM = cbIM->currentIndex();
    o.TiEdEn = cbTiEdEn->isChecked();
    // Both times are taken over even when cbTiEdEn is not ticked, so switching the time-out off
    // does not lose the seconds.
    o.TiToEd = seTiToEd->value();
    o.TiToAb = seTiToAb->value();
    o.ProxyServer = feProxyServer->text().trimmed();
    o.ProxyPort = feProxyPort->text().trimmed();
    o.BkgFile = cbBkgFaceFile->currentText().trimmed();
    o.Bkg = cbBkg->currentIndex();
    o.Hints = cbHints->isChecked();
    return o;
}

void TfmNastPrg::SelectPage(int page)
{
    // Any other number leaves the current tab alone, which in a new dialog is the first one.
    if (page < 0 || page > 2)
        return;
    pcStranky->setCurrentIndex(page);
    if (page == 1)
        cbDirProZalohy->setFocus();
    else if (page == 2)
        cbBkgFaceFile->setFocus();
}

// Takes effect without waiting for OK. The option pages are not reloaded afterwards, so entries
// already made there stay.
bool TfmNastPrg::ChangeDataFolder()
{
    if (!data::PrgParam)
        return false;
    const QString current = data::PrgParam->NetFileDir();
    // An installed chooser replaces the Qt dialog completely; both report a cancel as an empty
    // string, which ends the method with nothing changed.
    const QString folder =
        Chooser() ? Chooser()(this, current)
                  : QFileDialog::getExistingDirectory(this, QStringLiteral("Složka sdílených dat"), current);
    if (folder.isEmpty())
        return false;
    const bool changed = data::PrgParam->ChangeDataFolder(folder);
    // Refreshed whether or not the switch succeeded, so the page shows the folder PrgParam now
    // holds and not merely the one chosen.
    ShowDataFolder();
    return changed;
}

void TfmNastPrg::accept()
{
    // The rights may have changed with a switch of the data folder.
    if (const QString refusal = ProgramSettingsRefusal(); !refusal.isEmpty()) {
        MsgBoxError(QString(), refusal);
        // Closes as cancelled, so OpenProgramSettings returns false and none of the options reach
        // the host.
        QDialog::reject();
        return;
    }
    if (TProgramSettingsHost* host = ProgramSettingsHost()) {
        // The options go in first because the calls after it act on the main window's new values;
        // SaveSettings comes last so that it stores the applied state.
        host->ApplyOptions(OptionsFromControls());
        host->InvalidateBackground();
        host->ApplyShowHint();
        // TMainWindowSettingsHost::ApplyOptions passes on TiToAb and TiEdEn but not TiToEd, so
        // with that host the editing seconds reach the main window only through this call.
        host->SetEditTimeout(seTiToEd->value());
        host->SaveSettings();
    }
    QDialog::accept();
}

QString ProgramSettingsRefusal()
{
    // The order of the tests keeps a null CurrentUser from being used; with nobody logged on the
    // text comes from the static RefusalText, which needs no user object.
    if (!data::CurrentUser || !data::CurrentUser->LoggedOn())
        return data::TBoUser::RefusalText(data::RightZmenit, data::EntityNastaveniProgramu);
    return data::CurrentUser->ProgramSettingsRefusal();
}

bool OpenProgramSettings(int page)
{
    if (const QString refusal = ProgramSettingsRefusal(); !refusal.isEmpty()) {
        MsgBoxError(QString(), refusal);
        return false;
    }
    TfmNastPrg dialog;
    // The dialog lives on the stack, so the global pointer is valid only while this function runs
    // and is reset as soon as exec returns.
    fmNastPrg = &dialog;
    dialog.Load();
    dialog.SelectPage(page);
    const bool ok = dialog.exec() == QDialog::Accepted;
    fmNastPrg = nullptr;
    return ok;
}

}  // namespace pelorn::company
