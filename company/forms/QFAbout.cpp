/*
 * Builds the modal about box from the program parameters and links it to the support command. The
 * constructor creates all the widgets, and the link's signal leads to MailToSupport, which looks
 * the command up by name and runs it. ShowAbout keeps the dialog on the stack and blocks until it
 * is closed.
 */
#include "company/forms/QFAbout.h"

#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "framework/QMainCommandRegistry.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelorn::company {

namespace {

const QString kSupportCommand = QStringLiteral("miHotline");

QLabel* Label(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

}  // namespace

TfmAbout::TfmAbout(QWidget* parent) : QDialog(parent)
{
    using data::TBoPrgParam;
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(QStringLiteral("O aplikaci"));
    setModal(true);
    laProdukt = Label(this, "laProdukt", TBoPrgParam::ProductTitle());
    // font() gives a constant reference, so a copy is enlarged and set back; 10 points become 14.
    QFont big = laProdukt->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    laProdukt->setFont(big);
    // Without PrgParam the text is empty, but the label still takes its place in the layout.
    laVerze = Label(this, "laVerze",
                    data::PrgParam ? data::PrgParam->VersionCaption() + QLatin1Char('\n') + data::PrgParam->BuildText()
                                   : QString());
    laVyrobce = Label(this, "laVyrobce", TBoPrgParam::VendorName());
    laUmisteni = Label(this, "laUmisteni", data::PrgParam ? data::PrgParam->DataLocationText() : QString());
    // The href only makes the text a link, so that linkActivated is emitted; the handler ignores
    // its value.
    laEmail = Label(this, "laEmail", QStringLiteral("<a href=\"mail\">Technická podpora (e-mail)</a>"));
    laEmail->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Checked once, at construction: a command registered later does not enable the link of an
    // open box.
    laEmail->setEnabled(shell::IsMainCommandRegistered(kSupportCommand));
    connect(laEmail, &QLabel::linkActivated, this, [this] { MailToSupport(); });

    auto* buttons = new QDialogButtonBox(this);
    btOK = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    for (QLabel* label : {laProdukt, laVerze, laVyrobce, laUmisteni, laEmail})
        layout->addWidget(label);
    layout->addWidget(buttons);
}

TfmAbout::~TfmAbout() = default;

bool TfmAbout::MailToSupport()
{
    // Looked up anew at each click; true means that the command ran, not that a mail was sent.
    const shell::TMainCommandHandler mail = shell::FindMainCommand(kSupportCommand);
    if (!mail)
        return false;
    mail();
    return true;
}

void ShowAbout()
{
    TfmAbout dialog;
    dialog.exec();
}

}  // namespace pelorn::company
