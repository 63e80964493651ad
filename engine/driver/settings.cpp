/*
 * Keeps the transaction control file's name in one process-wide string, with a default until it is
 * set.
 */
#include "driver/settings.h"

namespace twl {
namespace {
std::string& tcf() {
    static std::string name = "c:\\tarnwell.tcf";
    return name;
}
} // namespace

const std::string& transactionControlFile() {
    return tcf();
}
void setTransactionControlFile(const std::string& name) {
    tcf() = name;
}

} // namespace twl
