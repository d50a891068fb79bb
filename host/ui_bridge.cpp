/*
 * Carries work from server threads to the UI loop and blocks the caller until a reply or the
 * timeout. A call and its posted work share one Pending, which keeps the first answer, whether
 * from the work, from answerEarly or from stop. `mutex_` guards the stop flag and the waiting
 * list; the stack of running calls is left to the UI thread.
 */
#include "host/ui_bridge.h"

#include <algorithm>
#include <condition_variable>
#include <optional>

namespace cab::host {

Reply Reply::error(int status, std::string message) {
    Reply r;
    r.status = status;
    r.body = {{"error", std::move(message)}};
    return r;
}

Reply Reply::ok(nlohmann::json body) {
    Reply r;
    r.body = std::move(body);
    return r;
}

struct UiBridge::Pending {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<Reply> reply;

    // The first answer stands.
    void answer(const Reply& r) {
        {
            std::lock_guard lock(mutex);
            if (reply) return;
            reply = r;
        }
        answered.notify_all();
    }
};

Reply UiBridge::call(std::function<Reply()> work, std::chrono::milliseconds timeout) {
    auto pending = std::make_shared<Pending>();
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return Reply::error(503, "the simulator is shutting down");
        // Finished calls have let go of their Pending; dropping them here keeps the list from
        // growing.
        std::erase_if(waiting_, [](const std::weak_ptr<Pending>& w) { return w.expired(); });
        waiting_.push_back(pending);
    }
    loop_.post([this, pending, work = std::move(work)] {
        // A modal box can run further posted work inside this one, so the running calls form a
        // stack.
        working_.push_back(pending);
        Reply reply;
        try {
            reply = work();
        } catch (const std::exception& e) {
            reply = Reply::error(500, std::string("the simulator failed: ") + e.what());
        }
        working_.pop_back();
        // What the work changed is published before it is answered: whoever hears the answer finds
        // the new state.
        if (afterWork_) afterWork_(reply);
        pending->answer(reply);
    });
    // On a timeout the work still runs; its late answer goes to the shared Pending, which nobody
    // reads then.
    std::unique_lock lock(pending->mutex);
    if (!pending->answered.wait_for(lock, timeout, [&] { return pending->reply.has_value(); }))
        return Reply::error(503, "the page did not answer in time");
    return *pending->reply;
}

void UiBridge::answerEarly(const Reply& reply) {
    if (!working_.empty()) working_.back()->answer(reply);
}

void UiBridge::stop() {
    std::vector<std::shared_ptr<Pending>> waiting;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        for (auto& w : waiting_)
            if (auto p = w.lock()) waiting.push_back(std::move(p));
        waiting_.clear();
    }
    // `mutex_` is released by now, so a Pending's own mutex is not taken under it.
    for (auto& p : waiting) p->answer(Reply::error(503, "the simulator is shutting down"));
}

}  // namespace cab::host
