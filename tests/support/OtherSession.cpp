/*
 * Holds one libpq connection from constructor to destructor, so a transaction begun by one Exec is
 * still open in the next.
 */
#include "OtherSession.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <libpq-fe.h>

namespace qh::test {

OtherSession::OtherSession(const QString& conninfo)
    : mConn(PQconnectdb(conninfo.toUtf8().constData())) {
    EXPECT_EQ(PQstatus(mConn), CONNECTION_OK) << PQerrorMessage(mConn);
}

OtherSession::~OtherSession() {
    PQfinish(mConn);
}

void OtherSession::Exec(const char* sql) {
    PGresult* result = PQexec(mConn, sql);
    // A refused statement marks the test as failed but does not end it.
    EXPECT_TRUE(PQresultStatus(result) == PGRES_COMMAND_OK ||
                PQresultStatus(result) == PGRES_TUPLES_OK)
        << PQerrorMessage(mConn) << " in " << QByteArray(sql).left(60).constData();
    PQclear(result);
}

} // namespace qh::test
