#include "unit_client.h"

#include <unistd.h>

#include <cstdlib>

#include "oz/kernel/process.h"
#include "oz/kernel/unit.h"

namespace oz::kernel::detail {

namespace {
int ThisProcess() { return static_cast<int>(GetCurrentProcessId()); }

// Whether `socket` is still where this process finds its unit. Asked at every request: the
// environment's text is compared as it stands rather than made into a path each time.
bool IsUnitSocket(const std::filesystem::path& socket)
{
    if (const char* env = std::getenv("OZ_UNIT_SOCKET"); env && *env) return socket.native() == env;
    return socket == UnitSocketPath();
}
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
    if (m_connection.Connected() && m_owner == ThisProcess() && IsUnitSocket(m_connection.SocketPath())) {
        return unit::CallStatus::Ok;
    }
    return Reconnect();
}

unit::CallStatus UnitClient::Reconnect()
{
    m_connection.Close();
    m_devices.clear();
    m_life = {};
    m_lifeAsked = false;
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
    if (status == unit::CallStatus::Ok && m_devices.contains(device) && UnitRuns()) return status;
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

bool UnitClient::UnitRuns()
{
    if (!m_lifeAsked) {
        m_lifeAsked = true;
        unit::LifeSignOpenReply reply;
        if (m_connection.Call(unit::LifeSignOpen{}, reply) == unit::CallStatus::Ok && reply.error == 0) {
            auto fds = m_connection.TakeDescriptors();
            if (fds.size() == 1) m_life = unit::LifeSign::Watch(std::move(fds[0]));
        }
    }
    if (m_life) return m_life.HolderRuns();
    return !m_connection.PeerClosed();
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
        if (spare.owner == ThisProcess() && IsUnitSocket(spare.connection.SocketPath())) return spare;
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
