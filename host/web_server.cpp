#include "host/web_server.h"

#include <httplib.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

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

constexpr std::size_t PictureCacheEntries = 128;

// Why `bind`:`port` cannot be listened on. The library says only that it failed, so a socket of our
// own, set up as the server's are, asks the system; empty when the address is free by now.
std::string whyNotListening(const std::string& bind, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    if (getaddrinfo(bind.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return "no such address";
    int problem = 0;
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int sock = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (sock < 0) {
            problem = errno;
            continue;
        }
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        problem = ::bind(sock, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        ::close(sock);
        if (problem == 0) break;
    }
    freeaddrinfo(found);
    if (problem == EADDRINUSE) return "address already in use: choose another with --port N";
    return problem ? std::strerror(problem) : "";
}

void send(httplib::Response& res, const Reply& reply) {
    res.status = reply.status;
    res.set_header("Cache-Control", "no-store");
    if (!reply.contentType.empty())
        res.set_content(reply.bytes, reply.contentType);
    else
        res.set_content(reply.body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

std::optional<std::string> header(const httplib::Request& req, const char* name) {
    if (!req.has_header(name)) return std::nullopt;
    return req.get_header_value(name);
}

const char* statusMessage(int status) {
    switch (status) {
        case 400:
            return "the request is malformed";
        case 404:
            return "there is no such resource";
        case 405:
            return "the method is not allowed here";
        case 413:
            return "the body is larger than 16 KiB";
        case 414:
            return "the address is too long";
        case 415:
            return "a change is sent as JSON, with Content-Type application/json";
        case 503:
            return "the simulator is busy or shutting down";
        default:
            return "the request failed";
    }
}

std::int16_t int16Field(const JsonFields& f, const char* name) {
    return f.integer<std::int16_t>(name, INT16_MIN, INT16_MAX);
}

}  // namespace

struct WebServer::Impl {
    UiBridge& bridge;
    SnapshotHub& hub;
    Simulator& simulator;
    httplib::Server server;
    std::thread thread;
    ServerAddress address;
    std::atomic<int> streams{0};
    std::mutex cacheMutex;
    std::map<std::string, Reply> pictureCache;

    Impl(UiBridge& b, SnapshotHub& h, Simulator& s) : bridge(b), hub(h), simulator(s) {}

    Reply onUi(std::function<Reply(Simulator&)> work) {
        return bridge.call([this, work = std::move(work)] { return work(simulator); });
    }

    // A picture from the cache, else from the UI thread; successes are kept.
    Reply cachedPicture(const std::string& key, std::function<Reply(Simulator&)> load) {
        {
            std::lock_guard lock(cacheMutex);
            if (auto it = pictureCache.find(key); it != pictureCache.end()) return it->second;
        }
        Reply reply = onUi(std::move(load));
        if (reply.status == 200 && !reply.contentType.empty()) {
            std::lock_guard lock(cacheMutex);
            if (pictureCache.size() >= PictureCacheEntries) pictureCache.clear();
            pictureCache[key] = reply;
        }
        return reply;
    }

    void post(const std::string& path, std::function<Reply(const JsonFields&)> action) {
        server.Post(path, [action = std::move(action)](const httplib::Request& req, httplib::Response& res) {
            Reply reply;
            try {
                reply = action(JsonFields::parse(req.body, MaxTextCharacters));
            } catch (const FieldError& e) {
                reply = Reply::error(400, e.what());
            }
            send(res, reply);
        });
    }

    void routes();
    void eventStream(httplib::Response& res);
};

void WebServer::Impl::routes() {
    server.set_payload_max_length(MaxBodyBytes);
    // Each event goes out as it is written, not held back for the next.
    server.set_tcp_nodelay(true);
    // The library's default shares the port with any other listener; a second simulator on the same
    // port must fail instead of getting half the browser's requests.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    server.set_keep_alive_timeout(2);
    server.set_read_timeout(5);
    server.set_write_timeout(5);
    // Room for the event streams beside the requests.
    server.new_task_queue = [] { return new httplib::ThreadPool(MaxEventStreams + 8); };

    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        RequestFacts facts{req.method, header(req, "Host"), header(req, "Origin"),
                           header(req, "Sec-Fetch-Site"), header(req, "Content-Type")};
        if (auto refused = refusal(facts, address)) {
            send(res, Reply::error(refused->status, refused->message));
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            send(res, Reply::error(res.status, statusMessage(res.status)));
            return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, const std::exception_ptr&) {
            send(res, Reply::error(500, "the server failed on this request"));
        });

    for (const WebAsset& asset : webAssets()) {
        server.Get(std::string(asset.path), [asset](const httplib::Request&, httplib::Response& res) {
            res.set_header("Cache-Control", "no-store");
            res.set_content(std::string(asset.content), std::string(asset.contentType));
        });
    }

    // Browsers ask for it on their own; the page has none.
    server.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    server.Get("/api/state", [this](const httplib::Request&, httplib::Response& res) {
        std::string latest = hub.latestSnapshot();
        if (latest.empty()) return send(res, Reply::error(503, "the page has no snapshot yet"));
        res.set_header("Cache-Control", "no-store");
        res.set_content(latest, "application/json");
    });
    server.Get("/events", [this](const httplib::Request&, httplib::Response& res) { eventStream(res); });

    server.Get("/api/picture", [this](const httplib::Request& req, httplib::Response& res) {
        if (!req.has_param("name")) return send(res, Reply::error(400, "the parameter 'name' is missing"));
        const std::string name = req.get_param_value("name");
        if (countCharacters(name) > MaxTextCharacters)
            return send(res, Reply::error(400, "the picture name is longer than 256 characters"));
        send(res, cachedPicture("name:" + name, [name](Simulator& s) { return s.pictureNamed(name); }));
    });
    server.Get(R"(/api/held-picture/(\d{1,10}))", [this](const httplib::Request& req,
                                                         httplib::Response& res) {
        const unsigned long long handle = std::stoull(req.matches[1].str());
        if (handle > UINT32_MAX) return send(res, Reply::error(404, "there is no such picture"));
        const auto h = static_cast<std::uint32_t>(handle);
        send(res, cachedPicture("held:" + std::to_string(h), [h](Simulator& s) { return s.heldPicture(h); }));
    });

    post("/api/key", [this](const JsonFields& f) {
        const int key = static_cast<int>(f.integer("key", 1, 11));
        return onUi([key](Simulator& s) { return s.pressKey(key); });
    });
    post("/api/header", [this](const JsonFields& f) {
        const std::string event = f.text("event");
        HeaderEvent e;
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
    });
    post("/api/alarm-info", [this](const JsonFields& f) {
        if (f.text("event") != "end-of-test-mode")
            throw FieldError("the field 'event' must be end-of-test-mode");
        return onUi([](Simulator& s) { return s.raiseEndOfTestMode(); });
    });
    post("/api/variable", [this](const JsonFields& f) {
        const std::string name = f.text("name");
        const Variant value = f.value("value");
        return onUi([name, value](Simulator& s) { return s.setVariable(name, value); });
    });
    post("/api/variable/reset", [this](const JsonFields& f) {
        f.noOthers({"name", "all"});
        if (f.has("name") == f.boolean("all", false))
            throw FieldError("name one variable with 'name', or all of them with \"all\": true");
        const std::string name = f.has("name") ? f.text("name") : std::string();
        if (f.has("name") && name.empty()) throw FieldError("the field 'name' names no variable");
        return onUi([name](Simulator& s) { return s.resetVariable(name); });
    });
    post("/api/header/follows", [this](const JsonFields& f) {
        const bool on = f.boolean("on");
        return onUi([on](Simulator& s) { return s.setHeaderFollows(on); });
    });
    post("/api/restart",
         [this](const JsonFields&) { return onUi([](Simulator& s) { return s.restart(); }); });
    post("/api/language", [this](const JsonFields& f) {
        const std::string language = f.text("language");
        if (!knownLanguage(language)) throw FieldError("the field 'language' must be en, de or ar");
        return onUi([language](Simulator& s) { return s.setLanguage(language); });
    });
    post("/api/alarms", [this](const JsonFields& f) {
        Alarm a;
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
    });
    post("/api/alarms/remove", [this](const JsonFields& f) {
        const int id = static_cast<int>(f.integer("id", 1, INT32_MAX));
        return onUi([id](Simulator& s) { return s.removeAlarm(id); });
    });
    post("/api/alarms/clear",
         [this](const JsonFields&) { return onUi([](Simulator& s) { return s.clearAlarms(); }); });
    post("/api/override", [this](const JsonFields& f) {
        const std::int16_t group = int16Field(f, "group"), kind = int16Field(f, "kind");
        rt::AlarmCounts c;
        c.first = static_cast<std::int32_t>(f.integer("first", INT32_MIN, INT32_MAX));
        c.second = static_cast<std::int32_t>(f.integer("second", INT32_MIN, INT32_MAX));
        c.valid = f.boolean("valid", true);
        return onUi([group, kind, c](Simulator& s) { return s.setOverride(group, kind, c); });
    });
    post("/api/override/clear", [this](const JsonFields& f) {
        const std::int16_t group = int16Field(f, "group"), kind = int16Field(f, "kind");
        return onUi([group, kind](Simulator& s) { return s.clearOverride(group, kind); });
    });
    post("/api/clock", [this](const JsonFields& f) {
        const int seconds = static_cast<int>(f.integer("seconds", 1, 3600, 1));
        return onUi([seconds](Simulator& s) { return s.advanceClock(seconds); });
    });
    post("/api/message-box/ok", [this](const JsonFields& f) {
        const int id = static_cast<int>(f.integer("id", 1, INT32_MAX));
        return onUi([id](Simulator& s) { return s.closeMessageBox(id); });
    });
}

void WebServer::Impl::eventStream(httplib::Response& res) {
    if (streams.fetch_add(1) >= MaxEventStreams) {
        --streams;
        return send(res, Reply::error(503, "too many event streams are open"));
    }
    res.set_header("Cache-Control", "no-store");
    auto seen = std::make_shared<SnapshotHub::Seen>();
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, seen](std::size_t, httplib::DataSink& sink) {
            std::string data;
            switch (hub.waitNewer(*seen, data, std::chrono::seconds(15))) {
                case SnapshotHub::Wait::Closed:
                    sink.done();
                    return true;
                case SnapshotHub::Wait::Timeout:
                    return sink.write(": still here\n\n", 14);
                case SnapshotHub::Wait::Tick:
                    data = "event: tick\ndata: " + data + "\n\n";
                    break;
                case SnapshotHub::Wait::Snapshot:
                    data = "event: snapshot\ndata: " + data + "\n\n";
                    break;
            }
            return sink.write(data.data(), data.size());
        },
        [this](bool) { --streams; });
}

