// Threads establishing Kerberos contexts at once through the adapter, all
// with the one kept default initiator credential and the one kept acceptor
// credential; built and run under ThreadSanitizer as well (cmake/run_in_own_tree.cmake).
#include <atomic>
#include <thread>
#include <vector>

#include "harness.hpp"

namespace qxgssapi_tests {
namespace {

using Concurrency = Framework;

constexpr int kThreads = 8;
constexpr int kRounds = 15;

// One establishment through the mechanism's own entry points; "" when it
// completed and the acceptor named `user`, else what went wrong.
std::string Establish(const gssp_mech_info& m, const std::string& user) {
    gssp_status minor = 0;
    gssp_cred_id_t cred = nullptr;
    if (GSSP_ERROR(m.acquire_cred(&minor, nullptr, GSSP_C_INDEFINITE, nullptr, GSSP_C_INITIATE, &cred, nullptr,
                                  nullptr)))
        return "acquire_cred failed";
    std::string problem;
    gssp_name_t name = nullptr;
    if (GSSP_ERROR(m.inquire_cred(&minor, cred, &name, nullptr, nullptr, nullptr)) || !name ||
        Text(name->text) != user)
        problem = "inquire_cred did not name " + user;
    m.release_name(nullptr, &name);

    gssp_ctx_id_t client = nullptr, server = nullptr;
    gssp_buffer_desc empty{}, to_server{}, to_client{}, last{};
    gssp_name_t source = nullptr;
    gssp_status init = m.init_sec_context(&minor, cred, &client, nullptr, nullptr, 0, 0, nullptr, &empty, nullptr,
                                          &to_server, nullptr, nullptr);
    gssp_status accept = GSSP_S_FAILURE;
    if (init == GSSP_S_CONTINUE_NEEDED)
        accept = m.accept_sec_context(&minor, &server, nullptr, &to_server, nullptr, &source, nullptr, &to_client,
                                      nullptr, nullptr, nullptr);
    if (accept == GSSP_S_COMPLETE)
        init = m.init_sec_context(&minor, cred, &client, nullptr, nullptr, 0, 0, nullptr, &to_client, nullptr, &last,
                                  nullptr, nullptr);
    if (problem.empty() && (accept != GSSP_S_COMPLETE || init != GSSP_S_COMPLETE)) problem = "establishment failed";
    if (problem.empty() && (!source || Text(source->text) != user)) problem = "the acceptor named someone else";
    m.release_name(nullptr, &source);
    for (gssp_buffer_desc* b : {&to_server, &to_client, &last}) gssp_release_buffer(nullptr, b);
    if (client) m.delete_sec_context(nullptr, &client, nullptr);
    if (server) m.delete_sec_context(nullptr, &server, nullptr);
    m.release_cred(nullptr, &cred);
    return problem;
}

TEST_F(Concurrency, ThreadsShareTheKeptCredentials) {
    const gssp_mech_info& m = Mech("QXKRB5");
    ASSERT_EQ(Establish(m, Realm().user), "");  // the service ticket is in the cache from here on
    std::atomic<int> failures{0};
    std::vector<std::string> first_problem(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                const std::string problem = Establish(m, Realm().user);
                if (!problem.empty()) {
                    if (failures++ == 0 || first_problem[t].empty()) first_problem[t] = problem;
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(first_problem[t], "") << "thread " << t;
}

}  // namespace
}  // namespace qxgssapi_tests
