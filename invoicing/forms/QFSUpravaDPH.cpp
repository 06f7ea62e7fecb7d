/*
 * Lets the user overwrite VAT amounts in one dialog with two alternative panels, one for an
 * invoice's VAT and one for the VAT table of an advance. EditVatCorrection and EditAdvanceVatTable
 * follow the same course: create the dialog, fill the edits through FormatVatAmount, run it and
 * read the texts back through ParseVatAmount. The texts of the edits are the only store while the
 * dialog is open. Results are written back after a cancel too, so callers have to go by the
 * returned bool.
 */
#include "invoicing/forms/QFSUpravaDPH.h"

#include "foundation/FRounding.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace pelorn::invoicing::forms {

using namespace Qt::Literals::StringLiterals;

namespace {

QLocale CzechLocale()
{
    QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    czech.setNumberOptions(QLocale::DefaultNumberOptions);
    return czech;
}

}  // namespace

// The value is rounded first and then only printed. 1234.5 becomes "1 234,50" with a no-break
// space between the groups, which is why ParseVatAmount has to strip such spaces.
QString FormatVatAmount(double value) { return CzechLocale().toString(RoundEx(-2, value), 'f', 2); }

// On failure the target keeps its value; the callers rely on this by setting it beforehand.
bool ParseVatAmount(const QString& text, double& value)
{
    QString t = text.trimmed();
    t.remove(u' ');
    t.remove(QChar(0x00A0));
    t.remove(QChar(0x202F));
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok)
        value = v;
    return ok;
}

TfmSUpravaDPH::TfmSUpravaDPH(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"fmSUpravaDPH"_s);
    setWindowTitle(u"Úprava tabulky DPH"_s);
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QWidget(this);
    panel->setObjectName(u"paPFDPH"_s);
    paPFDPH = panel;
    auto* grid = new QGridLayout(panel);
    grid->addWidget(new QLabel(u"DPH"_s, panel), 0, 0);
    grid->addWidget(new QLabel(u"Vypočtená"_s, panel), 0, 1);
    grid->addWidget(new QLabel(u"Skutečná"_s, panel), 0, 2);
    const auto edit = [panel](const QString& name, bool readOnly) {
        auto* e = new QLineEdit(panel);
        e->setObjectName(name);
        e->setAlignment(Qt::AlignRight);
        e->setReadOnly(readOnly);
        if (readOnly) {
            // Without a focus policy the read-only edits are left out of the Tab order, and the
            // window colour below marks them as not for typing.
            e->setFocusPolicy(Qt::NoFocus);
            QPalette p = e->palette();
            p.setColor(QPalette::Base, p.color(QPalette::Window));
            e->setPalette(p);
        }
        return e;
    };
    feZakladniOld = edit(u"feZakladniOld"_s, true);
    feZakladni = edit(u"feZakladni"_s, false);
    feSnizenaOld = edit(u"feSnizenaOld"_s, true);
    feSnizena = edit(u"feSnizena"_s, false);
    grid->addWidget(new QLabel(u"základní sazba"_s, panel), 1, 0);
    grid->addWidget(feZakladniOld, 1, 1);
    grid->addWidget(feZakladni, 1, 2);
    grid->addWidget(new QLabel(u"snížená sazba"_s, panel), 2, 0);
    grid->addWidget(feSnizenaOld, 2, 1);
    grid->addWidget(feSnizena, 2, 2);
    layout->addWidget(panel);

    // The advance's panel.
    paVFZalohy = new QWidget(this);
    paVFZalohy->setObjectName(u"paVFZalohy"_s);
    auto* advance = new QGridLayout(paVFZalohy);
    const auto advanceEdit = [this](const QString& name, bool readOnly) {
        auto* e = new QLineEdit(paVFZalohy);
        e->setObjectName(name);
        e->setAlignment(Qt::AlignRight);
        e->setReadOnly(readOnly);
        if (readOnly) {
            e->setFocusPolicy(Qt::NoFocus);
            QPalette p = e->palette();
            p.setColor(QPalette::Base, p.color(QPalette::Window));
            e->setPalette(p);
        } else {
            // The signal comes on Enter or when the edit loses the focus, so the total follows a
            // finished entry and not each keystroke.
            connect(e, &QLineEdit::editingFinished, this, &TfmSUpravaDPH::ZaklZExit);
        }
        return e;
    };
    advance->addWidget(new QLabel(u"Základ daně"_s, paVFZalohy), 0, 1);
    advance->addWidget(new QLabel(u"DPH"_s, paVFZalohy), 0, 2);
    ZaklZ = advanceEdit(u"ZaklZ"_s, false);
    DPHz = advanceEdit(u"DPHz"_s, false);
    ZaklS = advanceEdit(u"ZaklS"_s, false);
    DPHs = advanceEdit(u"DPHs"_s, false);
    BezDane = advanceEdit(u"BezDane"_s, false);
    celkem = advanceEdit(u"celkem"_s, true);
    Zaloha = advanceEdit(u"Zaloha"_s, true);
    advance->addWidget(new QLabel(u"Základní"_s, paVFZalohy), 1, 0);
    advance->addWidget(ZaklZ, 1, 1);
    advance->addWidget(DPHz, 1, 2);
    advance->addWidget(new QLabel(u"Snížená"_s, paVFZalohy), 2, 0);
    advance->addWidget(ZaklS, 2, 1);
    advance->addWidget(DPHs, 2, 2);
    advance->addWidget(new QLabel(u"Bez DPH"_s, paVFZalohy), 3, 0);
    advance->addWidget(BezDane, 3, 1);
    advance->addWidget(new QLabel(u"Celkem"_s, paVFZalohy), 4, 0);
    advance->addWidget(celkem, 4, 1);
    advance->addWidget(new QLabel(u"Celková částka zálohy na dokladu"_s, paVFZalohy), 5, 0, 1, 2);
    advance->addWidget(Zaloha, 5, 2);
    layout->addWidget(paVFZalohy);
    // The invoice panel is the initial one; EditAdvanceVatTable swaps the two before it runs the
    // dialog.
    paVFZalohy->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = new QPushButton(u"&OK"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setDefault(true);
    Button2 = new QPushButton(u"&Storno"_s, this);
    Button2->setObjectName(u"Button2"_s);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    // The zero timer fires once the event loop runs, after the dialog has been shown. With the
    // button as its context, the call is dropped if the button is gone by then.
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // OK has the focus when the dialog opens.
    QTimer::singleShot(0, Button1, [b = Button1] { b->setFocus(); });
}

