// Establishment straight through the system GSS-API library, for the
// baselines: the Kerberos mechanism itself, NTLM, and the library's own
// negotiation mechanism (OID 1.3.6.1.5.5.2). Kept apart from the framework's
// headers, which declare some of the same names.
#pragma once

#include <cstddef>

enum class RawMechanism { kKerberos, kNtlm, kLibraryNegotiation };

// An initiator and an acceptor credential of one mechanism, acquired once
// with no name (the default ones) and reused for every establishment.
struct RawCredentials;
// Null when either side's credential cannot be acquired.
RawCredentials* AcquireRawCredentials(RawMechanism mech);
void ReleaseRawCredentials(RawCredentials* held);

// What one establishment gave.
struct RawResult {
    bool ok = false;
    std::size_t first_token_size = 0;
    int round_trips = 0;  // tokens the initiator sent
};

// One whole mutual establishment against host@localhost, both contexts
// deleted; with `held` null both sides pass no credential (the library
// finds the defaults on every call).
RawResult RawEstablish(RawMechanism mech, const RawCredentials* held);
