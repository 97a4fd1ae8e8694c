/*
 * Picks the storage backend once, from the form of the address, so callers hold nothing but the
 * TReportStore interface.
 */
#include "report_store.h"

#include "postgres_report_store.h"
#include "sqlite_report_store.h"

namespace urbis::reports {

std::unique_ptr<TReportStore> OpenReportStore(const std::string& address) {
    if (IsPostgresAddress(address)) return std::make_unique<TPostgresReportStore>(ParsePostgresAddress(address));
    return std::make_unique<TSqliteReportStore>(address);
}

}  // namespace urbis::reports