// Adds up whatever parses: 1000, 210, 500, 60 and 100 give "1 870,00". A half-typed edit does not
// block the total of the others.
void TfmSUpravaDPH::ZaklZExit()
{
    double total = 0;
    for (QLineEdit* e : {ZaklZ, DPHz, ZaklS, DPHs, BezDane}) {
        double value = 0;
        if (ParseVatAmount(e->text(), value))
            total += value;
    }
    celkem->setText(FormatVatAmount(total));
}

bool EditAdvanceVatTable(double& zaklZ, double& zaklS, double& dphZ, double& dphS, double& bezDane, double zaloha)
{
    TfmSUpravaDPH form;
    form.setWindowTitle(u"Tabulka DPH pro zálohy"_s);
    form.paPFDPH->hide();
    form.paVFZalohy->show();
    // Edits and arguments are paired by meaning, because the parameters list both bases before
    // both VAT amounts. They are all doubles, so a wrong pair would compile.
    const std::pair<QLineEdit*, double*> values[] = {
        {form.ZaklZ, &zaklZ}, {form.DPHz, &dphZ}, {form.ZaklS, &zaklS}, {form.DPHs, &dphS}, {form.BezDane, &bezDane}};
    for (const auto& [edit, value] : values)
        edit->setText(FormatVatAmount(*value));
    form.Zaloha->setText(FormatVatAmount(zaloha));
    // setText does not emit editingFinished, so the first total has to be asked for here.
    form.ZaklZExit();
    const bool ok = form.exec() == QDialog::Accepted;
    // The values pass through their two-decimal text, so even an untouched amount returns rounded
    // to two decimals.
    for (const auto& [edit, value] : values)
        ParseVatAmount(edit->text(), *value);
    return ok;
}

bool EditVatCorrection(double vatZ, double vatS, double correctionZ, double correctionS, double& actualZ,
                       double& actualS)
{
    TfmSUpravaDPH form;
    // Taking the correction off gives back the computed amount: VAT 210.00 with a correction of
    // 0.50 shows 209.50 as computed beside 210.00 as stated.
    form.feZakladniOld->setText(FormatVatAmount(vatZ - correctionZ));
    form.feSnizenaOld->setText(FormatVatAmount(vatS - correctionS));
    form.feZakladni->setText(FormatVatAmount(vatZ));
    form.feSnizena->setText(FormatVatAmount(vatS));
    const bool ok = form.exec() == QDialog::Accepted;
    // Set before parsing, since an unreadable text leaves its target alone.
    actualZ = vatZ;
    actualS = vatS;
    ParseVatAmount(form.feZakladni->text(), actualZ);
    ParseVatAmount(form.feSnizena->text(), actualS);
    return ok;
}

}  // namespace pelorn::invoicing::forms
