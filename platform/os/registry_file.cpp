/*
 * Keeps a class registry in a text file and edits it so that untouched sections keep their exact
 * bytes. Parsing turns each [key] line into a section holding its values and its raw lines;
 * writing gives back the raw lines unless the section was changed. An update resolves links, takes
 * a lock on the folder, reads the file, lets the caller's function edit the parsed form, and
 * compares the text before and after. Changed text goes to a temporary file beside the target,
 * which is flushed and then renamed over it. Failures come back as a result code with a readable
 * error text.
 */
#include "platform/os/registry_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/os/folder_lock.h"
#include "platform/os/regular_file.h"
#include "platform/os/utf8_path.h"
#include "platform/text/blanks.h"
#include "platform/text/letter_case.h"

namespace cab::os {
namespace fs = std::filesystem;

namespace {

// Larger than any registry of a station's components; refusing more keeps a stray file from
// being read whole.
constexpr std::size_t MaxFileBytes = 16u << 20;

// How long a writer waits for another one to finish; one that holds the lock longer has hung.
constexpr auto LockWait = std::chrono::seconds(10);

// Each line of text here must start with ';': parse then takes it into preamble_ and text() gives
// it back, whatever brackets or quotes it holds.
constexpr std::string_view NewFileHeader =
    "; Class registry: one [key] section per key, name=\"data\" lines below it, @ names a key's default "
    "value.\n\n";

// `path` is `key` itself or one of its subkeys.
bool inTree(std::string_view path, std::string_view key) {
    // The length test comes first, so the prefix cut and the index below stay within path.
    if (path.size() < key.size() || !equalIgnoringAsciiCase(path.substr(0, key.size()), key)) return false;
    // The character after the prefix must be a separator: for key "A\B", "A\B\C" is in the tree
    // and "A\BC" is not.
    return path.size() == key.size() || path[key.size()] == '\\';
}

// Accepts paths whose parts are all non-empty, so "A\B" passes while "\A", "A\" and "A\\B" do not.
bool validKeyPath(std::string_view path) {
    if (path.empty() || path.front() == '\\' || path.back() == '\\') return false;
    if (path.find("\\\\") != std::string_view::npos) return false;
    // Brackets would blur the end of the key line, and a line break would split it. The cast keeps
    // UTF-8 bytes from 0x80 up from counting as negative, and so as control characters, where char
    // is signed.
    for (char c : path)
        if (c == '[' || c == ']' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

// A quoted text at the start of `s`; moves `s` past it. False for a missing quote or a bad escape.
bool readQuoted(std::string_view& s, std::string& out, std::string& fault) {
    if (s.empty() || s.front() != '"') {
        fault = "a quoted text was expected";
        return false;
    }
    // From here out is overwritten even if the text proves bad; s moves only on success. For
    // example, "a\"b" = leaves a"b in out and the rest, from the blank on, in s.
    out.clear();
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last character has nothing to escape, so it ends up as a text without
        // its closing quote.
        if (++i == s.size()) break;
        switch (s[i]) {
            case '\\':
                out += '\\';
                break;
            case '"':
                out += '"';
                break;
            case 'n':
                out += '\n';
                break;
            default:
                fault = std::string("unknown escape \\") + s[i];
                return false;
        }
    }
    fault = "the quoted text does not end";
    return false;
}

// The inverse of readQuoted: C:\x becomes "C:\\x". A line feed must be written as \n, because
// parse splits the text into lines before it looks at quotes.
std::string quotedText(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + '"';
}

// Names sectionText may write without quotes. Reading is more lenient: My Name="x" is accepted
// bare, but a rewrite gives "My Name"="x".
bool bareName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// Needs a trimmed, non-empty line, since it looks at the first character at once; parse sees to
// both. Each of the three name forms leaves line just after the name, so the check for '=' and the
// data is shared.
bool parseValueLine(std::string_view line, RegistryValue& out, std::string& fault) {
    if (line.front() == '@') {
        out.name = "@";
        line.remove_prefix(1);
    } else if (line.front() == '"') {
        if (!readQuoted(line, out.name, fault)) return false;
        if (out.name.empty()) {
            fault = "a value name is empty";
            return false;
        }
    } else {
        // The first '=' splits a bare name from its data: Path = "a=b" gives the name Path and
        // leaves = "a=b" for the steps below. A name that itself holds '=' has to be quoted.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            fault = "the line is neither [key] nor name=\"data\"";
            return false;
        }
        out.name = std::string(trimmed(line.substr(0, eq)));
        line.remove_prefix(eq);
        if (out.name.empty()) {
            fault = "a value name is empty";
            return false;
        }
        if (out.name.find('"') != std::string::npos) {
            fault = "a bare value name holds a quote";
            return false;
        }
    }
    line = trimmed(line);
    if (line.empty() || line.front() != '=') {
        fault = "'=' is missing after the value name";
        return false;
    }
    line = trimmed(line.substr(1));
    if (!readQuoted(line, out.data, fault)) return false;
    if (!trimmed(line).empty()) {
        fault = "there is text after the quoted data";
        return false;
    }
    return true;
}

// Writes a section from its values alone, closed by a blank line. The default value keeps its
// plain @, which bareName would refuse.
std::string sectionText(std::string_view path, const std::vector<RegistryValue>& values) {
    std::string out = "[" + std::string(path) + "]\n";
    for (const RegistryValue& v : values) {
        out += v.name == "@" ? std::string("@") : bareName(v.name) ? v.name : quotedText(v.name);
        out += '=';
        out += quotedText(v.data);
        out += '\n';
    }
    return out + '\n';
}

// Takes the error number as an argument because later calls, such as a cleanup, may overwrite
// errno before the message is built.
std::string systemError(const fs::path& path, const char* what, int error) {
    return path.string() + ": " + what + ": " + std::strerror(error);
}

// A write may take only part of the text, so the rest is offered again until none is left. On
// false, errno still holds the cause for the caller.
bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The file a registry path stands for: a link's own file is replaced, the link stays.
bool resolveTarget(const fs::path& file, fs::path& target, std::string& error) {
    std::error_code ec;
    target = file;
    if (!fs::is_symlink(file, ec)) return true;
    // Follows a chain of links to the final file. A link to nothing is an error here, while a
    // plain path that does not exist yet passes above.
    target = fs::canonical(file, ec);
    if (!ec) return true;
    error = file.string() + ": the link names no file: " + ec.message();
    return false;
}

// A bare file name has an empty parent path, which cannot be opened as a folder; "." stands for
// the same place.
fs::path folderOf(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// Holds back the signals that would end the process while the temporary file exists, so that it is
// always removed or renamed first; they arrive when this ends. A file-size limit's signal is the
// write's own failure (EFBIG) and is dropped.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGXFSZ, SIGPIPE}) sigaddset(&held, s);
        pthread_sigmask(SIG_BLOCK, &held, &before_);
        sigset_t pending;
        sigpending(&pending);
        // Remembers a size-limit signal that was already waiting, so the destructor does not
        // swallow one that these writes did not cause.
        fileSizePending_ = sigismember(&pending, SIGXFSZ) == 1;
    }
    ~SignalsHeld() {
        sigset_t pending;
        sigpending(&pending);
        // Drops the signal only if it arrived during this object's life and the caller had not
        // blocked it already; otherwise it stays pending for the caller.
        if (!fileSizePending_ && sigismember(&pending, SIGXFSZ) == 1 && sigismember(&before_, SIGXFSZ) != 1) {
            sigset_t fileSize;
            sigemptyset(&fileSize);
            sigaddset(&fileSize, SIGXFSZ);
            const timespec now{0, 0};
            (void)sigtimedwait(&fileSize, nullptr, &now);
        }
        // Must come last: unblocking delivers what was held, and a size-limit signal still pending
        // here could end the process.
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t before_{};
    bool fileSizePending_ = false;
};

HResult writeTarget(const fs::path& target, std::string_view text, std::string& error) {
    const fs::path folder = folderOf(target);
    // Declared before the temporary file is made, so it outlives every rename or unlink below, on
    // each way out.
    const SignalsHeld held;
    // The file sits in the target's own folder because a rename cannot cross file systems. mkstemp
    // replaces the X's in place, so pattern then holds the real name.
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = systemError(folder, "no file can be made in the folder", errno);
        return hr::WriteRegistryDb;
    }
    struct stat st {};
    // mkstemp gives access to the owner alone, so the mode is set explicitly: the old file's
    // permission bits, or 0644 for a new file.
    const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    // Stops at the first failing step, which leaves its errno for the line below. The flush comes
    // before the rename, so the new name does not reach the disk ahead of its contents.
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    int writeError = errno;
    // A failed close counts as a failed write, but does not replace an earlier error.
    if (::close(fd) != 0 && ok) {
        ok = false;
        writeError = errno;
    }
    if (!ok) {
        ::unlink(pattern.c_str());
        error = systemError(target, "cannot be written", writeError);
        return hr::WriteRegistryDb;
    }
    // Replaces the old file in one step: whoever opens the path finds either the whole old text or
    // the whole new one.
    if (::rename(pattern.c_str(), target.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(pattern.c_str());
        error = systemError(target, "cannot be replaced", renameError);
        return hr::WriteRegistryDb;
    }
    // The rename itself reaches the disk with the folder.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    // Reached even if the folder could not be opened or flushed, since the file has already been
    // replaced.
    return hr::Ok;
}

bool makeFolder(const fs::path& folder, std::string& error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!ec) return true;
    error = folder.string() + ": the folder cannot be made: " + ec.message();
    return false;
}

}  // namespace

