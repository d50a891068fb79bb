/*
 * Serves the simulator's page, commands, pictures and event stream over HTTP with libmicrohttpd,
 * one thread per connection. A request line makes a Request; onRequest then checks its head,
 * gathers its body and, once it is whole, runs the GET or the POST. Work on the simulator goes
 * through the bridge to the UI thread, while snapshots come from the hub. Connection threads and a
 * watchdog share the connection table under `tableMutex`, and the watchdog shuts down sockets that
 * are overdue. The routes are filled in the constructor, before a thread can read them.
 */
#include "host/web_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "host/connection_table.h"
#include "host/json_fields.h"
#include "host/simulator.h"
#include "host/snapshot_hub.h"
#include "host/text_table.h"
#include "host/ui_bridge.h"
#include "host/web_assets.h"
#include "platform/text/utf8.h"

namespace cab::host {
namespace {

using nlohmann::json;
using Clock = ConnectionTable::Clock;
using Phase = ConnectionTable::Phase;

// Counts pictures, not bytes; cachedPicture empties the cache when it is reached.
constexpr std::size_t PictureCacheEntries = 128;
// The memory of one connection for its request line, headers and buffers: beyond it the library
// itself refuses a request with 414 or 431.
constexpr std::size_t ConnectionMemory = std::size_t{32} << 10;
// Given to the library's threads, one for each connection; drainBriefly alone puts a 16 KiB buffer
// on it.
constexpr std::size_t ThreadStack = std::size_t{512} << 10;
// An event stream says it is still there this often, well within the stalled-send limit.
constexpr auto StreamPing = std::chrono::seconds(10);

// Has its own phrase for the two statuses that sendRaw is called with, 413 and 503; clients go by
// the number.
const char* reasonPhrase(int status) {
    switch (status) {
        case 413:
            return "Content Too Large";
        case 503:
            return "Service Unavailable";
        default:
            return "Error";
    }
}

// The replace handler turns invalid UTF-8 into U+FFFD; with the default one, dump would throw on
// such a message.
std::string errorBody(const std::string& message) {
    return json{{"error", message}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

// An answer written straight to a socket that the library is not writing to: a connection refused
// on arrival, or a request cut off in the middle of its body.
void sendRaw(int fd, int status, const std::string& message) {
    const std::string body = errorBody(message);
    // Content-Length counts the bytes of the body, not its characters. The send is a single
    // attempt that neither blocks nor raises SIGPIPE: connectionStarted calls this while holding
    // `tableMutex`, where a blocking send would stall the other connections.
    const std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
                             "\r\nContent-Type: application/json\r\nCache-Control: no-store\r\n"
                             "Connection: close\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n" + body;
    (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// After an answer that cuts a body off, reads a little of what the client still sends, so that the
// close does not reset the connection before the client has read the answer.
void drainBriefly(int fd) {
    ::shutdown(fd, SHUT_WR);
    // Two bounds, 250 ms and 256 KiB, whichever is met first: neither a slow nor an endless sender
    // can hold the thread.
    const auto until = Clock::now() + std::chrono::milliseconds(250);
    std::size_t budget = std::size_t{256} << 10;
    char buffer[16 * 1024];
    while (budget > 0) {
        // The cast rounds down, so less than a millisecond left counts as none. A negative value
        // must not reach poll, which would take it as no time limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) return;
        // Zero is the client's own close and a negative value an error; there is nothing more to
        // wait for after either.
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0) return;
        // The budget is unsigned: with 100 left and 16384 read, 100 is taken off and it ends at 0
        // instead of wrapping round.
        budget -= std::min(budget, static_cast<std::size_t>(n));
    }
}

// The client's address without its port, which the connection table is given as the client's
// identity. A missing address reads "?", a family other than IPv4 and IPv6 gives an empty text.
std::string addressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = "";
    if (!address) return "?";
    if (address->sa_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address->sa_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    return text;
}

// One request as it arrives; made when its line is read, so that the line's length is known.
struct Request {
    std::size_t targetBytes = 0;
    // False until the library's first call for this request, which brings the head without a body.
    bool headSeen = false;
    bool get = false;
    // Points into `posts`, whose entries stay in place once routes() has run.
    const std::function<Reply(const JsonFields&)>* action = nullptr;  // a POST's, once routed
    // Grows piece by piece in onRequest, up to limits.bodyBytes.
    std::string body;
};

// One connection: the socket context.
struct Connection {
    // Real ids start at 1, since connectionStarted counts up before it assigns.
    ConnectionTable::Id id = 0;
    // The library closes it; this side may write to it or shut it down, but not close it.
    int fd = -1;  // the library's socket
    std::string client;
    // Owned here; the library holds a bare pointer to it as its request context.
    std::unique_ptr<Request> request;
};

// How often a header occurs, which a lookup by name cannot tell: it returns a single value even
// when the header was sent twice.
struct HeaderCount {
    std::size_t all = 0;
    std::size_t hosts = 0;
    std::size_t contentLengths = 0;
};

MHD_Result countHeader(void* cls, MHD_ValueKind, const char* key, std::size_t keySize, const char*,
                       std::size_t) {
    auto* count = static_cast<HeaderCount*>(cls);
    ++count->all;
    const std::string_view name(key, keySize);
    // Header names compare without regard to case. The lengths are compared first, so strncasecmp
    // stays within the key's given size.
    auto is = [&](std::string_view other) {
        return name.size() == other.size() && ::strncasecmp(name.data(), other.data(), other.size()) == 0;
    };
    // A match adds 1, a miss 0.
    count->hosts += is("Host");
    count->contentLengths += is("Content-Length");
    return MHD_YES;
}

// Copies the value out of the library's memory; nullopt when the header is absent, which is
// different from an empty one.
std::optional<std::string> header(MHD_Connection* c, const char* name) {
    const char* value = MHD_lookup_connection_value(c, MHD_HEADER_KIND, name);
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace

// State behind WebServer, shared by the connection threads, the watchdog and the owner's thread.
// `tableMutex` and `cacheMutex` are not held together, and neither is held while waiting for the
// UI thread.
struct WebServer::Impl {
    UiBridge& bridge;
    SnapshotHub& hub;
    // Touched in work handed to the bridge alone, hence on the UI thread.
    Simulator& simulator;
    const ServerLimits limits;
    // Set in start() before the daemon exists, so connection threads read it without a lock.
    ServerAddress address;
    // Null while the server is not running; start and stop go by it.
    MHD_Daemon* daemon = nullptr;

    // The transparent comparator lets a string_view be looked up without making a string.
    std::map<std::string, std::function<Reply(const JsonFields&)>, std::less<>> posts;
    std::map<std::string, WebAsset, std::less<>> assets;
    std::mutex cacheMutex;
    std::map<std::string, Reply> pictureCache;
    // Slots taken in eventStream and given back in endStream.
    std::atomic<unsigned> streams{0};

    // The connections, what each does, and our own handle of each socket to shut it down with.
    mutable std::mutex tableMutex;
    ConnectionTable table;
    // Duplicates of the library's descriptors, closed here. A number of our own cannot be reused
    // for another connection after the library has closed its socket, so a shutdown hits the right
    // one.
    std::map<ConnectionTable::Id, int> handles;
    ConnectionTable::Id lastId = 0;
    // Running totals, guarded by `tableMutex` like the table.
    ServerCounters counted;
    // Wakes the watchdog, which then works out its next deadline anew.
    std::condition_variable tableChanged;
    bool stopping = false;
    std::thread watchdog;

    Impl(UiBridge& b, SnapshotHub& h, Simulator& s, const ServerLimits& l)
        : bridge(b), hub(h), simulator(s), limits(l), table(l) {}

    // Blocks the connection's thread until the UI thread has answered or the bridge's timeout has
    // passed.
    Reply onUi(std::function<Reply(Simulator&)> work) {
        return bridge.call([this, work = std::move(work)] { return work(simulator); });
    }

    // A picture from the cache, else from the UI thread; successes are kept.
    Reply cachedPicture(const std::string& key, std::function<Reply(Simulator&)> load) {
        {
            // The lock is dropped before loading, so a slow picture does not hold up hits on
            // others. Two threads that miss the same key both load it, and the later one
            // overwrites an equal entry.
            std::lock_guard lock(cacheMutex);
            if (auto it = pictureCache.find(key); it != pictureCache.end()) return it->second;
        }
        Reply reply = onUi(std::move(load));
        // Failures are not kept, so a picture that cannot be had now is tried again on the next
        // request.
        if (reply.status == 200 && !reply.contentType.empty()) {
            std::lock_guard lock(cacheMutex);
            // Checked before the insert, so the cache holds 128 entries at most; the 129th key
            // finds it full and starts it afresh.
            if (pictureCache.size() >= PictureCacheEntries) pictureCache.clear();
            pictureCache[key] = reply;
        }
        return reply;
    }

    void routes();
    void setPhase(const Connection& c, Phase phase) {
        // A new phase can bring a nearer deadline than the one the watchdog sleeps until, so it is
        // woken.
        std::lock_guard lock(tableMutex);
        table.setPhase(c.id, phase, Clock::now());
        tableChanged.notify_all();
    }
    // Closes the connection under the caller's lock; the library then ends it on its thread.
    void shutDown(ConnectionTable::Id id) {
        // An id that has already closed is no longer in `handles` and is passed over. The shutdown
        // acts on the socket itself, so the library sees it through its own descriptor.
        if (auto it = handles.find(id); it != handles.end()) ::shutdown(it->second, SHUT_RDWR);
    }
    void watch();

    void connectionStarted(MHD_Connection* c, void** socketContext);
    void connectionClosed(void** socketContext);
    MHD_Result onRequest(MHD_Connection* c, Connection& conn, Request& r, const char* url, const char* method,
                         const char* upload, std::size_t* uploadSize);
    MHD_Result begin(MHD_Connection* c, Connection& conn, Request& r, std::string_view url,
                     std::string_view method);
    MHD_Result get(MHD_Connection* c, Connection& conn, std::string_view url);
    // Must name the same paths as get(): begin() uses it to tell a wrong method (405) from an
    // unknown path (404).
    [[nodiscard]] bool isGetRoute(std::string_view url) const {
        return assets.count(url) || url == "/favicon.ico" || url == "/api/state" || url == "/events" ||
               url == "/api/picture" || url.starts_with("/api/held-picture/");
    }
    MHD_Result eventStream(MHD_Connection* c, Connection& conn);
    MHD_Result picture(MHD_Connection* c);
    MHD_Result heldPicture(MHD_Connection* c, std::string_view digits);

    static MHD_Result queue(MHD_Connection* c, const Reply& reply, bool close = false);
    // The library's callbacks.
    static Connection* connectionOf(MHD_Connection* c);
    static void notifyConnection(void* cls, MHD_Connection* c, void** socketContext,
                                 MHD_ConnectionNotificationCode code);
    static void* requestLine(void* cls, const char* uri, MHD_Connection* c);
    static MHD_Result accessHandler(void* cls, MHD_Connection* c, const char* url, const char* method,
                                    const char* version, const char* upload, std::size_t* uploadSize,
                                    void** requestContext);
    static void requestCompleted(void* cls, MHD_Connection* c, void** requestContext,
                                 MHD_RequestTerminationCode code);
    static MHD_Result queueError(MHD_Connection* c, int status, const std::string& message,
                                 bool close = false) {
        return queue(c, Reply::error(status, message), close);
    }
};

MHD_Result WebServer::Impl::queue(MHD_Connection* c, const Reply& reply, bool close) {
    // An empty content type marks a JSON reply, and `bytes` is then ignored; otherwise the bytes
    // go out unchanged.
    const std::string body = reply.contentType.empty()
                                 ? reply.body.dump(-1, ' ', false, json::error_handler_t::replace)
                                 : reply.bytes;
    // The library sends after this function has returned, when `body` is gone, so it has to take a
    // copy.
    MHD_Response* response =
        MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    MHD_add_response_header(response, "Content-Type",
                            reply.contentType.empty() ? "application/json" : reply.contentType.c_str());
    MHD_add_response_header(response, "Cache-Control", "no-store");
    if (close) MHD_add_response_header(response, "Connection", "close");
    const MHD_Result queued = MHD_queue_response(c, static_cast<unsigned>(reply.status), response);
    // Gives up this function's reference; a queued response lives on through the connection's own.
    MHD_destroy_response(response);
    return queued;
}

// Fills both maps once, after which they are read without a lock. The actions check their fields
// on the connection's thread, so a bad request throws FieldError, answered with 400 by onRequest,
// before the UI thread is bothered. What the work needs is captured by value, because it can still
// run after a timed-out call has returned.
void WebServer::Impl::routes() {
    for (const WebAsset& asset : webAssets()) assets.emplace(std::string(asset.path), asset);

    auto int16Field = [](const JsonFields& f, const char* name) {
        return f.integer<std::int16_t>(name, INT16_MIN, INT16_MAX);
    };
    posts["/api/key"] = [this](const JsonFields& f) {
        const int key = static_cast<int>(f.integer("key", 1, 11));
        return onUi([key](Simulator& s) { return s.pressKey(key); });
    };
    posts["/api/header"] = [this, int16Field](const JsonFields& f) {
        const std::string event = f.text("event");
        HeaderEvent e;
        // Stay 0 for the two events that carry no alarm; their fields are read for high-alarm
        // alone.
        std::int16_t alarm = 0, machine = 0;
        if (event == "events-present")
            e = HeaderEvent::EventsPresent;
        else if (event == "events-gone")
            e = HeaderEvent::EventsGone;
        else if (event == "high-alarm") {
            e = HeaderEvent::HighAlarm;
            alarm = int16Field(f, "alarm");
            machine = int16Field(f, "machine");
        } else {
            throw FieldError("the field 'event' must be events-present, events-gone or high-alarm");
        }
        return onUi([e, alarm, machine](Simulator& s) { return s.raiseHeader(e, alarm, machine); });
    };
    posts["/api/alarm-info"] = [this](const JsonFields& f) {
        if (f.text("event") != "end-of-test-mode")
            throw FieldError("the field 'event' must be end-of-test-mode");
        return onUi([](Simulator& s) { return s.raiseEndOfTestMode(); });
    };
    posts["/api/variable"] = [this](const JsonFields& f) {
        const std::string name = f.text("name");
        const Variant value = f.value("value");
        return onUi([name, value](Simulator& s) { return s.setVariable(name, value); });
    };
    posts["/api/variable/reset"] = [this](const JsonFields& f) {
        f.noOthers({"name", "all"});
        // Exactly one of the two must be given. With both, true equals true and it throws; with
        // neither, false equals false and it throws; a name alone makes true against false and
        // passes.
        if (f.has("name") == f.boolean("all", false))
            throw FieldError("name one variable with 'name', or all of them with \"all\": true");
        // An empty name is how the simulator is asked for all variables. A request whose 'name' is
        // empty is therefore refused below: it would otherwise reset them all.
        const std::string name = f.has("name") ? f.text("name") : std::string();
        if (f.has("name") && name.empty()) throw FieldError("the field 'name' names no variable");
        return onUi([name](Simulator& s) { return s.resetVariable(name); });
    };
    posts["/api/header/follows"] = [this](const JsonFields& f) {
        const bool on = f.boolean("on");
        return onUi([on](Simulator& s) { return s.setHeaderFollows(on); });
    };
    posts["/api/restart"] = [this](const JsonFields&) {
        return onUi([](Simulator& s) { return s.restart(); });
    };
    posts["/api/language"] = [this](const JsonFields& f) {
        const std::string language = f.text("language");
        if (!knownLanguage(language)) throw FieldError("the field 'language' must be en, de or ar");
        return onUi([language](Simulator& s) { return s.setLanguage(language); });
    };
    posts["/api/alarms"] = [this](const JsonFields& f) {
        Alarm a;
        // Read before the machine, whose range depends on it: 1 to 5 and required for a machine's
        // alarm, 0 to 5 with 0 as the default for the others.
        const auto group = groupFromName(f.text("group", "machine"));
        if (!group) throw FieldError("the field 'group' must be machine, conveyor or standstill");
        a.group = *group;
        // A machine's alarm names its machine; the conveyors' and the standstills' may.
        a.machine = static_cast<int>(a.group == AlarmGroup::Machine ? f.integer("machine", 1, 5)
                                                                    : f.integer("machine", 0, 5, 0));
        const auto severity = severityFromName(f.text("severity", "fault"));
        if (!severity) throw FieldError("the field 'severity' must be fault or warning");
        a.severity = *severity;
        a.symbol = f.text("symbol", "");
        a.text = f.text("text", "");
        return onUi([a](Simulator& s) { return s.addAlarm(a); });
    };
    posts["/api/alarms/remove"] = [this](const JsonFields& f) {
        const int id = static_cast<int>(f.integer("id", 1, INT32_MAX));
        return onUi([id](Simulator& s) { return s.removeAlarm(id); });
    };
    posts["/api/alarms/clear"] = [this](const JsonFields&) {
        return onUi([](Simulator& s) { return s.clearAlarms(); });
    };
    posts["/api/override"] = [this, int16Field](const JsonFields& f) {
        // Both are plain 16-bit numbers here, unlike the group of /api/alarms, which is given by
        // name.
        const std::int16_t group = int16Field(f, "group"), kind = int16Field(f, "kind");
        rt::AlarmCounts c;
        c.first = static_cast<std::int32_t>(f.integer("first", INT32_MIN, INT32_MAX));
        c.second = static_cast<std::int32_t>(f.integer("second", INT32_MIN, INT32_MAX));
        c.valid = f.boolean("valid", true);
        return onUi([group, kind, c](Simulator& s) { return s.setOverride(group, kind, c); });
    };
    posts["/api/override/clear"] = [this, int16Field](const JsonFields& f) {
        const std::int16_t group = int16Field(f, "group"), kind = int16Field(f, "kind");
        return onUi([group, kind](Simulator& s) { return s.clearOverride(group, kind); });
    };
    posts["/api/clock"] = [this](const JsonFields& f) {
        // Without the field the clock advances by one second.
        const int seconds = static_cast<int>(f.integer("seconds", 1, 3600, 1));
        return onUi([seconds](Simulator& s) { return s.advanceClock(seconds); });
    };
    posts["/api/message-box/ok"] = [this](const JsonFields& f) {
        const int id = static_cast<int>(f.integer("id", 1, INT32_MAX));
        return onUi([id](Simulator& s) { return s.closeMessageBox(id); });
    };
}

// Runs when the library has accepted a socket, before a request is read. It asks the table for a
// place, which can cost another connection its own, and leaves a Connection in the socket context
// even when refused, so that connectionClosed has one to free.
void WebServer::Impl::connectionStarted(MHD_Connection* c, void** socketContext) {
    auto conn = std::make_unique<Connection>();
    const MHD_ConnectionInfo* fdInfo = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
    const MHD_ConnectionInfo* addressInfo = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    conn->fd = fdInfo ? fdInfo->connect_fd : -1;
    conn->client = addressText(addressInfo ? addressInfo->client_addr : nullptr);
    // Each event goes out as it is written, not held back for the next.
    const int yes = 1;
    (void)::setsockopt(conn->fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // The duplicate that goes into `handles`. If it cannot be made, the connection is refused,
    // since the watchdog would have nothing to shut it down with.
    const int handle = conn->fd < 0 ? -1 : ::fcntl(conn->fd, F_DUPFD_CLOEXEC, 0);
    {
        std::lock_guard lock(tableMutex);
        conn->id = ++lastId;
        ConnectionTable::Admission a;
        // The table is not asked while stopping, or without a handle.
        if (handle >= 0 && !stopping) a = table.admit(conn->id, conn->client, Clock::now());
        if (a.evicted) {
            // This only shuts the socket down; the evicted connection's thread then reaches
            // connectionClosed, which closes the handle.
            shutDown(*a.evicted);
            ++counted.evicted;
        }
        if (a.admitted) {
            handles[conn->id] = handle;
            ++counted.admitted;
        } else {
            ++counted.refused;
        }
        tableChanged.notify_all();
        // A refused connection has no entry in `handles`, so its duplicate is closed at once. The
        // library's socket is shut down but left for the library to close.
        if (!a.admitted) {
            if (handle >= 0) ::close(handle);
            if (conn->fd >= 0) {
                sendRaw(conn->fd, 503, "the server has no room for another connection");
                ::shutdown(conn->fd, SHUT_RDWR);
            }
        }
    }
    *socketContext = conn.release();
}

void WebServer::Impl::connectionClosed(void** socketContext) {
    // Takes back the ownership that connectionStarted released into the context.
    std::unique_ptr<Connection> conn(static_cast<Connection*>(*socketContext));
    *socketContext = nullptr;
    if (!conn) return;
    std::lock_guard lock(tableMutex);
    table.remove(conn->id);
    // Closed and erased under the lock, so shutDown cannot find a number that is already closed. A
    // refused connection has no entry here.
    if (auto it = handles.find(conn->id); it != handles.end()) {
        ::close(it->second);
        handles.erase(it);
    }
    tableChanged.notify_all();
}

// The watchdog's loop: shuts down what is overdue, then sleeps until the next deadline or a change
// of the table. The lock is held except while waiting, and a wake without cause merely repeats the
// check.
void WebServer::Impl::watch() {
    std::unique_lock lock(tableMutex);
    while (!stopping) {
        for (ConnectionTable::Id id : table.takeOverdue(Clock::now())) {
            shutDown(id);
            ++counted.overdue;
        }
        // Asked anew on each round, because a phase change can have moved it. With no deadline
        // there is nothing to time, and a notification ends the wait.
        if (const auto next = table.nextDeadline())
            tableChanged.wait_until(lock, *next);
        else
            tableChanged.wait(lock);
    }
}

// The library calls this several times for one request: first with the head, then once for each
// piece of the body, and last with a size of zero when the request is whole. `headSeen` and the
// upload size tell these apart.
MHD_Result WebServer::Impl::onRequest(MHD_Connection* c, Connection& conn, Request& r, const char* url,
                                      const char* method, const char* upload, std::size_t* uploadSize) {
    if (!r.headSeen) {
        r.headSeen = true;
        return begin(c, conn, r, url, method);
    }
    if (*uploadSize != 0) {
        // Counted as it arrives, whatever its encoding: a chunked body has no length to refuse it by.
        if (r.body.size() + *uploadSize > limits.bodyBytes) {
            // A response cannot be queued while the body is still being uploaded, so the answer is
            // written past the library, and MHD_NO then makes it close the connection.
            sendRaw(conn.fd, 413,
                    "the body is larger than " + std::to_string(limits.bodyBytes / 1024) + " KiB");
            drainBriefly(conn.fd);
            return MHD_NO;
        }
        // The size set to zero below tells the library that the whole piece was taken; a remainder
        // would be offered again.
        r.body.append(upload, *uploadSize);
        *uploadSize = 0;
        return MHD_YES;
    }
    // The request is whole: from here the time is the server's, no longer the client's.
    setPhase(conn, Phase::Working);
    if (r.get) return get(c, conn, url);
    // begin() leaves both unset when it has refused the request.
    if (!r.action) return MHD_NO;
    Reply reply;
    try {
        // Parsing and the action share one try: a FieldError from either becomes a 400 with its
        // own message. Other exceptions give a fixed text, so their details do not reach the
        // client.
        reply = (*r.action)(JsonFields::parse(r.body, MaxTextCharacters));
    } catch (const FieldError& e) {
        reply = Reply::error(400, e.what());
    } catch (const std::exception&) {
        reply = Reply::error(500, "the server failed on this request");
    }
    return queue(c, reply);
}

// Judges a request by its head before a body is taken: first sizes and counts against the limits,
// then where it comes from, then its route. MHD_YES without a queued response means "go on"; a
// refusal queues its answer here.
MHD_Result WebServer::Impl::begin(MHD_Connection* c, Connection& conn, Request& r, std::string_view url,
                                  std::string_view method) {
    HeaderCount count;
    MHD_get_connection_values_n(c, MHD_HEADER_KIND, countHeader, &count);
    RequestHead head;
    head.method = method;
    head.targetBytes = r.targetBytes;
    head.headerCount = count.all;
    const MHD_ConnectionInfo* size = MHD_get_connection_info(c, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
    // Left at 0 when the library cannot tell.
    head.headerBytes = size ? size->header_size : 0;
    head.hostHeaders = count.hosts;
    if (const auto length = header(c, "Content-Length")) {
        std::uint64_t n = 0;
        const auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(), n);
        // The number must fill the whole value: "12x" stops at the x, an empty value is no number,
        // and one beyond 64 bits is out of range. A second Content-Length header is unreadable
        // too, as the two could disagree.
        head.unreadableContentLength =
            count.contentLengths > 1 || ec != std::errc() || end != length->data() + length->size();
        head.contentLength = n;
    }
    if (const auto encoding = header(c, "Transfer-Encoding"))
        head.chunked = encoding->find("chunked") != std::string::npos;
    // Refusals here close the connection: the body has not been read, and on a kept connection its
    // bytes would be in the way of the next request.
    if (auto refused = headRefusal(head, limits))
        return queueError(c, refused->status, refused->message, true);

    // The address is needed to compare the Host and Origin headers with the server's own.
    const RequestFacts facts{std::string(method), header(c, "Host"), header(c, "Origin"),
                             header(c, "Sec-Fetch-Site"), header(c, "Content-Type")};
    if (auto refused = refusal(facts, address)) return queueError(c, refused->status, refused->message, true);

    // Answered once the request is whole: an answer given before that closes the connection.
    if (method == "GET") {
        r.get = true;
        return MHD_YES;
    }
    // Whatever is not GET is looked up among the POST actions.
    auto action = posts.find(url);
    if (action == posts.end()) {
        setPhase(conn, Phase::Working);
        // The path exists but answers GET, so the method is at fault and not the path.
        if (isGetRoute(url)) return queueError(c, 405, "the method is not allowed here", true);
        return queueError(c, 404, "there is no such resource", true);
    }
    r.action = &action->second;
    return MHD_YES;  // the body follows
}

// Answers a whole GET request: the built-in assets first, then the fixed paths. Its errors keep
// the connection open, as no unread body is left on it.
MHD_Result WebServer::Impl::get(MHD_Connection* c, Connection& conn, std::string_view url) {
    if (auto asset = assets.find(url); asset != assets.end())
        return queue(
            c, Reply{200, {}, std::string(asset->second.content), std::string(asset->second.contentType)});
    // Browsers ask for it on their own; the page has none.
    if (url == "/favicon.ico") return queue(c, Reply{204, {}, "", "image/x-icon"});
    // The hub's snapshot is JSON text already and goes out as bytes, without being parsed again.
    // It is empty until the first one has been published.
    if (url == "/api/state") {
        std::string latest = hub.latestSnapshot();
        if (latest.empty()) return queueError(c, 503, "the page has no snapshot yet");
        return queue(c, Reply{200, {}, std::move(latest), "application/json"});
    }
    if (url == "/events") return eventStream(c, conn);
    if (url == "/api/picture") return picture(c);
    constexpr std::string_view held = "/api/held-picture/";
    // "/api/held-picture/7" leaves "7", which heldPicture checks.
    if (url.starts_with(held)) return heldPicture(c, url.substr(held.size()));
    // The reverse of the check in begin(): the path is known, but for POST.
    if (posts.find(url) != posts.end()) return queueError(c, 405, "the method is not allowed here");
    return queueError(c, 404, "there is no such resource");
}

MHD_Result WebServer::Impl::picture(MHD_Connection* c) {
    const char* value = nullptr;
    std::size_t length = 0;
    // The 4 is the length of "name". This variant also returns the value's length, so a NUL
    // decoded from %00 is seen below instead of ending the text early. The value is null when the
    // parameter has no equals sign.
    if (MHD_lookup_connection_value_n(c, MHD_GET_ARGUMENT_KIND, "name", 4, &value, &length) != MHD_YES ||
        !value)
        return queueError(c, 400, "the parameter 'name' is missing");
    const std::string name(value, length);
    // Characters are counted, not bytes, so a name in a multi-byte script gets the same room.
    if (countCharacters(name) > MaxTextCharacters)
        return queueError(c, 400, "the picture name is longer than 256 characters");
    if (name.find('\0') != std::string::npos)
        return queueError(c, 400, "the picture name holds a NUL character");
    // The prefix keeps a picture named "7" apart from the held picture 7 in the shared cache.
    return queue(c, cachedPicture("name:" + name, [name](Simulator& s) { return s.pictureNamed(name); }));
}

MHD_Result WebServer::Impl::heldPicture(MHD_Connection* c, std::string_view digits) {
    std::uint64_t handle = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), handle);
    // The whole text must be digits, at most ten, as UINT32_MAX = 4294967295 has ten. Ten digits
    // fit easily in 64 bits, so 4294967296 parses and is refused by the next check instead of
    // being cut to 0.
    if (digits.empty() || digits.size() > 10 || ec != std::errc() || end != digits.data() + digits.size())
        return queueError(c, 404, "there is no such resource");
    if (handle > UINT32_MAX) return queueError(c, 404, "there is no such picture");
    const auto h = static_cast<std::uint32_t>(handle);
    // The key is built from the number, so "007" and "7" share one entry.
    return queue(c,
                 cachedPicture("held:" + std::to_string(h), [h](Simulator& s) { return s.heldPicture(h); }));
}

namespace {

// What one event stream carries between the library's calls. The response owns it, and endStream
// frees it.
struct Stream {
    SnapshotHub& hub;
    std::atomic<unsigned>& streams;
    // How far this stream has come, so that the hub can tell what is newer.
    SnapshotHub::Seen seen;
    // The message being sent, of which `sent` bytes have been handed over.
    std::string pending;
    std::size_t sent = 0;
};

// The library calls this whenever it has room to send. It may block for up to StreamPing, which
// holds up this connection's thread and no other.
ssize_t readStream(void* cls, std::uint64_t, char* buffer, std::size_t max) {
    auto* s = static_cast<Stream*>(cls);
    // A new message is fetched once the last has gone out whole. With room for 65536 bytes, a
    // message of 100000 takes two calls, 65536 and then 34464, before the hub is asked again.
    if (s->sent == s->pending.size()) {
        s->sent = 0;
        std::string data;
        switch (s->hub.waitNewer(s->seen, data, StreamPing)) {
            case SnapshotHub::Wait::Closed:
                return MHD_CONTENT_READER_END_OF_STREAM;
            case SnapshotHub::Wait::Timeout:
                // A line that starts with a colon is a comment in an event stream: the browser
                // ignores it, but the connection has carried something.
                s->pending = ": still here\n\n";
                break;
            case SnapshotHub::Wait::Tick:
                // The data goes on a single line, so it must hold no line break; the blank line
                // ends the event.
                s->pending = "event: tick\ndata: " + data + "\n\n";
                break;
            case SnapshotHub::Wait::Snapshot:
                s->pending = "event: snapshot\ndata: " + data + "\n\n";
                break;
        }
    }
    const std::size_t n = std::min(max, s->pending.size() - s->sent);
    s->pending.copy(buffer, n, s->sent);
    s->sent += n;
    return static_cast<ssize_t>(n);
}

// Called by the library when it frees the response, however the stream ended, and by eventStream
// when no response could be made.
void endStream(void* cls) {
    std::unique_ptr<Stream> s(static_cast<Stream*>(cls));
    --s->streams;
}

}  // namespace

MHD_Result WebServer::Impl::eventStream(MHD_Connection* c, Connection& conn) {
    // Adds first and looks at the count from before, so two threads cannot both take the last
    // slot. With a limit of 4 and 4 open it gets 4, takes its own back and refuses.
    if (streams.fetch_add(1) >= limits.eventStreams) {
        --streams;
        return queueError(c, 503, "too many event streams are open", true);
    }
    auto* s = new Stream{hub, streams, {}, {}, 0};
    MHD_Response* response =
        MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, std::size_t{64} << 10, readStream, s, endStream);
    // Without a response the library has not taken over the Stream, so it is freed here.
    if (!response) {
        endStream(s);
        return MHD_NO;
    }
    MHD_add_response_header(response, "Content-Type", "text/event-stream");
    MHD_add_response_header(response, "Cache-Control", "no-store");
    setPhase(conn, Phase::Streaming);
    // If queuing fails, the destroy below drops the last reference, which runs endStream and gives
    // the slot back.
    const MHD_Result queued = MHD_queue_response(c, 200, response);
    MHD_destroy_response(response);
    return queued;
}

namespace {

// A socket listening on `bind`:`port`; -1 with `error` when there is none to be had.
int listenOn(const std::string& bind, int port, int& family, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    // Written in advance and extended on failure; it means something only when -1 is returned.
    error = "cannot listen on " + bind + ":" + service;
    if (const int rc = ::getaddrinfo(bind.c_str(), service.c_str(), &hints, &found); rc != 0) {
        error += ": " + std::string(::gai_strerror(rc));
        return -1;
    }
    int fd = -1;
    // A name can resolve to several addresses, of both families; the first that can be bound and
    // listened on is taken.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        // Nonblocking, so that an accept whose client has already gone does not hold the library's
        // polling thread.
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        // Not SO_REUSEPORT: a second simulator on the same port must fail instead of getting half the
        // browser's requests.
        const int yes = 1;
        (void)::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // Keeps an IPv6 socket from taking IPv4 connections as well, whatever the system's default
        // is.
        if (a->ai_family == AF_INET6) (void)::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 128) != 0) {
            // Saved at once, because the calls that follow may change errno.
            const int why = errno;
            error += why == EADDRINUSE ? std::string(": address already in use: choose another with --port N")
                                       : ": " + std::string(std::strerror(why));
            ::close(fd);
            // Lets the loop go on to the next address; a closed descriptor must not be returned.
            fd = -1;
            continue;
        }
        // start() needs it to choose the library's IPv6 flag.
        family = a->ai_family;
    }
    ::freeaddrinfo(found);
    return fd;
}

// Asks the socket for its port: with port 0 the system chose one, and this is how it becomes
// known.
int boundPort(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
}

}  // namespace

// The Connection that connectionStarted left in the socket context; null once connectionClosed has
// cleared it.
Connection* WebServer::Impl::connectionOf(MHD_Connection* c) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<Connection*>(info->socket_context) : nullptr;
}

