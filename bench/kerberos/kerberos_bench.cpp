// Establishment with Kerberos underneath, side by side in one process with
// the same credentials and mutual authentication: QXNEGO over the adapter
// (single sign-on), the mechanism straight through the library, and the
// library's own negotiation mechanism; and the size of each first token.
// Run by bench/kerberos.sh, which starts a test realm and exports its
// environment.
//
//   kerberos_bench CONFIG LIBRARY_PATH [ITERATIONS] [default|held|fallback]
//
// default:  every side passes no credential; the mechanisms find the
//           defaults on every establishment.
// held:     each side acquires one credential and reuses it: a QXNEGO
//           credential for QXNEGO, the library's for Kerberos and its
//           negotiation.
// fallback: Kerberos fails at the acceptor (bench/kerberos.sh points the
//           keytab nowhere), so NTLM must carry the establishment: QXNEGO
//           against the library's negotiation with the same two mechanisms
//           and default credentials, NTLM alone for reference; round trips
//           and time until both contexts are established.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gssp2qxnego.h"
#include "neg_mech.h"
#include "qxgss/framework.hpp"
#include "raw_kerberos.h"

namespace {

using Clock = std::chrono::steady_clock;

// One whole QXNEGO establishment with the credentials given (null: none);
// the authentication ID length of the selected entry is taken when asked for.
RawResult QxnegoEstablish(gssp_cred_id_t client_cred, gssp_cred_id_t server_cred, std::size_t* auth_id_length) {
    RawResult result;
    gssp_status minor = 0, init_major = 1, accept_major = 1;
    gssp_ctx_id_t client = nullptr, server = nullptr;
    gssp_buffer_desc to_server = {0, nullptr}, to_client = {0, nullptr};
    bool ok = true, first = true;
    for (int leg = 0; leg < 8 && ok; ++leg) {
        init_major = QXNEGO_init_sec_context(&minor, client_cred, &client, nullptr, nullptr, 0, 0, nullptr,
                                             &to_client, nullptr, &to_server, nullptr, nullptr);
        gssp_release_buffer(&minor, &to_client);
        if (GSSP_ERROR(init_major)) ok = false;
        if (first) result.first_token_size = (std::size_t)to_server.length;
        if (first && auth_id_length && client) {
            const NegContext* c = (const NegContext*)client;
            *auth_id_length = 0;
            for (uint32_t k = 0; k < c->mech_list.count; ++k)
                *auth_id_length =
                    std::max(*auth_id_length, (std::size_t)c->mech_list.entries[k].authentication_id.length);
        }
        first = false;
        if (!ok || to_server.length == 0) break;
        ++result.round_trips;
        accept_major = QXNEGO_accept_sec_context(&minor, &server, server_cred, &to_server, nullptr, nullptr, nullptr,
                                                 &to_client, nullptr, nullptr, nullptr);
        gssp_release_buffer(&minor, &to_server);
        if (GSSP_ERROR(accept_major)) ok = false;
        if (init_major == 0 && to_client.length == 0) break;
    }
    gssp_release_buffer(&minor, &to_server);
    gssp_release_buffer(&minor, &to_client);
    result.ok = ok && init_major == 0 && accept_major == 0;
    if (client) QXNEGO_delete_sec_context(&minor, &client, nullptr);
    if (server) QXNEGO_delete_sec_context(&minor, &server, nullptr);
    return result;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Contender {
    const char* label;
    std::function<RawResult()> establish;
    std::vector<double> us;
    RawResult last;
};

// Interleaved rounds, so that every contender sees the same machine; false
// when an establishment failed. QX_BENCH_ONLY=N (0, 1, 2) runs the N-th
// contender alone, for a profiler or syscall count of one of them.
bool Measure(std::vector<Contender>& contenders, int iterations) {
    const int rounds = 10, per_round = std::max(1, iterations / rounds);
    if (const char* only = std::getenv("QX_BENCH_ONLY")) {
        const size_t n = (size_t)std::atoi(only);
        for (size_t i = 0; i < contenders.size(); ++i) {
            if (i == n) continue;
            const RawResult first = contenders[i].establish();
            contenders[i].establish = [first] { return first; };
        }
    }
    for (Contender& c : contenders) {
        c.last = c.establish();  // warm-up, and the first token's size
        if (!c.last.ok) {
            std::fprintf(stderr, "kerberos_bench: %s: an establishment failed\n", c.label);
            return false;
        }
    }
    for (int r = 0; r < rounds; ++r) {
        for (Contender& c : contenders) {
            const auto start = Clock::now();
            for (int k = 0; k < per_round; ++k) {
                if (!c.establish().ok) {
                    std::fprintf(stderr, "kerberos_bench: %s: an establishment failed\n", c.label);
                    return false;
                }
            }
            c.us.push_back(std::chrono::duration<double>(Clock::now() - start).count() * 1e6 / per_round);
        }
    }
    std::printf("establishment (median of %d rounds of %d):\n", rounds, per_round);
    return true;
}

gssp_cred_id_t QxnegoCredential(int usage) {
    gssp_status minor = 0;
    gssp_cred_id_t cred = nullptr;
    if (GSSP_ERROR(QXNEGO_acquire_cred(&minor, nullptr, GSSP_C_INDEFINITE, nullptr, usage, &cred, nullptr, nullptr)))
        return nullptr;
    return cred;
}

int Compare(int iterations, bool held) {
    gssp_cred_id_t client = nullptr, server = nullptr;
    RawCredentials *raw = nullptr, *lib = nullptr;
    if (held) {
        client = QxnegoCredential(GSSP_C_INITIATE);
        server = QxnegoCredential(GSSP_C_ACCEPT);
        raw = AcquireRawCredentials(RawMechanism::kKerberos);
        lib = AcquireRawCredentials(RawMechanism::kLibraryNegotiation);
        if (!client || !server || !raw || !lib) {
            std::fprintf(stderr, "kerberos_bench: cannot acquire the held credentials\n");
            return 1;
        }
    }
    std::size_t auth_id = 0;
    QxnegoEstablish(client, server, &auth_id);
    std::vector<Contender> c = {
        {"QXNEGO over Kerberos", [&] { return QxnegoEstablish(client, server, nullptr); }, {}, {}},
        {"Kerberos directly", [&] { return RawEstablish(RawMechanism::kKerberos, raw); }, {}, {}},
        {"library's own negotiation", [&] { return RawEstablish(RawMechanism::kLibraryNegotiation, lib); }, {}, {}},
    };
    const bool ok = Measure(c, iterations);
    if (ok) {
        const double q = Median(c[0].us), k = Median(c[1].us), l = Median(c[2].us);
        const std::string mode = held ? " (held credentials)" : "";
        std::printf("  %-46s %9.1f us   %.3f x raw\n", ("QXNEGO over Kerberos" + mode).c_str(), q, q / k);
        std::printf("  %-46s %9.1f us\n", ("Kerberos directly" + mode).c_str(), k);
        std::printf("  %-46s %9.1f us   %.3f x raw\n", ("library's own negotiation" + mode).c_str(), l, l / k);
        const double qs = (double)c[0].last.first_token_size, ks = (double)c[1].last.first_token_size,
                     ls = (double)c[2].last.first_token_size;
        std::printf("first token (bytes): QXNEGO %.0f, Kerberos %.0f, library's negotiation %.0f\n", qs, ks, ls);
        std::printf("  overhead over Kerberos: QXNEGO %+.0f, library's negotiation %+.0f; authentication ID %zu bytes\n",
                    qs - ks, ls - ks, auth_id);
    }
    gssp_status minor = 0;
    if (client) QXNEGO_release_cred(&minor, &client);
    if (server) QXNEGO_release_cred(&minor, &server);
    ReleaseRawCredentials(raw);
    ReleaseRawCredentials(lib);
    return ok ? 0 : 1;
}

int Fallback(int iterations) {
    std::vector<Contender> c = {
        {"QXNEGO (Kerberos, NTLM)", [] { return QxnegoEstablish(nullptr, nullptr, nullptr); }, {}, {}},
        {"library's own negotiation", [] { return RawEstablish(RawMechanism::kLibraryNegotiation, nullptr); }, {}, {}},
        {"NTLM directly", [] { return RawEstablish(RawMechanism::kNtlm, nullptr); }, {}, {}},
    };
    if (!Measure(c, iterations)) return 1;
    const double n = Median(c[2].us);
    for (const Contender& x : c)
        std::printf("  %-28s %9.1f us   %.3f x NTLM   %d round trips\n", x.label, Median(x.us), Median(x.us) / n,
                    x.last.round_trips);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kerberos_bench CONFIG LIBRARY_PATH [ITERATIONS] [default|held|fallback]\n");
        return 2;
    }
    const int iterations = argc > 3 ? std::atoi(argv[3]) : 2000;
    const std::string mode = argc > 4 ? argv[4] : "default";
    const qxgss::StartupReport report = qxgss::StartFramework(argv[1], argv[2]);
    gssp_status minor = 0;
    if (!report.ok || QXNEGO_configure(&minor, nullptr, nullptr, nullptr) != 0) {
        std::fprintf(stderr, "kerberos_bench: cannot start the framework: %s\n", report.error.c_str());
        return 1;
    }
    if (mode == "default" || mode == "held") return Compare(iterations, mode == "held");
    if (mode == "fallback") return Fallback(iterations);
    std::fprintf(stderr, "kerberos_bench: unknown mode %s\n", mode.c_str());
    return 2;
}
