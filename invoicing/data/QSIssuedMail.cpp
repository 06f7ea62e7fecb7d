/*
 * Sends issued invoices by mail, one message per partner. Send groups the invoice keys by the
 * Firma of their headers, then for each group makes a new folder, writes the XML, zips it with the
 * schema, looks up the address and calls the hand-over. When the folder, XML, zip or hand-over
 * fails, the error goes into the result and the loop goes on to the next partner. The XML step
 * moves the shared header dataset, so its position is bookmarked before the loop and restored
 * after it.
 */
#include "invoicing/data/QSIssuedCommands.h"

#include "foundation/FFileUtils.h"
#include "invoicing/data/DataModS.h"
#include "invoicing/xml/SInvoiceXML.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace pelorn::invoicing {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// A new folder of its own under Parent for one message: the mail program
// reads the attachment after the hand-over, so no later send may overwrite it.
QString NewSendFolder(const QString& parent)
{
    QDir dir(parent);
    // mkpath on "." creates the parent itself with any missing folders above it. An empty return
    // tells Send that there is no folder to use.
    if (!dir.exists() && !dir.mkpath(u"."_s))
        return {};
    // The stamp is exact to the second, so n tells apart folders made within one second: two
    // partners handled in the same second get names ending in -1 and -2.
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    for (int n = 1; n < 10000; ++n) {
        const QString name = u"Faktura-%1-%2"_s.arg(stamp).arg(n);
        // mkdir also fails when the name was taken after the test, and the loop then tries the
        // next number.
        if (!dir.exists(name) && dir.mkdir(name))
            return QFileInfo(dir.filePath(name)).absoluteFilePath();
    }
    return {};
}

}  // namespace

TSIssuedMail::TSIssuedMail(TdmS& s) : m_s(s) {}

TIssuedSendResult TSIssuedMail::Send(const std::vector<TIssuedKey>& invoices, const xml::TXmlWriterSources& sources,
                                     const QString& workFolder, const QString& schemaFile,
                                     const TIssuedMailHandOver& handOver)
{
    TIssuedSendResult result;
    TFTable& h = m_s.taVydaneFaktH;
    std::vector<TIssuedKey> keys = invoices;
    // An empty list stands for the invoice the header dataset is on; with no such record the
    // result stays empty.
    if (keys.empty() && h.Active() && !h.IsEmpty())
        keys.push_back({h.FieldByName(u"DoklSRada"_s)->AsString(), h.FieldByName(u"DoklSCislo"_s)->AsString()});
    if (keys.empty())
        return result;
    db::Database& db = m_s.SharedDatabase();
    const QString headers = db.requireTable(h.TableName());

    // The invoices by partner, each partner in the order of its first invoice.
    std::vector<std::pair<QString, std::vector<TIssuedKey>>> partners;
    for (const TIssuedKey& key : keys) {
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"Firma"_s).raw(u" from "_s).ident(headers);
        q.where(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {key.Rada, key.Cislo}));
        const QString firma = db.scalar(q).toString().trimmed();
        // Invoices X1, Y1, X2 of partners X and Y give X with X1 and X2, then Y with Y1. Invoices
        // with a blank Firma share one group under the empty name.
        auto it = std::find_if(partners.begin(), partners.end(), [&firma](const auto& p) { return p.first == firma; });
        if (it == partners.end())
            partners.push_back({firma, {key}});
        else
            it->second.push_back(key);
    }

    const dataset::TBookmark position = h.GetBookmark();
    for (const auto& [firma, group] : partners) {
        const QString folder = NewSendFolder(workFolder);
        if (folder.isEmpty()) {
            result.Errors << u"Nelze vytvořit složku pro odesílané soubory v pracovní složce %1."_s.arg(workFolder);
            continue;
        }
        result.Folders << folder;
        QString body = u"Obsah:\n"_s;
        const QString xmlFile = QDir(folder).filePath(u"Faktura.xml"_s);
        try {
            auto writer = xml::TInvoiceXMLWriter::Create(sources);
            for (const TIssuedKey& key : group) {
                // The body line is read from the current record, so Locate has to come first. An
                // invoice it does not find adds neither a document nor a line.
                if (!h.Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{key.Rada, key.Cislo})))
                    continue;
                writer->AddDocument();
                body += h.FieldByName(u"DoklSCislo"_s)->AsString().trimmed() + u"\n"_s;
            }
            writer->SaveToFile(xmlFile);
        } catch (const db::EngineError& e) {
            result.Errors << u"Fakturu ve formátu XML se nepodařilo vytvořit: %1"_s.arg(e.message());
            continue;
        } catch (const std::exception& e) {
            result.Errors << u"Fakturu ve formátu XML se nepodařilo vytvořit: %1"_s.arg(QString::fromUtf8(e.what()));
            continue;
        }
        const QString zipFile = QDir(folder).filePath(u"Faktura.zip"_s);
        QString zipError;
        if (!ZipFiles(zipFile, {xmlFile, schemaFile}, body, 9, false, zipError)) {
            result.Errors << u"Soubor Faktura.zip se nepodařilo vytvořit: %1"_s.arg(zipError);
            continue;
        }
        QString address;
        if (!firma.isEmpty()) {
            SqlBuilder q;
            q.raw(u"select "_s).ident(u"Email"_s).raw(u" from "_s);
            q.ident(db.requireTable(m_s.Ledger().taAdresy.TableName()));
            q.where(SqlBuilder::equals({u"Firma"_s}, {firma}));
            address = db.scalar(q).toString().trimmed();
        }
        // A missing address does not stop the message: it is handed over with an empty one, and
        // the notice asks the user to fill it in.
        if (address.isEmpty()) {
            const QString who = firma.isEmpty() ? group.front().Rada + group.front().Cislo : firma;
            result.NoAddress << who;
            result.Notices << u"Partner %1 nemá v adresáři zadanou e-mailovou adresu. Doplňte adresáta zprávy "
                              u"v poštovním programu."_s.arg(who);
        }
        QString handError;
        // With no hand-over function given, the partner counts as failed and handError stays
        // empty.
        if (!handOver || !handOver({address, body, QFileInfo(zipFile).absoluteFilePath()}, handError)) {
            result.Errors << u"Zprávu se nepodařilo předat poštovnímu programu: %1"_s.arg(handError);
            continue;
        }
        // Text left in handError by a successful hand-over is passed on as a notice.
        if (!handError.isEmpty())
            result.Notices << handError;
        ++result.Messages;
    }
    if (!position.isEmpty() && h.BookmarkValid(position))
        h.GotoBookmark(position);
    return result;
}

}  // namespace pelorn::invoicing
