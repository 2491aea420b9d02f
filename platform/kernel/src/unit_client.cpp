#include "unit_client.h"

#include <unistd.h>

#include "oz/kernel/unit.h"

namespace oz::kernel::detail {

UnitClient& UnitClient::Instance()
{
    static UnitClient* client = new UnitClient();  // never destroyed: requests may come during exit
    return *client;
}

unit::CallStatus UnitClient::Connect()
{
    // A connection inherited through fork belongs to the parent: its replies would go astray.
    // A unit moved to another socket (tests start one unit after another) is a new unit.
    if (m_connection.Connected() && m_owner == ::getpid() && m_connection.SocketPath() == UnitSocketPath()) {
        return unit::CallStatus::Ok;
    }
    return Reconnect();
}

unit::CallStatus UnitClient::Reconnect()
{
    m_connection.Close();
    unit::CallStatus status;
    m_connection = unit::UnitConnection::Open(UnitSocketPath(), unit::ClientKind::Program, status);
    m_owner = ::getpid();
    return status;
}

}  // namespace oz::kernel::detail
