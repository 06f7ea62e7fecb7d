// The export of a payment order into a home-banking file.
#include "documents/homebanking/QCHBOrderExport.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "documents/data/DataModC.h"
#include "documents/homebanking/QCHBImport.h"
#include "foundation/FExtPrograms.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace pelorn::documents::homebanking {

using namespace Qt::Literals::StringLiterals;
using bankfiles::THBOrder;
using bankfiles::THBOrderItem;
using db::SqlBuilder;

namespace {

// One starter for the whole process, shared by all THBOrderExport objects; empty until
// SetProgramStarter fills it.
THBOrderExport::TStarter s_starter;

bool StartProgram(const QString& program, QString& errorText)
{
    // An empty std::function tests false, so without a replacement the program is started detached
    // with an empty argument list.
    if (s_starter)
        return s_starter(program, errorText);
    return StartProgramDetached(program, {}, &errorText);
}

// Trims each part and drops the blank ones, so no double or trailing spaces appear: {"Ing.", " ",
// "Jan "} gives "Ing. Jan", and nothing but blanks gives an empty string.
QString JoinName(std::initializer_list<QString> parts)
{
    QStringList kept;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty())
            kept << p.trimmed();
    return kept.join(u' ');
}

}  // namespace

// Passing an empty function brings the default start back.
void THBOrderExport::SetProgramStarter(TStarter starter) { s_starter = std::move(starter); }

THBOrderExport::THBOrderExport(TdmC& module, THBOrderExportUi& ui) : m_module(module), m_ui(ui) {}

