#pragma once

#include "documents/data/DataModC.h"

#include <QString>

namespace pelorn::db {
class Database;
}

namespace pelorn::warehouse {

class TdmSSklad;

// The warehouse's part of the ledger's year-end closing: the stock closed
// at the closing date (the documents, orders and movements up to it
// removed, the stock carried into one opening receipt of the next day in
// the receipt series Rada with the opening movement type TypPohybu), inside
// the closing's unit of work, so that a refusal of either part leaves both
// as they were. Work is the instance's work database for the stock at the
// date; it and Sklad outlive the closing.
documents::TYearEndModule WarehouseYearEndModule(TdmSSklad& sklad, db::Database& work, const QString& rada,
                                                 const QString& typPohybu);

}  // namespace pelorn::warehouse