// A variable that is set but empty counts as unset. With none of the three usable, the path is a
// plain file name in the current directory.
fs::path registryFilePath() {
    if (const char* file = std::getenv("CABINET_REGISTRY"); file && *file) return file;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return fs::path(config) / "cabinet" / "registry.txt";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".config" / "cabinet" / "registry.txt";
    return "cabinet-registry.txt";
}

std::string classKey(const Guid& clsid) {
    return "HKEY_CLASSES_ROOT\\CLSID\\" + clsid.toString();
}

bool RegistryFile::parse(std::string_view text, std::string& error) {
    preamble_.clear();
    sections_.clear();
    std::size_t pos = 0;
    int number = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find('\n', pos);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        // Keeps the line ending, so the raw pieces joined in order give back the input exactly.
        const std::string_view raw = text.substr(pos, next - pos);
        pos = next;
        ++number;
        std::string_view line = raw;
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Only the working copy loses the byte-order mark; raw keeps it, and it is written back
        // with its line.
        if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
        line = trimmed(line);
        // Empties the object before reporting, so a failed parse leaves no half-read registry. It
        // always returns false, letting each check return it directly.
        auto fail = [&](const std::string& fault) {
            error = "line " + std::to_string(number) + ": " + fault;
            preamble_.clear();
            sections_.clear();
            return false;
        };

        // Blank and comment lines belong to the section above them, even when they stand right
        // before the next [key], and they go when that section is removed.
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            (sections_.empty() ? preamble_ : sections_.back().raw) += raw;
        } else if (line.front() == '[') {
            // Also refuses a lone "[", so the line has at least two characters and size() - 2
            // below cannot wrap.
            if (line.back() != ']') return fail("a key line must end with ']'");
            const std::string_view path = trimmed(line.substr(1, line.size() - 2));
            if (!validKeyPath(path)) return fail("malformed key path");
            // Paths differing only in letter case clash too. Each path is thus held once, so the
            // first match in find is the only one.
            if (find(path)) return fail("the key " + std::string(path) + " appears twice");
            sections_.push_back(Section{std::string(path), {}, std::string(raw), false});
        } else {
            if (sections_.empty()) return fail("a value stands before any [key]");
            RegistryValue value;
            std::string fault;
            if (!parseValueLine(line, value, fault)) return fail(fault);
            Section& section = sections_.back();
            for (const RegistryValue& v : section.values)
                if (equalIgnoringAsciiCase(v.name, value.name))
                    return fail("the value " + value.name + " appears twice");
            section.values.push_back(std::move(value));
            section.raw += raw;
        }
    }
    return true;
}

