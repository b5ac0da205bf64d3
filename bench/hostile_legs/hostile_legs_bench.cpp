// A hostile peer against one server context: 100 legs, each a token of 256
// mechanisms the server does not know, while the server's own mechanisms
// keep asking for another leg (so the negotiation stays Incomplete). After
// every leg the application also asks for the user properties, which
// renders the whole log. Two peers: one sends the same 256 mechanisms every
// leg, the other 256 new ones every leg (refused from the second leg on; the
// application here goes on calling anyway). An honest negotiation over the
// same mechanisms runs in the same process for comparison.
//
// Memory is what the C library's allocator holds for the context (mallinfo2
// before the context and after each leg, the properties buffer included
// while it is alive), so the plug-in's and the framework's allocations both
// count.
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "der_writer.h"
#include "gssp2qxnego.h"
#include "neg_mech.h"
#include "negotiation/negotiation.h"
#include "negotiation/null_mechanism.h"
#include "qxgss/framework.hpp"

namespace {

using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

const unsigned kLegs = 100;
const unsigned kMechsPerToken = 256;

// ---- A mechanism whose acceptor always wants another leg ---------------------

int g_context;

gssp_status EndlessAccept(gssp_status* minor, gssp_ctx_id_t* ctx, gssp_cred_id_t, gssp_buffer_t,
                          gssp_channel_bindings_t, gssp_name_t* src, gssp_OID*, gssp_buffer_t out, uint32_t*,
                          uint32_t*, gssp_cred_id_t*) {
    if (src) *src = nullptr;
    *ctx = &g_context;
    out->value = std::malloc(4);
    if (out->value == nullptr) return GSSP_S_FAILURE;
    std::memcpy(out->value, "more", 4);
    out->length = 4;
    if (minor) *minor = 0;
    return GSSP_S_CONTINUE_NEEDED;
}

bool ConfigureEndless() {
    gssp_mech_info entry_points = NullMechanismEntryPoints();
    entry_points.accept_sec_context = EndlessAccept;
    return ConfigureNullMechanisms(2, &entry_points);
}

// ---- The peer's tokens ---------------------------------------------------------

void Append(Bytes* to, const Bytes& more) { to->insert(to->end(), more.begin(), more.end()); }

// NegMech of unknown mechanism n (1.3.6.1.4.1.99.x), state Available, with a
// short token.
Bytes UnknownNegMech(uint32_t n) {
    const uint32_t v = 0x4000u + n;
    const Bytes oid = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x63, (unsigned char)(0x80 | (v >> 14)),
                       (unsigned char)(0x80 | ((v >> 7) & 0x7F)), (unsigned char)(v & 0x7F)};
    Bytes content = Tlv(0x80, oid);
    Append(&content, Tlv(0x81, {0x01}));
    Append(&content, Tlv(0x86, {'t', 'o', 'k'}));
    return Tlv(0xA0, content);
}

// A NegTokenInit (first leg) or NegTokenResp with unknown mechanisms
// first .. first+255, NegState Incomplete.
Bytes HostileToken(bool first_leg, uint32_t first) {
    Bytes list;
    for (uint32_t n = first; n < first + kMechsPerToken; ++n) Append(&list, UnknownNegMech(n));
    Bytes content = Tlv(0xA0, list);
    Append(&content, Tlv(0x81, {0x02}));
    if (first_leg) Append(&content, Tlv(0x82, {'m', 'a', 'l'}));
    return Tlv(first_leg ? 0xA0 : 0xA1, content);
}

size_t HeapInUse() { return mallinfo2().uordblks; }

// This thread's CPU time: what a leg costs whatever else the machine runs.
double CpuMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Figures {
    unsigned failed_legs = 0;
    gssp_status first_failure_minor = 0;
    std::vector<double> leg_ms;
    std::vector<double> leg_cpu_ms;
    size_t max_held = 0;       // after a leg
    size_t max_with_properties = 0;
    size_t held_at_end = 0;
    uint32_t list_entries = 0;
    uint32_t log_records = 0;
    uint64_t properties_bytes = 0;
};

Figures HostilePeer(bool fresh_every_leg) {
    Figures f;
    gssp_status minor = 0;
    const size_t base = HeapInUse();
    gssp_ctx_id_t server = nullptr;
    for (unsigned leg = 0; leg < kLegs; ++leg) {
        const Bytes token = HostileToken(leg == 0, fresh_every_leg ? leg * kMechsPerToken : 0);
        gssp_buffer_desc in = {token.size(), (void*)token.data()}, out = {0, nullptr}, props = {0, nullptr};
        const auto start = Clock::now();
        const double cpu_start = CpuMs();
        const gssp_status major =
            QXNEGO_accept_sec_context(&minor, &server, nullptr, &in, nullptr, nullptr, nullptr, &out, nullptr,
                                      nullptr, nullptr);
        if (GSSP_ERROR(major) && f.failed_legs++ == 0) f.first_failure_minor = minor;
        gssp_status m = 0;
        QXNEGO_inquire_properties_for_user(&m, server, &props);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        f.leg_cpu_ms.push_back(CpuMs() - cpu_start);
        f.max_with_properties = std::max(f.max_with_properties, HeapInUse() - base);
        f.properties_bytes = props.length;
        gssp_release_buffer(&m, &out);
        gssp_release_secure_buffer(&m, &props);
        f.max_held = std::max(f.max_held, HeapInUse() - base);
        f.leg_ms.push_back(ms);
        if (server == nullptr) break;
    }
    f.held_at_end = HeapInUse() - base;
    const NegContext* c = (const NegContext*)server;
    f.list_entries = c ? c->mech_list.count : 0;
    f.log_records = c ? c->log.count : 0;
    QXNEGO_delete_sec_context(&minor, &server, nullptr);
    return f;
}

void PrintTimes(const char* what, const std::vector<double>& ms) {
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double q) { return sorted[(size_t)(q * (double)(sorted.size() - 1))]; };
    std::printf("  per leg (accept + user properties), %s: first %.2f ms, median %.2f ms, p95 %.2f ms, max %.2f ms\n",
                what, ms.front(), at(0.5), at(0.95), sorted.back());
}

void Print(const char* label, const Figures& f) {
    std::printf("%s: %zu legs, %u refused (first minor %08X)\n", label, f.leg_ms.size(), f.failed_legs,
                (unsigned)f.first_failure_minor);
    PrintTimes("wall", f.leg_ms);
    PrintTimes("CPU", f.leg_cpu_ms);
    std::printf("  held after a leg: max %.0f KiB, with the properties buffer %.0f KiB, at the end %.0f KiB\n"
                "  %u list entries, %u log records, properties %.0f KiB\n",
                f.max_held / 1024.0, f.max_with_properties / 1024.0, f.held_at_end / 1024.0, f.list_entries,
                f.log_records, f.properties_bytes / 1024.0);
}

}  // namespace

int main() {
    if (!ConfigureEndless()) return 1;
    Print("same 256 unknown mechanisms every leg", HostilePeer(false));
    Print("256 new unknown mechanisms every leg", HostilePeer(true));

    // The honest negotiation over two null mechanisms, same process.
    if (!ConfigureNullMechanisms(2)) return 1;
    gssp_cred_id_t cred = AcquireAlice();
    const int n = 20000;
    const auto start = Clock::now();
    for (int k = 0; k < n; ++k) {
        if (!NegotiateOnce(cred)) return 1;
    }
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / n;
    std::printf("honest negotiation, 2 mechanisms, 3 legs: %.2f us each\n", us);
    gssp_status minor = 0;
    QXNEGO_release_cred(&minor, &cred);
    return 0;
}
