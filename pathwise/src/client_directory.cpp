/*
 * Locates the client installation directory. It finds the file name of the module that holds this
 * code, reads the pointer file kept in that module's directory, and turns the file's bytes into a
 * directory that ends with a separator. readGrowingName and readInChunks wrap the platform's
 * fixed-buffer calls in growing buffers. Every failure raises a wallet exception with a formatted
 * message, and nothing is cached then. The result is cached in a static that has no lock of its
 * own, so callers must hold the WalletLock.
 */
#include "client_directory.h"

#include "format_text.h"
#include "messages.h"
#include "platform.h"
#include "system_error_text.h"
#include "utf.h"
#include "wallet_exception.h"

namespace Corvane_QxWallet {
namespace {

// mustLocate is cleared only after a full success, so a call that raised leaves it true and the
// next call tries again from the start.
struct ClientDirectoryCache {
    std::u16string directory;
    bool mustLocate = true;
};

ClientDirectoryCache& cache() {
    static ClientDirectoryCache instance;
    return instance;
}

// The steps run in order: open, device check, read, then size check. Each failure raises with the
// module directory in its message.
std::vector<char> readPointerFile(const std::u16string& moduleDirectory) {
    platform::InputFile file;
    const std::u16string path = moduleDirectory + kPointerFileName;
    if (const std::uint32_t error = file.open(path))
        raiseWalletException(formatText(messages::kCannotOpenPointer,
                                        {utf16ToUtf8(moduleDirectory), systemErrorText(error)}));
    // This check comes before any read, so a pipe or device named qxclientdir is refused instead
    // of blocking or streaming without end.
    if (file.isDevice()) raiseWalletException(formatText(messages::kPointerNotAFile, {utf16ToUtf8(moduleDirectory)}));
    std::vector<char> bytes;
    const std::uint32_t error = readInChunks(
        [&file](char* buffer, std::uint32_t size, std::uint32_t& got) { return file.read(buffer, size, got); }, bytes);
    file.close();
    if (error != 0)
        raiseWalletException(formatText(messages::kCannotReadPointer,
                                        {utf16ToUtf8(moduleDirectory), systemErrorText(error)}));
    // readInChunks stops once more than the limit is held. A 100000-byte file stops at 66000 bytes
    // (66 chunks, and 66000 > 65536) and is refused here.
    if (bytes.size() > kMaxPointerFileSize)
        raiseWalletException(
            formatText(messages::kPointerTooLarge, {utf16ToUtf8(moduleDirectory), kMaxPointerFileSize}));
    return bytes;
}

}  // namespace

std::u16string moduleFileName() {
    // Any function of this library tells which module holds its code.
    const platform::ModuleHandle module = platform::moduleFromAddress(reinterpret_cast<const void*>(&moduleFileName));
    if (module == nullptr) raiseWalletException(formatText(messages::kNoModuleHandle, {lastErrorText()}));

    std::u16string name;
    if (!readGrowingName([module](char16_t* buffer,
                                  std::uint32_t size) { return platform::moduleFileName(module, buffer, size); },
                         name))
        raiseWalletException(formatText(messages::kNoModuleName, {lastErrorText()}));
    return name;
}

// Example: a 1500-unit name gets 1000 back at size 1000 (taken as cut), so the buffer grows to
// 2000. The next call returns 1500 < 2000, and the name is cut down to 1500. A length equal to the
// size is never accepted as final.
bool readGrowingName(const NameReader& get, std::u16string& name) {
    name.assign(kReadChunk, u'\0');
    for (;;) {
        const std::uint32_t size = static_cast<std::uint32_t>(name.size());
        const std::uint32_t length = get(name.data(), size);
        if (length == 0) {
            name.clear();
            return false;
        }
        if (length < size) {
            name.resize(length);
            return true;
        }
        name.resize(name.size() + kReadChunk);  // the name may have been cut
    }
}

std::u16string directoryOf(const std::u16string& fileName) {
    const std::size_t last = fileName.rfind(platform::kSeparator);
    return last == std::u16string::npos ? std::u16string() : fileName.substr(0, last + 1);
}

bool isAbsoluteDirectory(const std::u16string& directory) {
    // Accepted forms are /x, \x and D:. A digit before ':' (as in 1:) or a one-unit string counts
    // as relative.
    if (!directory.empty() && (directory[0] == u'\\' || directory[0] == u'/')) return true;
    if (directory.size() < 2 || directory[1] != u':') return false;
    const char16_t c = directory[0];
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// A zero-byte read ends the loop, so content that is an exact multiple of 1000 bytes needs one
// more read that returns 0. On error, the bytes read before the failing chunk are kept.
std::uint32_t readInChunks(const ChunkReader& read, std::vector<char>& bytes, std::size_t limit) {
    bytes.clear();
    for (;;) {
        const std::size_t filled = bytes.size();
        bytes.resize(filled + kReadChunk);
        std::uint32_t got = 0;
        const std::uint32_t error = read(bytes.data() + filled, kReadChunk, got);
        if (error != 0) {
            bytes.resize(filled);
            return error;
        }
        if (got > kReadChunk) got = kReadChunk;  // never trust a count beyond the buffer
        bytes.resize(filled + got);
        // Either a short read (end of data) or going past the limit ends reading. The size check
        // in readPointerFile then tells the two apart.
        if (got < kReadChunk || bytes.size() > limit) return 0;
    }
}

std::u16string clientDirectoryFrom(const std::vector<char>& content, const std::u16string& moduleDirectory) {
    // The bytes are decoded as they are, so any trailing newline in the file becomes part of the
    // directory.
    std::u16string directory = utf8ToUtf16(std::string(content.begin(), content.end()));
    if (directory.empty())
        raiseWalletException(formatText(messages::kEmptyPointer, {utf16ToUtf8(moduleDirectory)}));
    // moduleDirectory already ends in a separator. For example, client read beside /opt/x/ becomes
    // /opt/x/client, and the separator is appended next.
    if (!isAbsoluteDirectory(directory)) directory.insert(0, moduleDirectory);
    directory += platform::kSeparator;
    return directory;
}

const std::u16string& locateClientDirectory() {
    ClientDirectoryCache& state = cache();
    if (!state.mustLocate) return state.directory;

    const std::u16string moduleDirectory = directoryOf(moduleFileName());
    std::u16string directory = clientDirectoryFrom(readPointerFile(moduleDirectory), moduleDirectory);
    // The cache is written only once every step has succeeded.
    state.directory = std::move(directory);
    state.mustLocate = false;
    return state.directory;
}

}  // namespace Corvane_QxWallet
