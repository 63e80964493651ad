// Process-wide engine settings.
#pragma once

#include <string>

namespace twl {

// The transaction control file of multi-file commits ("TCF=" of Send).
const std::string& transactionControlFile();
void setTransactionControlFile(const std::string& name);

} // namespace twl
