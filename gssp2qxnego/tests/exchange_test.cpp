// The server's legs over a mechanism that hands out a source name and a
// delegated credential on every accept call: what an earlier leg left is
// given back before the next one, through the mechanism when it can, else
// the name through the framework; a credential only the mechanism could
// release stays with the entry and is not asked for again. Nothing leaks
// (the sanitizer build's leak check sees the names).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "exchange.h"
#include "gssp2qxnego.h"
#include "mechanism_status.h"
#include "neg_context.h"
#include "plain_mechanism.h"
#include "process_state.h"
#include "qxgss/framework.hpp"
#include "test_memory.h"

namespace {

int g_creds[4];          // the delegated credentials handed out, by address
int g_calls = 0;
bool g_asked_delegated[4];
int g_names_released = 0, g_creds_released = 0;

gssp_status LeggyAccept(gssp_status* minor, gssp_ctx_id_t* context, gssp_cred_id_t, gssp_buffer_t,
                        gssp_channel_bindings_t, gssp_name_t* src_name, gssp_OID*, gssp_buffer_t output,
                        uint32_t*, uint32_t*, gssp_cred_id_t* delegated) {
    const int leg = g_calls++;
    *context = &g_calls;
    output->length = 0;
    output->value = nullptr;
    g_asked_delegated[leg] = delegated != nullptr;
    if (src_name != nullptr) {
        gssp_name_desc n = {GSS_C_NT_QXAT_MECHDATA_UTF8, {5, const_cast<char*>("alice")}};
        EXPECT_EQ(0u, gssp_duplicate_name(minor, &n, src_name));
    }
    if (delegated != nullptr) *delegated = &g_creds[leg];
    *minor = 0;
    return leg == 0 ? GSSP_S_CONTINUE_NEEDED : GSSP_S_COMPLETE;
}
gssp_status LeggyDelete(gssp_status* minor, gssp_ctx_id_t* context, gssp_buffer_t) {
    *context = nullptr;
    *minor = 0;
    return 0;
}
gssp_status LeggyReleaseName(gssp_status* minor, gssp_name_t* name) {
    ++g_names_released;
    return gssp_release_name(minor, name);
}
gssp_status LeggyReleaseCred(gssp_status* minor, gssp_cred_id_t* cred) {
    ++g_creds_released;
    *cred = nullptr;
    *minor = 0;
    return 0;
}

TEST(ExchangeLegs, WhatAnEarlierLegLeftIsGivenBackOrKept) {
    for (bool mechanism_releases : {true, false}) {
        SCOPED_TRACE(mechanism_releases ? "with release_name and release_cred" : "without them");
        test_memory::reset();
        qxgss::ResetFramework();
        g_calls = g_names_released = g_creds_released = 0;
        memset(g_asked_delegated, 0, sizeof g_asked_delegated);
        gssp_mech_info ep;
        memset(&ep, 0, sizeof ep);
        ep.accept_sec_context = LeggyAccept;
        ep.delete_sec_context = LeggyDelete;
        if (mechanism_releases) {
            ep.release_name = LeggyReleaseName;
            ep.release_cred = LeggyReleaseCred;
        }
        AddPlainMechanism("LEGGY", "1.3.6.1.4.1.99.1", ep, {});
        gssp_mech_info none;
        memset(&none, 0, sizeof none);
        AddPlainMechanism("QXNEGO", "1.3.6.1.4.1.99.100", none, {{true, "1.3.6.1.4.1.99.1"}});
        gssp_status m = 0;
        ASSERT_EQ(0u, QXNEGO_configure(&m, nullptr, nullptr, nullptr)) << std::hex << m;
        gssp_ctx_id_t handle = nullptr;
        ASSERT_EQ(0u, QXNEGO_INT_CreateNegContext(&m, 0, &handle));
        NegContext* ctx = (NegContext*)handle;
        NegMechEntry& e = ctx->mech_list.entries[0];

        for (int leg = 0; leg < 2; ++leg) {
            ASSERT_EQ(0u, QXNEGO_INT_Mechs_Accept_Contexts(&m, nullptr, 1, 0, 0, 0, 1, ctx)) << std::hex << m;
        }
        ASSERT_EQ(1u, e.IsCtxEstablished);
        ASSERT_NE(nullptr, e.src_name);
        if (mechanism_releases) {
            EXPECT_EQ(1, g_names_released);
            EXPECT_EQ(1, g_creds_released);
            EXPECT_TRUE(g_asked_delegated[1]);
            EXPECT_EQ(&g_creds[1], e.delegated_cred);
        } else {
            // The first name went back through the framework (a leak would
            // show in the sanitizer build); the first credential stays.
            EXPECT_FALSE(g_asked_delegated[1]);
            EXPECT_EQ(&g_creds[0], e.delegated_cred);
        }
        EXPECT_EQ(0u, QXNEGO_delete_sec_context(&m, &handle, nullptr));
        QXNEGO_INT_ReleaseProcessState(&m);
        EXPECT_EQ(0, test_memory::live_blocks());
        qxgss::ResetFramework();
    }
}

}  // namespace