void WebServer::Impl::notifyConnection(void* cls, MHD_Connection* c, void** socketContext,
                                       MHD_ConnectionNotificationCode code) {
    if (code == MHD_CONNECTION_NOTIFY_STARTED)
        static_cast<Impl*>(cls)->connectionStarted(c, socketContext);
    else
        static_cast<Impl*>(cls)->connectionClosed(socketContext);
}

// The request line is in: a request begins, and the length of its target is known.
void* WebServer::Impl::requestLine(void*, const char* uri, MHD_Connection* c) {
    Connection* conn = connectionOf(c);
    if (!conn) return nullptr;
    // Replaces what an earlier request on a kept connection may have left. The pointer returned
    // below comes back as the request context in accessHandler.
    conn->request = std::make_unique<Request>();
    conn->request->targetBytes = uri ? std::strlen(uri) : 0;
    return conn->request.get();
}

MHD_Result WebServer::Impl::accessHandler(void* cls, MHD_Connection* c, const char* url, const char* method,
                                          const char*, const char* upload, std::size_t* uploadSize,
                                          void** requestContext) {
    Connection* conn = connectionOf(c);
    auto* r = static_cast<Request*>(*requestContext);
    // Without a context there is nothing to hold the request's state, so the connection is ended.
    if (!conn || !r) return MHD_NO;
    return static_cast<Impl*>(cls)->onRequest(c, *conn, *r, url, method, upload, uploadSize);
}

