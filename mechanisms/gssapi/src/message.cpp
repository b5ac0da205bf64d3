// The per-message services: wrap_size_limit, wrap, unwrap, get_mic and
// verify_mic, straight to the library with the context's own handle.
#include "gssapi.hpp"

#include "entry_points.hpp"
#include "gss_holders.hpp"
#include "records.hpp"
#include "status.hpp"

namespace qxgssapi {
namespace {

// The framework's context handle is the library's context handle, retyped; no lookup sits between
// them.
gss_ctx_id_t Handle(gssp_ctx_id_t context) { return static_cast<gss_ctx_id_t>(context); }

// The checks every call that takes a message makes.
gssp_status CheckMessage(gssp_status* minor, gssp_ctx_id_t context, const gssp_buffer_desc* message) {
    // A null context fails before the message is examined, so the context fault is the one
    // reported.
    if (!context) return Report(minor, GSS_S_NO_CONTEXT | GSS_S_CALL_INACCESSIBLE_READ, kMinorInvalidArgument);
    // ValidBuffer accepts a null message as empty; only a length with no bytes, or one too large
    // for size_t, is refused here.
    if (!ValidBuffer(message)) return Report(minor, GSS_S_FAILURE | GSS_S_CALL_INACCESSIBLE_READ, kMinorInvalidArgument);
    return Report(minor, GSS_S_COMPLETE, 0);
}

// A produced token or message goes to the framework's buffer, or the
// library's status when there is none.
gssp_status Hand(gssp_status* minor, OM_uint32 major, OM_uint32 m, const GssBuffer& produced, gssp_buffer_t out) {
    // On a library error nothing is copied: the output stays as Produce emptied it, and the
    // library's codes pass through.
    if (GSS_ERROR(major)) return Report(minor, major, m);
    // The caller gets a malloc'd copy, to be released with the framework's call rather than the
    // library's.
    const gssp_status copied = CopyOut(minor, *produced, out);
    // A failed copy returns CopyOut's out-of-memory status in place of the library's success.
    if (GSSP_ERROR(copied)) return copied;
    // The library's major is returned as is, so supplementary bits it set reach the caller.
    return Report(minor, major, m);
}

// The checks every call that produces a buffer from a message makes, the
// library's call on a view of the message, and the produced buffer handed
// over.
template <typename LibraryCall>
gssp_status Produce(gssp_status* minor, gssp_ctx_id_t context, gssp_buffer_t input, gssp_buffer_t output,
                    LibraryCall call) {
    // Emptying first means every early return below leaves the output as {0, NULL}; SetEmpty
    // ignores a null output.
    SetEmpty(output);
    gssp_status major = CheckMessage(minor, context, input);
    if (GSSP_ERROR(major)) return major;
    // The output is checked after the message, so a context or message fault is reported even when
    // output is also null.
    if (!output) return Report(minor, GSS_S_FAILURE | GSS_S_CALL_INACCESSIBLE_WRITE, kMinorInvalidArgument);
    // View does not copy; the descriptor is valid only while the caller's input is, which covers
    // the synchronous call below.
    gss_buffer_desc in = View(input);
    GssBuffer out;
    OM_uint32 m = 0;
    const OM_uint32 produced = call(&m, Handle(context), &in, out.get());
    return Hand(minor, produced, m, out, output);
}

}  // namespace

gssp_status WrapSizeLimit(const Mechanism& /*mech*/, gssp_status* minor, gssp_ctx_id_t context, int conf_req, uint32_t qop_req,
                          uint32_t req_output_size, uint32_t* max_input_size) {
    // This call takes no message, so it skips CheckMessage and checks only the context and the
    // result pointer.
    if (!context) return Report(minor, GSS_S_NO_CONTEXT | GSS_S_CALL_INACCESSIBLE_READ, kMinorInvalidArgument);
    if (!max_input_size) return Report(minor, GSS_S_FAILURE | GSS_S_CALL_INACCESSIBLE_WRITE, kMinorInvalidArgument);
    OM_uint32 m = 0;
    const OM_uint32 major = gss_wrap_size_limit(&m, Handle(context), conf_req, qop_req, req_output_size, max_input_size);
    return Report(minor, major, m);
}

gssp_status Wrap(const Mechanism& /*mech*/, gssp_status* minor, gssp_ctx_id_t context, int conf_req, uint32_t qop_req,
                 gssp_buffer_t input, int* conf_state, gssp_buffer_t output) {
    // conf_state may be null; it is passed to gss_wrap as given.
    return Produce(minor, context, input, output, [&](OM_uint32* m, gss_ctx_id_t ctx, gss_buffer_t in, gss_buffer_t out) {
        return gss_wrap(m, ctx, conf_req, qop_req, in, conf_state, out);
    });
}

gssp_status Unwrap(const Mechanism& /*mech*/, gssp_status* minor, gssp_ctx_id_t context, gssp_buffer_t input,
                   gssp_buffer_t output, int* conf_state, uint32_t* qop_state) {
    return Produce(minor, context, input, output, [&](OM_uint32* m, gss_ctx_id_t ctx, gss_buffer_t in, gss_buffer_t out) {
        // A local qop lets qop_state be null; it is copied out even when gss_unwrap fails.
        gss_qop_t qop = 0;
        const OM_uint32 major = gss_unwrap(m, ctx, in, out, conf_state, &qop);
        if (qop_state) *qop_state = qop;
        return major;
    });
}

gssp_status GetMic(const Mechanism& /*mech*/, gssp_status* minor, gssp_ctx_id_t context, uint32_t qop_req,
                   gssp_buffer_t message, gssp_buffer_t token) {
    // The message is the input and the MIC is the produced output, so token is emptied and filled
    // like Wrap's output.
    return Produce(minor, context, message, token, [&](OM_uint32* m, gss_ctx_id_t ctx, gss_buffer_t in, gss_buffer_t out) {
        return gss_get_mic(m, ctx, qop_req, in, out);
    });
}

gssp_status VerifyMic(const Mechanism& /*mech*/, gssp_status* minor, gssp_ctx_id_t context, gssp_buffer_t message, gssp_buffer_t token,
                      uint32_t* qop_state) {
    // Nothing is emptied here: both buffers are inputs.
    gssp_status major = CheckMessage(minor, context, message);
    if (GSSP_ERROR(major)) return major;
    // A malformed token is reported as a defective token, kept apart from a malformed message.
    if (!ValidBuffer(token)) return Report(minor, GSS_S_DEFECTIVE_TOKEN, kMinorInvalidArgument);
    gss_buffer_desc in = View(message);
    gss_buffer_desc mic = View(token);
    OM_uint32 m = 0;
    gss_qop_t qop = 0;
    const OM_uint32 verified = gss_verify_mic(&m, Handle(context), &in, &mic, &qop);
    // qop is written even on failure, holding 0 or whatever the library left.
    if (qop_state) *qop_state = qop;
    return Report(minor, verified, m);
}

}  // namespace qxgssapi