HResult RegistryFile::read(const fs::path& file, RegistryFile& out, std::string& error) {
    // Starting from an empty registry lets the missing-file case below simply return Ok.
    out = RegistryFile{};
    ReadFailure why;
    const auto contents = readRegularFile(file.string(), MaxFileBytes, &why);
    if (!contents) {
        switch (why.kind) {
            case ReadFailure::Kind::Missing:
                return hr::Ok;  // no file (or no folder for it) is an empty registry
            case ReadFailure::Kind::NotRegular:
                error = file.string() + ": not a regular file";
                break;
            case ReadFailure::Kind::TooLarge:
                error = file.string() + ": larger than a registry file can be";
                break;
            case ReadFailure::Kind::Unreadable:
                error = systemError(file, "cannot be read", why.systemError);
                break;
        }
        return hr::ReadRegistryDb;
    }
    if (!out.parse(contents->bytes, error)) {
        error = file.string() + ": " + error;
        return hr::ReadRegistryDb;
    }
    return hr::Ok;
}

std::string RegistryFile::text() const {
    std::string out = preamble_;
    for (const Section& s : sections_) {
        if (!s.rewritten) {
            out += s.raw;
            continue;
        }
        // The last line read may lack its line break; without this a new section would be glued to
        // it, as in a="1"[B].
        if (!out.empty() && out.back() != '\n') out += '\n';
        out += sectionText(s.path, s.values);
    }
    return out;
}

