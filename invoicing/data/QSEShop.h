#pragma once

#include "foundation/FErrors.h"
#include "foundation/FExtPrograms.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <utility>

namespace pelorn::db {
class Database;
}
namespace pelorn {
class TExIniFile;
}

namespace pelorn::invoicing::eshop {

// The e-shop's data: the CSV files exchanged with the shop's exchange
// program and the storing of what it brings into CUSTOMERS.DB and
// ORDERS.DB of the company's shared part.
//
// The CSV form of every file: ";" between fields, LF after every record, no
// quotes, a first line with the column names. Values are formatted and read
// here one by one, never through the locale: numbers with a decimal point,
// booleans "True"/"False", dates "dd.mm.yyyy" (a date-time loses its time),
// and in texts ";", ",", CR and LF written as "&#0059", "&#0044", "&#0013",
// "&#0010". Files are written in windows-1250; a file is read as UTF-8 when
// its bytes are valid UTF-8, else as windows-1250.

enum class TShopCsvType { Integer, Text, Float, Boolean, Date, DateTime, Memo };

struct TShopCsvColumn {
    TShopCsvColumn() = default;
    TShopCsvColumn(QString name, TShopCsvType type = TShopCsvType::Text, int size = 20)
        : Name(std::move(name)), Type(type), Size(size)
    {
    }
    QString Name;
    TShopCsvType Type = TShopCsvType::Text;
    int Size = 20;  // the longest text kept
};

// A file that cannot be read or written; the message is Czech.
class EShopCsvError : public Exception {
public:
    using Exception::Exception;
};

// The columns of the files, in their order.
const QList<TShopCsvColumn>& CustomersFileColumns();  // customers.txt received
const QList<TShopCsvColumn>& OrdersFileColumns();     // orders.txt received
const QList<TShopCsvColumn>& OrdersUpdateColumns();   // orders.txt sent
const QList<TShopCsvColumn>& StoreFileColumns();      // store.txt sent

// One value as the file has it (a null value is empty).
QString FormatShopValue(const QVariant& value, TShopCsvType type);
// One value of the file: a null QVariant for an empty number or date; a
// text that is not the number or date raises EConvertError.
QVariant ParseShopValue(const QString& text, TShopCsvType type);

// A file read: the values per row by column, matched by name without regard
// to case; columns the list does not know are skipped, a known column the
// file lacks is absent from the rows (Present tells which are there).
struct TShopCsvData {
    QList<TShopCsvColumn> Present;
    QList<QVariantList> Rows;  // one value per column of Present
};
// Raises EShopCsvError naming the line and the column of a bad value.
TShopCsvData ReadShopCsv(const QByteArray& bytes, const QList<TShopCsvColumn>& columns, const QString& fileName);
// Rows hold one value per column. A character windows-1250 lacks raises
// EShopCsvError naming it, instead of being written as "?".
QByteArray WriteShopCsv(const QList<TShopCsvColumn>& columns, const QList<QVariantList>& rows);

// The right the shop's data need: to change every order (or full rights on
// the orders agenda); without it raises dataset::ERefused.
void CheckShopRights();

// The name a customer is shown by: the firm's name, else the title and a
// comma, the first name and the last name ("Ing., Jan Novák").
QString ShopCustomerName(const QString& companyName, const QString& title, const QString& firstName,
                         const QString& lastName);
// The warehouse and the item number an item row's IDES names, split at its
// first "_"; without one the warehouse is empty and the item the whole text.
void SplitShopItemIdes(const QString& ides, QString& sklad, QString& polozka);
// The states of a shop order in their order: 0 "Přijatá", 1 "Vyřizuje se",
// 2 "Expedováno", 3 "Částečně vyřízená", 4 "Nelze vyřídit", 10 "Stornováno".
const QList<std::pair<int, QString>>& ShopOrderStates();

// What a receive stored.
struct TShopStoreResult {
    int Added = 0;
    int Updated = 0;
};

// Storing a received file, the state synchronisation and the creation of
// the series of shop orders need the logged-on user's right to change every
// order (the orders agenda); without it they raise dataset::ERefused and
// change nothing.
//
// The received customers of the shop ShopId (digits): a customer known by
// its number in that shop is updated, another one appended; ID, Password
// and DateRegistered are not kept. The whole file is read before the first
// row is written, and all rows are stored in one unit of work: a failure
// stores nothing.
TShopStoreResult StoreShopCustomers(db::Database& shared, const QString& shopId, const QByteArray& file);
// The received orders of the shop: a row known by its order number and item
// (ItemID 0 is the order itself) is updated, another appended; every column
// the table has is kept (MeasurementUnit in MeasurenmentUnit, DateFulFilment
// in DateFulfilment); the program's designation of an order stays. One unit
// of work, as above.
TShopStoreResult StoreShopOrders(db::Database& shared, const QString& shopId, const QByteArray& file);

// orders.txt to send: per e-shop order (ItemID 0) its number, ItemID 0,
// State, State_ID and DateDelivered; the other columns empty.
QByteArray ShopOrdersUpdateFile(db::Database& shared);
// store.txt to send: the catalogue table's rows in the file's columns.
QByteArray ShopStoreFile(db::Database& shared);

// The shop number of the settings: digits only, "0001" when empty; a text
// with anything else gives an empty result (the caller refuses it).
QString NormalizedShopId(const QString& text);
// A payment card's number as the orders keep it: every character but the
// last four digits replaced by '*' (spaces and dashes dropped first).
QString MaskedCardNumber(const QString& number);

// The e-shop orders that carry the designation of a program order and are
// not dispatched (State_ID 2) follow that order: State_ID 1 becomes 3 for an
// order partly fulfilled ("C") and 2 for a fulfilled one ("V"); an e-shop
// order cancelled in the shop (State_ID 10) cancels the program's order
// (Stornovano). One unit of work; answers the rows changed.
int SyncShopOrderStates(db::Database& shared);

// The series of orders made from shop orders: EDoklRadaObj of the warehouse
// parameters, or "eobj". Created when missing ("Objednávky z Eshopu", next
// number "0001", agenda and type "O", the company's currency, by the user
// Uid). False with Error set when it cannot be stored.
QString ShopOrderSeriesCode(db::Database& shared);
bool EnsureShopOrderSeries(db::Database& shared, int uid, QString& error);

// --- the exchange with the shop -------------------------------------------------------

// The four steps of an exchange.
enum class TShopStep { ReceiveCustomers, ReceiveOrders, SendStore, SendOrderUpdates };

// The exchange's settings: the folder holding Data/In and Data/Out, the shop
// number, and the exchange command (the program and its first arguments;
// empty: no command, files only).
struct TShopExchangeSettings {
    QString Folder;
    QString ShopId;
    QStringList Command;
    int TimeoutMs = 30 * 60 * 1000;
};

// The settings of the transfer dialog, in the shop settings file of the
// company: section "Main" with "Path" (the exchange folder), "ShopID"
// ("0001" when empty), "Command" (the exchange program; none: files only)
// and its first arguments "CommandArg1", "CommandArg2"...; section "IWrite"
// with "Store", "Orders", "Customers" and section "IRead" with "Orders",
// "Customers" (the ticked steps, 1 or 0).
struct TShopDialogSettings {
    TShopExchangeSettings Exchange;
    bool SendStore = false, SendOrders = false, SendCustomers = false;
    bool ReceiveOrders = false, ReceiveCustomers = false;
};
// The file lies in the companies' folder, named by the company's folder
// and "SMarvix.ini".
QString ShopSettingsFileName(const QString& companiesDir, const QString& companyFolder);
TShopDialogSettings ReadShopSettings(const TExIniFile& ini);
void WriteShopSettings(TExIniFile& ini, const TShopDialogSettings& settings);

// The script a step names: "DownloadAllCustomers.osf", "DownloadOrdersEx.osf",
// "UploadStore.osf", "UpdateOrders.osf".
QString ShopStepScript(TShopStep step);
// The command's arguments for a step: its own, the script, "ShopKey=<shop>"
// and for the customers and the catalogue "vsechny=ano", each an argument of
// its own.
QStringList ShopStepArguments(const TShopExchangeSettings& settings, TShopStep step);
// Data/In and Data/Out of the exchange folder.
QString ShopInFolder(const TShopExchangeSettings& settings);
QString ShopOutFolder(const TShopExchangeSettings& settings);

// How a step ended. Message says in Czech what it did or why it failed.
struct TShopStepResult {
    bool Ok = false;
    bool CommandRun = false;
    TShopStoreResult Stored;
    QString Message;
};

// Runs a program for the exchange; the dialog passes one that keeps it
// responsive and can be stopped (RunProgramResponsive).
using TShopRunner = std::function<TRunOutput(const QString& program, const QStringList& arguments)>;

// One step. A receive step first moves a file left in Data/In by an earlier
// run into a dated folder beside Data/In, runs the command when there is one,
// stores the incoming file and moves it to the dated folder as well, so no
// file is imported twice. A send step writes its files into Data/Out and runs
// the command; the order updates then receive the orders the command brought.
// A refused shop number, a command that fails to start, ends with an error
// or is stopped, a missing file: Ok false, nothing stored.
TShopStepResult RunShopStep(db::Database& shared, const TShopExchangeSettings& settings, TShopStep step,
                            const TShopRunner& runner);

}  // namespace pelorn::invoicing::eshop
