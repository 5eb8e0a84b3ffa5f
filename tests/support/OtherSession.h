#pragma once

#include <QString>

struct pg_conn;

namespace qh::test {

// A session of another program on the test server, held open between its statements (an open
// transaction, a row held), which fails the test on a statement the server refuses.
class OtherSession {
public:
    explicit OtherSession(const QString& conninfo);
    ~OtherSession();
    OtherSession(const OtherSession&) = delete;
    OtherSession& operator=(const OtherSession&) = delete;
    void Exec(const char* sql);

private:
    pg_conn* mConn;
};

} // namespace qh::test