const RegistryFile::Section* RegistryFile::find(std::string_view key) const {
    for (const Section& s : sections_)
        if (equalIgnoringAsciiCase(s.path, key)) return &s;
    return nullptr;
}

RegistryFile::Section* RegistryFile::find(std::string_view key) {
    // The const_cast is sound because this overload runs only on a non-const object.
    return const_cast<Section*>(std::as_const(*this).find(key));
}

// Differs from values(): with only [A\B\C] in the file, hasKey("A\B") is true while values("A\B")
// is null.
bool RegistryFile::hasKey(std::string_view key) const {
    for (const Section& s : sections_)
        if (inTree(s.path, key)) return true;
    return false;
}

const std::vector<RegistryValue>* RegistryFile::values(std::string_view key) const {
    const Section* s = find(key);
    // The pointer leads into sections_, so it must not be used after a call that adds or removes
    // sections.
    return s ? &s->values : nullptr;
}

std::optional<std::string> RegistryFile::value(std::string_view key, std::string_view name) const {
    if (const auto* all = values(key))
        for (const RegistryValue& v : *all)
            if (equalIgnoringAsciiCase(v.name, name)) return v.data;
    return std::nullopt;
}

void RegistryFile::setKey(std::string_view key, std::vector<RegistryValue> values) {
    if (Section* s = find(key)) {
        // Equal values leave the raw lines in use, so setting what is already there does not alter
        // the text. Order and letter case count in this comparison.
        if (s->values == values) return;
        s->values = std::move(values);
        // From now on text() builds the section from its values, so its comments and spacing are
        // not carried over. The path keeps the spelling found in the file.
        s->rewritten = true;
        return;
    }
    // A new section has no raw lines, so it must start as rewritten or text() would write nothing
    // for it.
    sections_.push_back(Section{std::string(key), std::move(values), {}, true});
}

std::size_t RegistryFile::removeTree(std::string_view key) {
    // Comments inside the removed sections go with them; preamble_ stays. A key without any
    // section gives 0.
    return std::erase_if(sections_, [&](const Section& s) { return inTree(s.path, key); });
}

std::vector<std::string> RegistryFile::keys() const {
    std::vector<std::string> out;
    out.reserve(sections_.size());
    for (const Section& s : sections_) out.push_back(s.path);
    return out;
}

HResult updateRegistryFile(const fs::path& file, const std::function<void(RegistryFile&)>& change,
                           std::string& error) {
    fs::path target;
    if (!resolveTarget(file, target, error)) return hr::WriteRegistryDb;
    // The new text, or empty when the change changes nothing.
    const auto changed = [&](std::string& after) {
        // Starts afresh from the file on each run, so a second run of change does not build on the
        // results of the first.
        RegistryFile registry;
        if (const HResult hr = RegistryFile::read(target, registry, error); hr.failed()) return hr;
        const std::string before = registry.text();
        change(registry);
        after = registry.text();
        if (after == before)
            after.clear();
        else if (before.empty())
            after.insert(0, NewFileHeader);
        return hr::Ok;
    };
    std::string after;
    const fs::path folder = folderOf(target);
    std::error_code ec;
    // This first run only decides whether the folder is needed. Its text is not written: another
    // writer may create the file in the meantime, so everything is read and changed again under
    // the lock.
    if (!fs::is_directory(folder, ec)) {
        // No folder, no file: only a change makes them, and then under the lock as any other does.
        if (const HResult hr = changed(after); hr.failed() || after.empty()) return hr;
        if (!makeFolder(folder, error)) return hr::WriteRegistryDb;
    }
    // Read, change and rename under the lock, so that a concurrent writer's change is read, not lost.
    FolderLock lock(utf8FromPath(folder));
    if (!lock.take(LockWait)) {
        error = target.string() + ": another writer has held the registry for more than " +
                std::to_string(LockWait.count()) + " s";
        return hr::WriteRegistryDb;
    }
    if (const HResult hr = changed(after); hr.failed() || after.empty()) return hr;
    // Writes to the resolved target, not to file, so a link is not replaced by a plain file.
    return writeTarget(target, after, error);
}

// The text goes in as given: it is not parsed, nothing of the old file is merged, and the folder
// lock is not taken.
HResult writeRegistryText(const fs::path& file, std::string_view text, std::string& error) {
    fs::path target;
    if (!resolveTarget(file, target, error)) return hr::WriteRegistryDb;
    if (!makeFolder(folderOf(target), error)) return hr::WriteRegistryDb;
    return writeTarget(target, text, error);
}

}  // namespace cab::os
