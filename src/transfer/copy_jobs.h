#pragma once
// The copy of every used table with several tables under way at once: each job copies one
// table at a time over its own attachment, in its own transaction, through a Transfer page
// of its own. What the run reports is what the one-at-a-time copy reports: results,
// warnings, failed rows and callbacks come in the table list's order, on the calling thread.

#include "model/data_list.h"
#include "model/warnings.h"
#include "transfer/copy_all.h"
#include "transfer/transfer_page.h"

namespace dorvask {

// Copies every used table as CopyAllTables does, up to `jobs` at once (1 or less: one at a
// time, through `page` itself). The jobs' warnings join `warnings` table by table. A
// database error that ends one table's copy ends the run: no table starts after it and the
// tables after it in the list stop at their next commit.
CopyAllResult CopyAllTablesInJobs(TransferPage& page, const TTableDataList& tables,
                                  const TFieldDataList& fields, WarningList& warnings, int jobs,
                                  const CopyAllCallbacks& callbacks = {});

}  // namespace dorvask
