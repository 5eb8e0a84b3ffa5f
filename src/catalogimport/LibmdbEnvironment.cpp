/*
 * Overrides four environment variables for the object's lifetime, giving two a fixed character set
 * and removing two, then puts each old value back, unsetting those that were not set before.
 */
#include "catalogimport/LibmdbEnvironment.h"

#include <QtGlobal>

namespace qh {

LibmdbEnvironment::LibmdbEnvironment() {
    Set("MDBICONV", "UTF-8");
    Set("MDB_JET3_CHARSET", "CP1252");
    Set("MDBOPTS", nullptr);
    Set("MDBPATH", nullptr);
}

LibmdbEnvironment::~LibmdbEnvironment() {
    for (const Saved& saved : mSaved) {
        if (saved.had)
            qputenv(saved.name, saved.value);
        else
            qunsetenv(saved.name);
    }
}

void LibmdbEnvironment::Set(const char* name, const char* value) {
    mSaved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    if (value)
        qputenv(name, value);
    else
        qunsetenv(name);
}

} // namespace qh