// Reads the order, its items and the account first, then asks the questions, builds the file in
// memory and only at the end writes it. False covers a refusal, a cancelled dialog and a failed
// write alike; exportDir changes only once the file is written.
bool THBOrderExport::ExportToHomebanking(const QString& doklRada, const QString& doklCislo, const QDateTime& now,
                                         QString& exportDir)
{
    db::Database* database = m_module.dbS();
    if (!database)
        return false;
    db::Database& s = *database;
    // The same condition selects the order's header and its items, so both queries stay on one
    // document.
    const SqlBuilder key = SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {doklRada, doklCislo});
    THBOrder order;
    QString nazevUctu;
    {
        SqlBuilder q;
        q.raw(u"select "_s)
            .identList(
                {u"DoklCislo"_s, u"BaUcet"_s, u"KodBanky"_s, u"NazevUctu"_s, u"DatumSpl"_s, u"Celkem"_s, u"Inkaso"_s});
        q.raw(u" from "_s).ident(s.requireTable(u"CPREPR.DB"_s)).raw(u" where "_s).append(key);
        db::Statement st = s.prepare(q);
        // An order that is not stored ends the export without a message.
        if (!st.next())
            return false;
        order.DoklCislo = st.text(0);
        order.BaUcet = st.text(1);
        order.KodBanky = st.text(2);
        nazevUctu = st.text(3);
        // A missing due date becomes an invalid QDate, which neither of the due-date questions
        // below reacts to.
        order.DatumSpl = st.isNull(4) ? QDate() : st.date(4);
        order.Celkem = st.isNull(5) ? 0.0 : st.real(5);
        order.Inkaso = !st.isNull(6) && st.boolean(6);
    }
    std::vector<THBOrderItem> items;
    {
        SqlBuilder q;
        q.raw(u"select "_s)
            .identList({u"BaUcet"_s, u"KodBanky"_s, u"Castka"_s, u"VarSym"_s, u"KonSym"_s, u"SpecSym"_s, u"Zprava"_s,
                        u"Poznamka"_s, u"Firma"_s});
        q.raw(u" from "_s).ident(s.requireTable(u"CPREPRP.DB"_s)).raw(u" where "_s).append(key);
        // The order of this query is the order in which the items reach the writer.
        q.raw(u" order by "_s).ident(u"Klic"_s);
        db::Statement st = s.prepare(q);
        // The fields are filled by position, so the column list above and the members of
        // THBOrderItem must be changed together. A missing amount counts as 0.
        while (st.next())
            items.push_back({st.text(0), st.text(1), st.isNull(2) ? 0.0 : st.real(2), st.text(3), st.text(4),
                             st.text(5), st.text(6), st.text(7), st.text(8)});
    }
    if (items.empty()) {
        m_ui.Info(u"Příkaz k úhradě neobsahuje žádnou položku, export nelze provést"_s);
        return false;
    }
    // The partners' names from the address book (the MCC blocks); until
    // here PartnerName holds the item's partner code Firma.
    for (THBOrderItem& i : items) {
        // The code is taken out before the lookup, so an item whose partner is not in the address
        // book goes on with an empty name, not with the code.
        const QString firma = i.PartnerName;
        i.PartnerName.clear();
        if (firma.isEmpty())
            continue;
        SqlBuilder q;
        q.raw(u"select "_s).identList({u"Nazev"_s, u"Titul"_s, u"KrestniJmeno"_s, u"Prijmeni"_s});
        q.raw(u" from "_s).ident(s.requireTable(u"LADRESY.DB"_s)).raw(u" where "_s);
        q.append(SqlBuilder::equals({u"Firma"_s}, {firma}));
        db::Statement st = s.prepare(q);
        // The company name wins; only when it is empty is the name put together from title, first
        // name and surname.
        if (st.next())
            i.PartnerName = st.text(0).isEmpty() ? JoinName({st.text(1), st.text(2), st.text(3)}) : st.text(0);
    }
    // The own account's home-banking settings.
    bankfiles::THBOrderSettings settings;
    QString format, folder, program;
    // Kept apart because a missing account and an account not enabled for home banking lead to
    // different messages, and only the first opens the company settings.
    bool used = false, found = false;
    {
        SqlBuilder q;
        q.raw(u"select "_s)
            .identList({u"PouzivaHB"_s, u"FormatHB"_s, u"ZkrNazev"_s, u"CisloKlienta"_s, u"IntervalOd"_s,
                        u"IntervalDo"_s, u"PevnaCastKlice"_s, u"CisloPobocky"_s, u"CisloStanice"_s,
                        u"IdentPorizovatele"_s, u"CestaProPP"_s, u"CestaKeKomunikSW"_s});
        q.raw(u" from "_s).ident(s.requireTable(u"LFIRMAUC.DB"_s)).raw(u" where "_s);
        q.append(SqlBuilder::equals({u"BaUcet"_s, u"KodBanky"_s}, {order.BaUcet, order.KodBanky}));
        db::Statement st = s.prepare(q);
        if (st.next()) {
            found = true;
            used = !st.isNull(0) && st.boolean(0);
            format = st.text(1).trimmed();
            // Also filled by position: columns 2 to 9 give the first eight settings and the ninth
            // starts empty. Columns 10 and 11, the folder and the program, serve only this method.
            settings = {st.text(2), st.text(3), st.text(4), st.text(5), st.text(6),
                        st.text(7), st.text(8), st.text(9), QString()};
            folder = st.text(10);
            program = st.text(11);
        }
    }
    const QString firmaWord = data::SubjectNounByCase(2);
    if (!found) {
        m_ui.Error(u"V seznamu bankovních účtů není uveden účet %1/%2. Zadejte účet v nastavení %3."_s.arg(
            order.BaUcet, order.KodBanky, firmaWord));
        // The export does not resume after the settings close; the user has to start it again.
        m_ui.ShowCompanySettings();
        return false;
    }
    if (!used) {
        m_ui.Info(
            u"Není nastaveno použití bankovního účtu %1 pro homebanking. Vyplňte parametry pro homebanking v "
            "nastavení %2 a zaškrtněte, že se má účet používat pro homebanking."_s.arg(nazevUctu, firmaWord));
        return false;
    }
    const QDate today = now.date();
    // Only a date strictly before today asks: on the 10th an order due on the 9th does, one due on
    // the 10th does not. The question stands last in the condition so that it appears only when
    // the dates call for it.
    if (order.DatumSpl.isValid() && order.DatumSpl < today &&
        !m_ui.Question(u"Datum splatnosti je již prošlé. Pokračovat v exportu?"_s))
        return false;
    // Concerns bank code 0300 alone and an order due today: at 17:59 nothing is asked, from 18:00
    // on the user must confirm.
    if (order.KodBanky == u"0300"_s && order.DatumSpl == today && now.time().hour() >= 18 &&
        !m_ui.Question(u"Příkaz k úhradě s dnešním datem splatnosti již patrně nebude bankou akceptován. Pokračovat "
                       "v exportu?"_s))
        return false;
    if (!bankfiles::HasHBOrderWriter(format)) {
        m_ui.Info(u"Pro formát %1 bankovního účtu %2 nelze příkaz k úhradě exportovat."_s.arg(format, nazevUctu));
        return false;
    }
    // The questions the writer needs.
    bankfiles::THBOrderAnswers answers;
    // Decided by the file extension, so each format written as KPC counts, whatever its name.
    const bool abo = bankfiles::HBOrderExtension(format) == u"KPC"_s;
    if (abo && order.KodBanky == u"0100"_s) {
        const THBOrderExportUi::TNumber n =
            m_ui.AskNumber(u"Zadejte"_s, u"Číslo účetního souboru (pořadí příkazu k úhradě v rámci dne)"_s, 1);
        // An unconfirmed dialog leaves the default of THBOrderAnswers in place and the export goes
        // on. The day number in the branches below is taken from the field without looking at
        // Confirmed.
        if (n.Confirmed)
            answers.AccountingFileNumber = n.Value;
    } else if (format == u"MBEST"_s)
        answers.DayNumber = m_ui.AskNumber(u"Zadejte"_s, u"Pořadí příkazu k úhradě v rámci dne (1..99)"_s, 1).Value;
    else if (format == u"MCC"_s)
        answers.DayNumber = m_ui.AskNumber(u"Zadejte"_s, u"Pořadí příkazu k úhradě v rámci dne"_s, 1).Value;
    // The cast gives null when there is no current company or it is of another type; the name is
    // then not set here.
    if (const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma()))
        settings.CompanyName =
            firma->Nazev().isEmpty() ? JoinName({firma->Titul(), firma->Jmeno(), firma->Prijmeni()}) : firma->Nazev();
    // Built before the save dialog, so an order the writer refuses is reported before the user has
    // picked a file.
    const bankfiles::THBOrderFile file = bankfiles::BuildOrderFile(format, order, items, settings, answers, now);
    if (!file.Ok) {
        m_ui.Info(file.ErrorText);
        return false;
    }
    // The account's own folder comes first; the last export folder serves only when that one gives
    // nothing.
    QString initial = FindSettingsFolder(folder);
    if (initial.isEmpty())
        initial = exportDir;
    const QString path = m_ui.ChooseSaveFile(initial, bankfiles::HBOrderFileName(format, order.DoklCislo, today),
                                             bankfiles::HBOrderFileFilter(format));
    if (path.isEmpty())
        return false;
    // QSaveFile replaces an existing file without asking, so the question has to come before it.
    if (QFileInfo::exists(path) && !m_ui.Question(u"Soubor %1 již existuje, přepsat?"_s.arg(path)))
        return false;
    // Written beside the target and renamed over it: a failed write keeps
    // the file that was there.
    QSaveFile out(path);
    // The three steps run in order and stop at the first failure. After a short write commit() is
    // not reached, and QSaveFile discards its temporary file when it is destroyed.
    if (!out.open(QIODevice::WriteOnly) || out.write(file.Bytes) != file.Bytes.size() || !out.commit()) {
        m_ui.Error(u"Chyba při uložení souboru: "_s + out.errorString());
        return false;
    }
    exportDir = QFileInfo(path).absolutePath();
    const QString done = u"Export příkazu k úhradě do souboru %1 byl proveden."_s.arg(path);
    QString executable = program.trimmed();
    // Accepts a path typed the Windows way: C:\Bank\Klient.exe becomes C:/Bank/Klient.exe and is
    // then looked up regardless of case. An empty path skips the lookup.
    executable.replace(u'\\', u'/');
    executable = executable.isEmpty() ? QString() : db::findPathIgnoringCase(executable);
    const QFileInfo info(executable);
    if (executable.isEmpty() || !info.isFile() || !info.isExecutable()) {
        m_ui.Info(done);
        return true;
    }
    m_ui.Info(done + u' ' + u"Spustí se komunikační program %1."_s.arg(info.absoluteFilePath()));
    QString error;
    // A program that fails to start is reported, but the result stays true because the file is
    // already written.
    if (!StartProgram(info.absoluteFilePath(), error))
        m_ui.Error(u"Komunikační program %1 nelze spustit: %2"_s.arg(info.absoluteFilePath(), error));
    return true;
}

}  // namespace pelorn::documents::homebanking
