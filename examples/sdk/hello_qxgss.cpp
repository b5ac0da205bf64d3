// A program outside the tree on the installed framework: start it from a
// compiled configuration, negotiate QXNEGO between a client and a server
// context in one process (over a network the tokens travel in frames, as
// qxclient and qxserver do), protect a message, print the mechanism.
//   hello_qxgss CONFIG LIBDIR LOGON
#include <cstdio>
#include <cstring>
#include <string>
#include "qxgss/application.h"
#include "qxgss/framework.hpp"

// Usage errors exit with 2, apart from the 1 that every other failure returns; the comma operator
// prints the usage text and then yields 2.
int main(int argc, char** argv) {
    if (argc != 4) return std::fprintf(stderr, "usage: hello_qxgss CONFIG LIBDIR LOGON\n"), 2;
    const qxgss::StartupReport report = qxgss::StartFramework(argv[1], argv[2]);
    gssp_status minor = 0, major = 0;
    gssp_OID nego = nullptr;
    // The framework must start and the name QXNEGO must resolve to a mechanism OID before anything
    // else runs; either failure exits with 1.
    if (!report.ok || gssp_mechstr_to_oid(&minor, "QXNEGO", &nego) != 0) return std::puts(report.error.c_str()), 1;

    // The logon argument becomes the credential name's value; its length comes from strlen, so the
    // terminating NUL is not part of the name.
    gssp_name_desc name = {GSS_C_NT_QXAT_MECHDATA_UTF8, {std::strlen(argv[3]), argv[3]}};
    qxgss_cred_t cred = nullptr;
    qxgss_ctx_t client = nullptr, server = nullptr;
    if (qxgss_acquire_cred(&minor, nego, &name, 0, GSSP_C_INITIATE, &cred) != 0) return 1;
    gssp_buffer_desc to_server = {0, nullptr}, to_client = {0, nullptr};
    bool client_done = false, server_done = false;
    // Both contexts live in this process, so tokens pass back and forth directly: the client reads
    // to_client (the server's last reply) and writes to_server, and the server answers it. Eight
    // rounds bound a negotiation that never completes.
    for (int round = 0; round < 8 && !(client_done && server_done); ++round) {
        if (!client_done) {
            // The previous round's output is released before the call fills the descriptor again;
            // in the first round it is still empty.
            gssp_release_buffer(&minor, &to_server);
            major = qxgss_init_sec_context(&minor, cred, &client, nego, nullptr, 0, &to_client, &to_server, nullptr, nullptr);
            if (GSSP_ERROR(major)) return std::printf("init failed: 0x%08X 0x%08X\n", major, minor), 1;
            client_done = !(major & GSSP_S_CONTINUE_NEEDED);
        }
        // The server acts only when the client produced a token, because an empty to_server leaves
        // it nothing to accept.
        if (!server_done && to_server.length != 0) {
            gssp_release_buffer(&minor, &to_client);
            major = qxgss_accept_sec_context(&minor, &server, nego, nullptr, &to_server, nullptr, &to_client, nullptr, nullptr);
            if (GSSP_ERROR(major)) return std::printf("accept failed: 0x%08X 0x%08X\n", major, minor), 1;
            server_done = !(major & GSSP_S_CONTINUE_NEEDED);
        }
    }
    if (!(client_done && server_done)) return std::puts("the negotiation did not finish"), 1;
    gssp_OID mech = nullptr;
    const char* mech_name = nullptr;
    gssp_buffer_desc text = {5, const_cast<char*>("hello")}, wrapped = {0, nullptr}, clear = {0, nullptr};
    // The mechanism comes from the client's context; the client wraps the message with the conf
    // flag 1 and the server unwraps it, so both contexts take part in the round trip.
    if (qxgss_inquire_context(&minor, client, nullptr, &mech, nullptr, nullptr) != 0 ||
        gssp_oid_to_mechstr(&minor, mech, &mech_name) != 0 ||
        qxgss_wrap(&minor, client, 1, &text, nullptr, &wrapped) != 0 ||
        qxgss_unwrap(&minor, server, &wrapped, &clear, nullptr) != 0)
        return 1;
    std::printf("selected mechanism: %s\nunwrapped: %.*s\n", mech_name, static_cast<int>(clear.length),
                static_cast<const char*>(clear.value));
    // Only buffers the library filled are released; text points at a string literal and is left
    // alone.
    for (gssp_buffer_desc* b : {&to_server, &to_client, &wrapped, &clear}) gssp_release_buffer(&minor, b);
    qxgss_delete_sec_context(&minor, &client);
    qxgss_delete_sec_context(&minor, &server);
    qxgss_release_cred(&minor, &cred);
    return 0;
}