WebServer::WebServer(UiBridge& bridge, SnapshotHub& hub, Simulator& simulator)
    : impl_(std::make_unique<Impl>(bridge, hub, simulator)) {
    impl_->routes();
}

WebServer::~WebServer() {
    stop();
}

bool WebServer::start(const std::string& bind, int port, std::string& error) {
    impl_->address.bind = bind;
    const int bound = port == 0 ? impl_->server.bind_to_any_port(bind)
                                : (impl_->server.bind_to_port(bind, port) ? port : -1);
    if (bound <= 0) {
        const std::string why = whyNotListening(bind, port);
        error = "cannot listen on " + bind + ":" + std::to_string(port) + (why.empty() ? "" : ": " + why);
        return false;
    }
    impl_->address.port = bound;
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    return true;
}

void WebServer::stop() {
    if (!impl_->thread.joinable()) return;
    impl_->server.stop();
    impl_->thread.join();
}

const ServerAddress& WebServer::address() const {
    return impl_->address;
}

std::string WebServer::url() const {
    const std::string& bind = impl_->address.bind;
    const std::string host = bind.find(':') != std::string::npos ? "[" + bind + "]" : bind;
    return "http://" + host + ":" + std::to_string(impl_->address.port) + "/";
}

}  // namespace cab::host
