#pragma once
// The Fields page's edits, as the description file kept them, put back over the fields of a
// new reading of the same source.

#include <map>
#include <string>
#include <vector>

#include "descfile/description.h"
#include "model/data_list.h"

namespace dorvask {

// For every table, by its source name: the k-th field takes the k-th entry's new name, marks
// and domain when the entry names the same source field of the same type, and its size and
// scale only while the source still gives the ones the entry was saved over. A domain is
// found by name (an entry with none leaves the field without one; a name no domain has
// keeps the derived one), and the domains' member lists follow.
void ApplyFieldEdits(const std::map<std::string, std::vector<FieldEdit>>& edits,
                     const TTableDataList& tables, TFieldDataList& fields,
                     TDomainDataList& domains);

}  // namespace dorvask
