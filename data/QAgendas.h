#pragma once

#include <QString>

namespace pelorn::data {

// The kinds of bookkeeping a company keeps, as bits: double entry
// (TypOrganizace "P", "N", "R", "V"), single entry ("J", "C") and the
// household ("H").
enum TBookKind : unsigned { bkDoubleEntry = 1u << 0, bkSingleEntry = 1u << 1, bkHousehold = 1u << 2 };
using TBookKinds = unsigned;
inline constexpr TBookKinds bkAllKinds = bkDoubleEntry | bkSingleEntry | bkHousehold;

// The kind of the company's TypOrganizace; 0 for none (no company).
TBookKinds BookKindOf(const QString& typOrganizace);

// One agenda window, declared once by the module that owns it. The one
// declaration drives:
//  - the main window's command: shown with a granted level on Entity, only
//    for a company of one of the Kinds (any company, or none, when Kinds is
//    every kind);
//  - the rights of the module's tables the window edits (every change needs
//    the rights of Entity, TdmAbs::SetAccessEntity);
//  - the window itself: its access entity, and closing when a company of
//    another kind opens;
//  - the restore of the last run: reopened at the next start when Restore
//    and the open company keeps it;
//  - the window tests, which walk the module's declarations.
struct TAgendaDef {
    const char* FormClass;  // the window's class ("TfmLRozvrh")
    const char* Command;    // the main window's command that opens it ("miUUctovyRozvrh")
    const char* Opener;     // the opener other windows and the program map call ("ShowLRozvrhForm")
    int Entity;             // the access entity (1110)
    TBookKinds Kinds;       // the kinds of bookkeeping that keep it
    bool Restore;           // reopened at the next start when it was open at the exit

    QString FormClassName() const { return QString::fromLatin1(FormClass); }
    QString CommandName() const { return QString::fromLatin1(Command); }
    QString OpenerName() const { return QString::fromLatin1(Opener); }
    // Whether a company of that kind keeps the agenda; no company (0)
    // keeps only an agenda of every kind.
    bool Serves(TBookKinds firmaKind) const;
};

}  // namespace pelorn::data
