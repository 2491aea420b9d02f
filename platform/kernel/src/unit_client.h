// The process's connections to unitd for the requests that wait for their reply. Most share one
// connection under one lock, made on first use and made again after unitd was restarted or the
// process forked. Device requests may wait long (a scan answers after the tuner's dwell), so
// each takes a connection of its own from a pool of spares: one thread's wait never holds up
// another thread's request.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "oz/unit/client.h"
#include "oz/unit/life_sign.h"

namespace oz::kernel::detail {

class UnitClient {
public:
    static UnitClient& Instance();

    // Sends one request and waits for its reply. A request that could not reach unitd because the
    // connection was gone (unitd restarted) is sent once more on a new connection; one that
    // reached it is never repeated.
    template <class ReplyMessage, class RequestMessage>
    unit::CallStatus Call(const RequestMessage& request, ReplyMessage& reply)
    {
        std::lock_guard guard(m_lock);
        unit::CallStatus status = Connect();
        if (status != unit::CallStatus::Ok) return status;
        status = m_connection.Call(request, reply);
        if (status == unit::CallStatus::NotSent) {
            status = Reconnect();
            if (status == unit::CallStatus::Ok) status = m_connection.Call(request, reply);
        }
        return status;
    }

    // Sends a message that has no reply on the connection Call uses, so unitd handles it before
    // the calls that follow it there. A message that could not reach unitd because the connection
    // was gone is sent once more on a new connection.
    template <class Message>
    unit::CallStatus Send(const Message& message)
    {
        std::lock_guard guard(m_lock);
        unit::CallStatus status = Connect();
        if (status != unit::CallStatus::Ok) return status;
        status = m_connection.Send(message);
        if (status == unit::CallStatus::NotSent) {
            status = Reconnect();
            if (status == unit::CallStatus::Ok) status = m_connection.Send(message);
        }
        return status;
    }

    // As Call, and hands over the descriptors that came with the reply.
    template <class ReplyMessage, class RequestMessage>
    unit::CallStatus CallTaking(const RequestMessage& request, ReplyMessage& reply, std::vector<unit::UniqueFd>& fds)
    {
        std::lock_guard guard(m_lock);
        unit::CallStatus status = Connect();
        if (status != unit::CallStatus::Ok) return status;
        status = m_connection.Call(request, reply);
        if (status == unit::CallStatus::NotSent) {
            status = Reconnect();
            if (status == unit::CallStatus::Ok) status = m_connection.Call(request, reply);
        }
        if (status == unit::CallStatus::Ok) fds = m_connection.TakeDescriptors();
        return status;
    }

    // As CallTaking, on a connection no other thread uses meanwhile.
    template <class ReplyMessage, class RequestMessage>
    unit::CallStatus CallAside(const RequestMessage& request, ReplyMessage& reply,
                               std::vector<unit::UniqueFd>* fds = nullptr)
    {
        Spare spare = TakeSpare();
        unit::CallStatus status = unit::CallStatus::Ok;
        if (!spare.connection.Connected()) status = Open(spare);
        if (status != unit::CallStatus::Ok) return status;
        status = spare.connection.Call(request, reply);
        if (status == unit::CallStatus::NotSent) {
            status = Open(spare);
            if (status == unit::CallStatus::Ok) status = spare.connection.Call(request, reply);
        }
        if (status == unit::CallStatus::Ok && fds) *fds = spare.connection.TakeDescriptors();
        if (status == unit::CallStatus::Ok) GiveBack(std::move(spare));
        return status;
    }

    // Whether the unit has the device (`device` as unitd names it, in capitals). Asked of unitd
    // once per connection: the unit's devices are fixed from its start. A unit that went away
    // is asked again, and so fails as it would.
    unit::CallStatus HasDevice(const std::string& device, uint32_t& error);

private:
    struct Spare {
        unit::UnitConnection connection;
        int owner = 0;
    };

    UnitClient() = default;
    Spare TakeSpare();
    unit::CallStatus Open(Spare& spare);
    void GiveBack(Spare spare);
    unit::CallStatus Connect();
    unit::CallStatus Reconnect();
    // Whether the unit of the shared connection still runs: read from its life sign, asked for
    // once per connection; a unit without one is looked at on the socket.
    bool UnitRuns();

    std::mutex m_lock;
    unit::UnitConnection m_connection;
    int m_owner = 0;                  // the process that made the connection
    std::set<std::string> m_devices;  // found on the unit of m_connection
    unit::LifeSign m_life;            // of the unit of m_connection
    bool m_lifeAsked = false;
    std::mutex m_spareLock;
    std::vector<Spare> m_spares;
};

}  // namespace oz::kernel::detail
