// Points the kernel of this process (the programs it starts, its media) at a test unit while the
// object lives; the windows of this thread stay with the unit they first met.
#pragma once

#include <cstdlib>
#include <string>

#include "oztestunit.h"

class StartsIn {
public:
    explicit StartsIn(const oz::test::TestUnit& unit)
    {
        if (const char* root = std::getenv("OZ_UNIT_ROOT")) m_root = root;
        if (const char* socket = std::getenv("OZ_UNIT_SOCKET")) m_socket = socket;
        unit.UseInThisProcess();
    }
    ~StartsIn()
    {
        ::setenv("OZ_UNIT_ROOT", m_root.c_str(), 1);
        ::setenv("OZ_UNIT_SOCKET", m_socket.c_str(), 1);
    }
    StartsIn(const StartsIn&) = delete;
    StartsIn& operator=(const StartsIn&) = delete;

private:
    std::string m_root, m_socket;
};
