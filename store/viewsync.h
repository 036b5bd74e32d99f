#pragma once

#include <functional>

class DataSet;

// Two tables loaded from one file (the two summary views over Summary.cds,
// the account copy's own tables beside the purchases and history views) each
// keep their own copy of the rows, and the file gets whatever the last of
// them writes. A table that has not written its file since another one did
// must load it again before it changes rows, and must never keep changes that
// could not be written: it would write them, with the other's rows from
// before, over the newer file later.
namespace ViewSync {

// Loads `table` from its file again, keeping its filter and sort and, when it
// is still there, its current row (found by ID). Throws DataSetError when
// the file cannot be read; the table is then left as it was.
void reload(DataSet &table);

// After a write through `table` failed (the failure is the caller's to tell):
// drops its unsaved changes by loading the file again; when even that fails,
// closes it without writing. Never throws.
void dropUnsavedChanges(DataSet &table) noexcept;

// Closes `table` without writing anything to its file: what it holds that
// is not on disk is dropped. Never throws.
void closeWithoutWriting(DataSet &table) noexcept;

// Runs `write`, a write of `table`'s changes to its file; when it throws
// DataSetError, the changes are dropped (kept, they would be written later
// over newer rows) and the error goes on to the caller, who tells the user.
void writeOrDrop(DataSet &table, const std::function<void()> &write);

} // namespace ViewSync