void WebServer::Impl::requestCompleted(void* cls, MHD_Connection* c, void** requestContext,
                                       MHD_RequestTerminationCode) {
    *requestContext = nullptr;
    Connection* conn = connectionOf(c);
    if (!conn) return;
    // Frees the request; the pointer the library had to it was cleared above.
    conn->request.reset();
    // A kept-alive connection waits for its next request, within the request time.
    static_cast<Impl*>(cls)->setPhase(*conn, Phase::Receiving);
}

WebServer::WebServer(UiBridge& bridge, SnapshotHub& hub, Simulator& simulator, const ServerLimits& limits)
    : impl_(std::make_unique<Impl>(bridge, hub, simulator, limits)) {
    impl_->routes();
}

// The threads use Impl, so they have to be gone before it is destroyed.
WebServer::~WebServer() {
    stop();
}

// Opens the socket itself and passes it to the library, so that a failure can be explained in
// `error`. False leaves the server not running.
bool WebServer::start(const std::string& bind, int port, std::string& error) {
    if (impl_->daemon) {
        error = "the server runs already";
        return false;
    }
    int family = AF_INET;
    const int fd = listenOn(bind, port, family, error);
    if (fd < 0) return false;
    impl_->address.bind = bind;
    // Set before the daemon starts, since begin() compares requests with it from the first one on.
    impl_->address.port = boundPort(fd);
    const ServerLimits& l = impl_->limits;
    // A thread for each connection is what allows readStream and the bridge's calls to block.
    unsigned flags =
        MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL | MHD_USE_ITC;
    if (family == AF_INET6) flags |= MHD_USE_IPv6;
    // The library's own limit is a backstop: ours decides, and an evicted connection is still being
    // closed while the one that took its place begins.
    impl_->daemon = MHD_start_daemon(
        flags, 0, nullptr, nullptr, &Impl::accessHandler, impl_.get(), MHD_OPTION_LISTEN_SOCKET, fd,
        MHD_OPTION_CONNECTION_LIMIT, 2 * l.connections, MHD_OPTION_CONNECTION_TIMEOUT,
        static_cast<unsigned>(l.stalledSend.count()), MHD_OPTION_CONNECTION_MEMORY_LIMIT, ConnectionMemory,
        MHD_OPTION_THREAD_STACK_SIZE, ThreadStack, MHD_OPTION_NOTIFY_CONNECTION, &Impl::notifyConnection,
        impl_.get(), MHD_OPTION_NOTIFY_COMPLETED, &Impl::requestCompleted, impl_.get(),
        MHD_OPTION_URI_LOG_CALLBACK, &Impl::requestLine, impl_.get(), MHD_OPTION_END);
    // On failure the socket is still this function's to close.
    if (!impl_->daemon) {
        ::close(fd);
        error = "cannot serve on " + bind + ":" + std::to_string(port);
        return false;
    }
    // Started after the daemon; a connection that came in between is already in the table and is
    // found on the first round.
    impl_->watchdog = std::thread([this] { impl_->watch(); });
    return true;
}

