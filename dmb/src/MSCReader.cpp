#include "MSCReader.h"

CMSCReader::CMSCReader(int, int) {}
CMSCReader::~CMSCReader() { Close(); }
BOOL CMSCReader::Setup(DWORD, DWORD, DWORD) { return FALSE; }
BOOL CMSCReader::Start() { return FALSE; }
DWORD CMSCReader::Read(uint8_t** buffer, DWORD* length)
{
    if (buffer) *buffer = nullptr;
    if (length) *length = 0;
    return 0x80000000u;
}
BOOL CMSCReader::Stop() { return TRUE; }
void CMSCReader::Close() {}
void CMSCReader::Wake() {}
