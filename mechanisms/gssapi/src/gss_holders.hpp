// Owners of what the Kerberos library hands out: each gives its object back
// to the library when it goes.
#pragma once

#include "gssapi.hpp"

namespace qxgssapi {

// Owns a buffer the library fills through get(); the destructor always calls gss_release_buffer,
// and the descriptor starts as GSS_C_EMPTY_BUFFER, so a buffer never filled is released with
// nothing to free. Copies are deleted so the buffer is released once.
class GssBuffer {
public:
    GssBuffer() = default;
    ~GssBuffer() {
        OM_uint32 ignored = 0;
        gss_release_buffer(&ignored, &desc_);
    }
    GssBuffer(const GssBuffer&) = delete;
    GssBuffer& operator=(const GssBuffer&) = delete;
    gss_buffer_t get() { return &desc_; }
    const gss_buffer_desc& operator*() const { return desc_; }

private:
    gss_buffer_desc desc_ = GSS_C_EMPTY_BUFFER;
};

class GssName {
public:
    GssName() = default;
    ~GssName() { reset(); }
    GssName(const GssName&) = delete;
    GssName& operator=(const GssName&) = delete;
    // A move leaves the source holding GSS_C_NO_NAME, so only one holder ever releases the name.
    GssName(GssName&& other) noexcept : name_(other.name_) { other.name_ = GSS_C_NO_NAME; }
    GssName& operator=(GssName&& other) noexcept {
        if (this != &other) {
            reset();
            name_ = other.name_;
            other.name_ = GSS_C_NO_NAME;
        }
        return *this;
    }
    void reset() {
        OM_uint32 ignored = 0;
        if (name_ != GSS_C_NO_NAME) gss_release_name(&ignored, &name_);
        name_ = GSS_C_NO_NAME;
    }
    // Releases any name already held before handing out the slot, so one holder used as the output
    // of several calls keeps only the last name and frees the earlier ones.
    gss_name_t* out() {
        reset();
        return &name_;
    }
    gss_name_t get() const { return name_; }

private:
    gss_name_t name_ = GSS_C_NO_NAME;
};

// Owns a library credential handle; unlike GssName, out() hands out the slot without releasing
// what it holds, so each holder is filled by one call.
class GssCred {
public:
    GssCred() = default;
    ~GssCred() {
        OM_uint32 ignored = 0;
        if (cred_ != GSS_C_NO_CREDENTIAL) gss_release_cred(&ignored, &cred_);
    }
    GssCred(const GssCred&) = delete;
    GssCred& operator=(const GssCred&) = delete;
    gss_cred_id_t* out() { return &cred_; }
    gss_cred_id_t get() const { return cred_; }
    // Hands the credential over; the holder gives nothing back afterwards.
    gss_cred_id_t release() {
        gss_cred_id_t c = cred_;
        cred_ = GSS_C_NO_CREDENTIAL;
        return c;
    }

private:
    gss_cred_id_t cred_ = GSS_C_NO_CREDENTIAL;
};

}  // namespace qxgssapi
