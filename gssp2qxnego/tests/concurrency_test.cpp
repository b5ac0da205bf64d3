// Eight threads negotiating at once over the one process-wide list and the
// framework's table, each with its own credential and contexts. The native
// test run also builds and runs it under ThreadSanitizer.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "negotiation.h"
#include "process_state.h"

namespace {

// `count` threads each negotiating `per_thread` times with their own
// credential, while `meanwhile` runs on this thread; every negotiation
// must complete.
template <typename Meanwhile>
void NegotiateOnThreads(size_t count, int per_thread, Meanwhile meanwhile) {
    std::vector<int> completed(count, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < completed.size(); ++t) {
        threads.emplace_back([t, per_thread, &completed] {
            gssp_cred_id_t cred = AcquireAlice();
            for (int k = 0; k < per_thread; ++k) completed[t] += NegotiateOnce(cred) ? 1 : 0;
            gssp_status minor = 0;
            QXNEGO_release_cred(&minor, &cred);
        });
    }
    meanwhile();
    for (std::thread& t : threads) t.join();
    for (int c : completed) EXPECT_EQ(per_thread, c);
}

}  // namespace

TEST(Concurrency, EightThreadsNegotiateOverTheSharedList) {
    ASSERT_TRUE(ConfigureNullMechanisms(2));
    NegotiateOnThreads(8, 300, [] {});
    gssp_status minor = 0;
    QXNEGO_INT_ReleaseProcessState(&minor);
}

// A configuration that runs again while other threads create contexts is
// refused and touches nothing they read: every negotiation completes.
TEST(Concurrency, ASecondConfigurationWhileThreadsNegotiateIsRefused) {
    ASSERT_TRUE(ConfigureNullMechanisms(2));
    int refused = 0;
    NegotiateOnThreads(4, 200, [&refused] {
        for (int k = 0; k < 200; ++k) {
            gssp_status minor = 0;
            if (QXNEGO_configure(&minor, nullptr, nullptr, nullptr) == 0x000D0000u && minor == 0xE300042Cu) ++refused;
        }
    });
    EXPECT_EQ(200, refused);
    gssp_status minor = 0;
    QXNEGO_INT_ReleaseProcessState(&minor);
}
