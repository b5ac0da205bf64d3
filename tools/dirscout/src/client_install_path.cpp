/*
 * Gets the client install path from QxClient_getClientPath and returns it as a ClientPath; on
 * error it prints the library's message to stderr and exits. When DEBUGGSS names a file, the call
 * and its result are traced to a file-scope stream that is opened first and closed before
 * returning.
 */
#include "client_install_path.h"

#include <cstdio>
#include <cstdlib>

#include "failure.h"
#include "messages.h"
#include "trace_file.h"

namespace dirscout {
namespace {

std::FILE* traceFile = nullptr;  // open during one call when DEBUGGSS names a file

void openTrace() {
    const char* name = std::getenv("DEBUGGSS");
    if (name == nullptr || *name == '\0') return;
    if (traceFile != nullptr) std::fclose(traceFile);
    traceFile = openTraceFile(name);
}

}  // namespace

ClientPath getClientInstallPath() {
    openTrace();
    if (traceFile) std::fputs(messages::kTraceInvoking, traceFile);

    char* path = nullptr;
    if (ClientPathError* error = QxClient_getClientPath(&path)) {
        std::fprintf(stderr, messages::kClientPathError, QxClient_errorMessage(error));
        QxClient_freeError(error);
        std::exit(kFailureStatus);  // the trace file is flushed at exit
    }
    ClientPath result(path);

    if (traceFile) {
        std::fputs(messages::kTraceSuccess, traceFile);
        std::fprintf(traceFile, messages::kTraceReturned, result.get());
        std::fclose(traceFile);
        // Cleared so the next call does not see a closed stream.
        traceFile = nullptr;
    }
    return result;
}

}  // namespace dirscout
