// The store in several threads at once, as the web view's workers use it: each thread with a
// connection of its own, and what the process counts over all of them (the round trips the
// benchmarks report, the calls an armed test seam counts) counted whole. The ThreadSanitizer
// build (scripts/test-tsan.sh) runs these, so that a count shared without care fails there.
#include "TestSupport.h"
#include "catalogdb/CallFaults.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/Connection.h"
#include "catalogdb/Recordset.h"
#include "catalogdb/server/PgSession.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace qh {
namespace {

constexpr int kThreads = 4;
constexpr int kReadsEach = 25;

class StoreThreads : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override { catalog.AddStandardCatalog(); }

    // Reads the category listing and one table, `times` over; false on any failure.
    bool Read(int times) const {
        std::unique_ptr<Connection> connection;
        if (catalog.Open(connection) != 0)
            return false;
        auto rows = std::make_unique<Recordset>();
        for (int i = 0; i < times; ++i) {
            if (!GetCategoryTables(connection.get()) ||
                OpenTable(connection.get(), rows, QStringLiteral("_Strings"), QString()).failed())
                return false;
        }
        return true;
    }
    // Runs Read in kThreads threads at once; how many of them succeeded.
    int ReadInThreads(int times) const {
        std::vector<char> done(kThreads, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [this, times, &done, t] { done[size_t(t)] = Read(times) ? 1 : 0; });
        for (std::thread& thread : threads)
            thread.join();
        return int(std::count(done.begin(), done.end(), 1));
    }

    CatalogFixture catalog{GetParam()};
};

TEST_P(StoreThreads, AnArmedSeamCountsTheCallsOfEveryThread) {
    CallFaults::Arm(0);
    ASSERT_TRUE(Read(kReadsEach));
    const int alone = CallFaults::Calls();
    CallFaults::Arm(0);
    EXPECT_EQ(ReadInThreads(kReadsEach), kThreads);
    EXPECT_EQ(CallFaults::Calls(), kThreads * alone);
    CallFaults::Disarm();
    ASSERT_GT(alone, 0);
}

TEST_P(StoreThreads, EveryRoundTripOfEverySessionIsCounted) {
    if (GetParam() != Engine::Postgres)
        GTEST_SKIP() << "a file takes no round trips";
    const long long trips = PgSession::RoundTrips();
    const long long statements = PgSession::StatementsSent();
    ASSERT_TRUE(Read(kReadsEach));
    const long long tripsAlone = PgSession::RoundTrips() - trips;
    const long long statementsAlone = PgSession::StatementsSent() - statements;
    ASSERT_GT(tripsAlone, 0);
    EXPECT_EQ(ReadInThreads(kReadsEach), kThreads);
    EXPECT_EQ(PgSession::RoundTrips() - trips, (kThreads + 1) * tripsAlone);
    EXPECT_EQ(PgSession::StatementsSent() - statements, (kThreads + 1) * statementsAlone);
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreThreads, testing::ValuesIn(AllEngines()), EngineCaseName());

} // namespace
} // namespace qh
