#pragma once

#include <QString>

// The codes of the warehouse's refusals (dataset::TRefusal): what a save
// of a price-list item, a stock document, an order or a register refuses
// inside its unit of work, and the decisions it asks for there. Windows
// show the refusal's Czech text; tests match its code.
namespace pelorn::warehouse {

// The document's date is outside the processed period.
inline const QString kRefusalOutOfPeriod = QStringLiteral("OutOfPeriod");
// The price list holds an unsaved record the operation would move.
inline const QString kRefusalCenikEditing = QStringLiteral("CenikEditing");
// Another station holds an item the save moves (its holder named).
inline const QString kRefusalStockItemLocked = QStringLiteral("StockItemLocked");
// The warehouse has less of the item than the line issues.
inline const QString kRefusalStockShortage = QStringLiteral("StockShortage");
// A unit of a line holds no positive number of base units.
inline const QString kRefusalZaklJednVJedn = QStringLiteral("ZaklJednVJedn");
// The movements of a line could not be written or deleted.
inline const QString kRefusalMovementsNotWritten = QStringLiteral("MovementsNotWritten");
inline const QString kRefusalMovementsNotDeleted = QStringLiteral("MovementsNotDeleted");
// The orders hold an unsaved record the operation would read.
inline const QString kRefusalOrdersEditing = QStringLiteral("OrdersEditing");
// The items of an order could not be loaded into the stock document.
inline const QString kRefusalOrderItemsNotLoaded = QStringLiteral("OrderItemsNotLoaded");
// The reservation rows of an order could not be moved or deleted.
inline const QString kRefusalReservationsNotMoved = QStringLiteral("ReservationsNotMoved");
inline const QString kRefusalReservationsNotDeleted = QStringLiteral("ReservationsNotDeleted");
// The states of the orders could not be recomputed.
inline const QString kRefusalOrderStateNotRecalculated = QStringLiteral("OrderStateNotRecalculated");
// A warehouse named by price-list items, an item with movements or
// reservations: not deleted.
inline const QString kRefusalWarehouseInUse = QStringLiteral("WarehouseInUse");
inline const QString kRefusalStockItemInUse = QStringLiteral("StockItemInUse");
// A check whether a series, a kind or an account is used could not be
// answered for a place (which then counts as using it).
inline const QString kRefusalPlaceNotChecked = QStringLiteral("PlaceNotChecked");

// Decisions a rule of the unit asks for (dataset::TRefusal::Confirm or
// Choose), answered by the save path, which saves again.
// An issue that takes the item below its minimum quantity (Confirm).
inline const QString kDecisionBelowMinimum = QStringLiteral("StockBelowMinimum");
// The first store of a stock document naming an order: load its items
// (Choose).
inline const QString kDecisionLoadOrderItems = QStringLiteral("LoadOrderItems");

}  // namespace pelorn::warehouse
