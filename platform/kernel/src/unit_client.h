// The process's connection to unitd, shared by every thread of the process for the requests
// that wait for their reply (device opens and requests): one connection, one lock, made on
// first use and made again after unitd was restarted or the process forked.
#pragma once

#include <mutex>
#include <vector>

#include "oz/unit/client.h"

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

private:
    UnitClient() = default;
    unit::CallStatus Connect();
    unit::CallStatus Reconnect();

    std::mutex m_lock;
    unit::UnitConnection m_connection;
    int m_owner = 0;  // the process that made the connection
};

}  // namespace oz::kernel::detail
