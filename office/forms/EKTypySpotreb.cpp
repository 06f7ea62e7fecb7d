/*
 * Builds the consumption type register on the navigator variant of the shared base; the
 * constructor adds no edit fields and only names the window and chooses its grid columns.
 */
#include "office/forms/EKTypySpotreb.h"

#include "office/data/QKAgendas.h"

namespace pelorn::office {

// Turns null by itself once the window is destroyed, which lets ShowKForm tell an open window from
// a gone one.
QPointer<TfmKTypySpotreb> fmKTypySpotreb;

TfmKTypySpotreb::TfmKTypySpotreb(QWidget* parent)
    : TfmKRegisterBase(OfficeAgenda("TfmKTypySpotreb"), OfficeModule().taTypySP, OfficeModule().dsTypySP,
                       data::nkDataChange | data::nkStateChange | data::nkAfterScroll | data::nkAfterInsert, 2, true,
                       parent)
{
    setObjectName(QStringLiteral("fmKTypySpotreb"));
    setWindowTitle(QStringLiteral("Typy spotřeb"));
    SetGridColumns({QStringLiteral("Spotreba"), QStringLiteral("Nazev"), QStringLiteral("Jednotka"),
                    QStringLiteral("Sazba"), QStringLiteral("SazbaSnizena"), QStringLiteral("Pausal"),
                    QStringLiteral("Zaloha"), QStringLiteral("PoslStav"), QStringLiteral("PoslStavSniz")},
                   true);
}

bool ShowKTypySpotrebForm() { return ShowKForm(fmKTypySpotreb); }

}  // namespace pelorn::office
