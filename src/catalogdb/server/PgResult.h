#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

struct pg_result;

namespace qh {

// A result of one statement.
class PgResult {
public:
    PgResult();
    explicit PgResult(pg_result* result);
    ~PgResult();
    PgResult(PgResult&&) noexcept;
    PgResult& operator=(PgResult&&) noexcept;

    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    QByteArray bytes(int row, int column) const;
    QString text(int row, int column) const;
    // The number of rows an INSERT, UPDATE or DELETE touched.
    long long affected() const;
    // The SQLSTATE of a failed statement ("22012"); empty for one that did not fail.
    QByteArray sqlState() const;
    // The command tag: "COMMIT", or "ROLLBACK" for a COMMIT of a transaction that had failed.
    QByteArray command() const;
    pg_result* get() const { return mResult.get(); }

private:
    struct Clear {
        void operator()(pg_result* result) const;
    };
    std::unique_ptr<pg_result, Clear> mResult;
};

} // namespace qh