// Ends the watchdog first and the daemon after it. Does nothing when the server is not running, so
// the destructor may call it again.
void WebServer::stop() {
    if (!impl_->daemon) return;
    {
        std::lock_guard lock(impl_->tableMutex);
        // From here on new connections are refused. Set under the lock, so the watchdog cannot
        // miss it between its check and its wait.
        impl_->stopping = true;
        impl_->tableChanged.notify_all();
    }
    // Joined with the lock released, because the watchdog needs it to wake up and leave.
    impl_->watchdog.join();
    // Waits for the connection threads. One that is blocked in the hub or the bridge delays this
    // until its wait ends; a bridge that has been stopped and a hub that is closed end it at once.
    MHD_stop_daemon(impl_->daemon);
    impl_->daemon = nullptr;
}

const ServerAddress& WebServer::address() const {
    return impl_->address;
}

std::string WebServer::url() const {
    const std::string& bind = impl_->address.bind;
    const std::string host = bind.find(':') != std::string::npos ? "[" + bind + "]" : bind;
    return "http://" + host + ":" + std::to_string(impl_->address.port) + "/";
}

// The totals and the table's size are taken under one lock and fit together; the streams and the
// library's count are read beside them.
ServerCounters WebServer::counters() const {
    std::lock_guard lock(impl_->tableMutex);
    ServerCounters c = impl_->counted;
    c.open = impl_->table.size();
    c.eventStreams = impl_->streams.load();
    // The library still counts connections that have left the table but are not yet closed: 12
    // held with 10 open makes 2 closing. The counts can be from slightly different moments, so a
    // smaller one gives 0 instead of wrapping.
    if (const MHD_DaemonInfo* held =
            impl_->daemon ? MHD_get_daemon_info(impl_->daemon, MHD_DAEMON_INFO_CURRENT_CONNECTIONS) : nullptr)
        c.closing = held->num_connections > c.open ? held->num_connections - c.open : 0;
    return c;
}

}  // namespace cab::host
