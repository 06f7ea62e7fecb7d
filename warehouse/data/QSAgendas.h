#pragma once

#include "data/QAgendas.h"

#include <vector>

namespace pelorn::warehouse {

// One agenda window of the warehouse half of the invoicing and warehouse
// module: its declaration (Def.Entity opens the window and shows its menu
// item), the entity whose rights every change of its tables needs and those
// tables, named as the module's components ("taCenik"). The two entities
// differ where the rights tree keeps the window apart from the data: the
// price-list window (4010) and the movements window (4020) both change the
// warehouse registers' data (4000).
struct TSAgenda {
    data::TAgendaDef Def;
    int DataEntity;
    std::vector<const char*> Tables;
};

// The warehouse windows, each declared once: the price list with its serial
// numbers, reservations, components and prices, the stock documents with
// their lines, the movements, the orders with their items, and the
// registers of warehouses, movement types, stock groups and serial numbers.
const std::vector<TSAgenda>& WarehouseAgendas();
// The tables of the module that users change with no agenda window of
// their own: the warehouse parameters (their page of the company settings),
// the price levels of the whole price list and the register of recycling
// fees, each with the entity whose rights every change needs (the
// warehouse registers' data, 4000).
struct TSTableEntity {
    const char* Table;
    int Entity;
};
const std::vector<TSTableEntity>& WarehouseTableEntities();
// The declaration of a window class of the warehouse; a class not declared
// is a programming error.
const data::TAgendaDef& WarehouseAgenda(const char* formClass);

}  // namespace pelorn::warehouse
