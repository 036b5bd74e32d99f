// Placeholders of the main window's methods that are not built yet. When you
// build one, delete its line here and define it in your subsystem's folder.

#include "store/datekey.h"
#include "window/ledgerwind.h"

// --- store: tables and data files

// --- store: record rules and the date key

// --- store: accounts

// --- store: holding, transaction and history commands

// --- store: average cost and totals

// --- store: account copy

// --- quotes

// --- window: start-up and life cycle

// --- window: account tree

// --- window: themes and text colours

// --- window: charts and the date-range filter

// --- transfer: discovery, pairing and data-file transfer

// --- transfer: backup and restore
