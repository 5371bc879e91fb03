// Signal.h: Signal<Args...> and SignalReceiver, the small synchronous signal layer. An emitter
// owns Signal members; receivers derive from SignalReceiver and connect member functions to them.
//
// Emission calls the slots connected at the moment of the call, in connection order, on the
// caller's thread. A slot may connect or disconnect anything, itself included, while the signal
// is being emitted: slots disconnected during the emission are not called afterwards, slots
// connected during it wait for the next emission. Either side may be destroyed first: a dying
// receiver leaves every signal it was connected to, a dying signal forgets its receivers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Plastivox {

class SignalReceiver;

namespace Detail {

// What a receiver needs to know of a signal to leave it.
class SignalBase {
public:
    virtual void DropReceiver(SignalReceiver* receiver) = 0;

protected:
    ~SignalBase() = default;
};

}  // namespace Detail

class SignalReceiver {
public:
    SignalReceiver() = default;
    // Connections belong to the object's address, so a receiver is neither copied nor moved.
    SignalReceiver(const SignalReceiver&) = delete;
    SignalReceiver& operator=(const SignalReceiver&) = delete;
    virtual ~SignalReceiver() { DisconnectAllSignals(); }

    // Drops every connection of this receiver, on every signal.
    void DisconnectAllSignals() {
        // Each DropReceiver removes its own entries from mSignals, so take the list first.
        std::vector<Detail::SignalBase*> signals = std::move(mSignals);
        mSignals.clear();
        std::sort(signals.begin(), signals.end());
        signals.erase(std::unique(signals.begin(), signals.end()), signals.end());
        for (Detail::SignalBase* signal : signals) signal->DropReceiver(this);
    }

    // Number of connections this receiver has, over all signals.
    std::size_t SignalConnectionCount() const { return mSignals.size(); }

private:
    template <class...>
    friend class Signal;

    // One entry per connection (a signal connected twice appears twice).
    std::vector<Detail::SignalBase*> mSignals;
};

template <class... Args>
class Signal final : public Detail::SignalBase {
public:
    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    ~Signal() {
        for (const Connection& connection : mConnections) mForget(connection.Receiver);
    }

    // Connects a member function of a receiver; R derives from SignalReceiver. Virtual member
    // functions are called through the virtual table, so the override of the object runs.
    template <class R, class S>
    void Connect(R* receiver, void (S::*slot)(Args...)) {
        static_assert(std::is_base_of_v<SignalReceiver, R> && std::is_base_of_v<S, R>);
        SignalReceiver* base = receiver;
        mConnections.push_back({++mLastId, base, [receiver, slot](Args... args) {
                                    (receiver->*slot)(std::forward<Args>(args)...);
                                }});
        base->mSignals.push_back(this);
    }

    // Calls every connected slot, in connection order.
    void Emit(Args... args) {
        if (mConnections.empty()) return;
        // Slots may change the connection list: walk a copy of the ids and call only those
        // that are still connected when their turn comes.
        std::vector<std::uint64_t> ids;
        ids.reserve(mConnections.size());
        for (const Connection& connection : mConnections) ids.push_back(connection.Id);
        for (const std::uint64_t id : ids) {
            const auto found = std::find_if(mConnections.begin(), mConnections.end(),
                                            [id](const Connection& c) { return c.Id == id; });
            if (found == mConnections.end()) continue;
            // The call may erase the entry, so the slot is copied out first.
            std::function<void(Args...)> slot = found->Slot;
            slot(std::forward<Args>(args)...);
        }
    }

    void DisconnectAll() {
        std::vector<Connection> connections = std::move(mConnections);
        mConnections.clear();
        for (const Connection& connection : connections) mForget(connection.Receiver);
    }

    std::size_t ConnectionCount() const { return mConnections.size(); }

    void DropReceiver(SignalReceiver* receiver) override {
        std::erase_if(mConnections, [receiver](const Connection& c) { return c.Receiver == receiver; });
    }

private:
    struct Connection {
        std::uint64_t Id;
        SignalReceiver* Receiver;
        std::function<void(Args...)> Slot;
    };

    // Removes one entry of this signal from the receiver's list.
    void mForget(SignalReceiver* receiver) {
        auto& list = receiver->mSignals;
        const auto found = std::find(list.begin(), list.end(), static_cast<Detail::SignalBase*>(this));
        if (found != list.end()) list.erase(found);
    }

    std::vector<Connection> mConnections;
    std::uint64_t mLastId = 0;
};

}  // namespace Plastivox
