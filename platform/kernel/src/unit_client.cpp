#include "unit_client.h"

#include <unistd.h>

#include "oz/kernel/process.h"
#include "oz/kernel/unit.h"

namespace oz::kernel::detail {

namespace {
int ThisProcess() { return static_cast<int>(GetCurrentProcessId()); }
}  // namespace

UnitClient& UnitClient::Instance()
{
    static UnitClient* client = new UnitClient();  // never destroyed: requests may come during exit
    return *client;
}

unit::CallStatus UnitClient::Connect()
{
    // A connection inherited through fork belongs to the parent: its replies would go astray.
    // A unit moved to another socket (tests start one unit after another) is a new unit.
    if (m_connection.Connected() && m_owner == ThisProcess() && m_connection.SocketPath() == UnitSocketPath()) {
        return unit::CallStatus::Ok;
    }
    return Reconnect();
}

unit::CallStatus UnitClient::Reconnect()
{
    m_connection.Close();
    m_devices.clear();
    unit::CallStatus status;
    m_connection = unit::UnitConnection::Open(UnitSocketPath(), unit::ClientKind::Program, status);
    m_owner = ThisProcess();
    return status;
}

unit::CallStatus UnitClient::HasDevice(const std::string& device, uint32_t& error)
{
    std::lock_guard guard(m_lock);
    error = 0;
    unit::CallStatus status = Connect();
    if (status == unit::CallStatus::Ok && m_devices.contains(device) && !m_connection.PeerClosed()) return status;
    unit::DeviceOpen request;
    request.device = device;
    unit::DeviceOpenReply reply;
    if (status == unit::CallStatus::Ok) status = m_connection.Call(request, reply);
    if (status == unit::CallStatus::NotSent) {
        status = Reconnect();
        if (status == unit::CallStatus::Ok) status = m_connection.Call(request, reply);
    }
    if (status != unit::CallStatus::Ok) return status;
    error = reply.error;
    if (error == 0) m_devices.insert(device);
    return status;
}

namespace {
// Spares kept for later requests; more threads waiting at once make more connections.
constexpr size_t kMaxSpares = 8;
}  // namespace

UnitClient::Spare UnitClient::TakeSpare()
{
    std::lock_guard guard(m_spareLock);
    while (!m_spares.empty()) {
        Spare spare = std::move(m_spares.back());
        m_spares.pop_back();
        // As with the shared connection: not one inherited through fork, not one to an old unit.
        if (spare.owner == ThisProcess() && spare.connection.SocketPath() == UnitSocketPath()) return spare;
    }
    return {};
}

unit::CallStatus UnitClient::Open(Spare& spare)
{
    unit::CallStatus status;
    spare.connection = unit::UnitConnection::Open(UnitSocketPath(), unit::ClientKind::Program, status);
    spare.owner = ThisProcess();
    return status;
}

void UnitClient::GiveBack(Spare spare)
{
    std::lock_guard guard(m_spareLock);
    if (m_spares.size() < kMaxSpares) m_spares.push_back(std::move(spare));
}

}  // namespace oz::kernel::detail
