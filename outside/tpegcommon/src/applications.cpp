#include "oz/tpeg/applications.h"

#include <array>

namespace oz::tpeg {
namespace {

// Application ids are this unit's own; the events are what the receiver library handles.
constexpr std::array<Application, 13> kApplications{{
    {0x0101, 6124, "CTT"},     // congestion and travel time
    {0x0102, 6125, "SDI"},     // safe-driving information
    {0x0103, 6126, "POI"},     // points of interest
    {0x0104, 6127, "PTI"},     // public transport (the receiver only acknowledges it)
    {0x0105, 6128, "NWS"},     // news
    {0x0106, 6129, "RTM"},     // road traffic messages
    {0x0107, 6130, "CTTSUM"},  // travel-time summary
    {0x0108, 6131, "CTTPRD"},  // travel-time prediction
    {0x0109, 6132, "CTTROT"},  // travel time by route
    {0x010A, 6133, "SDI2"},    // safe-driving information, second edition
    {0x010B, 6134, "WEA"},     // weather
    {0x010C, 6135, "PKI"},     // parking
    {0x010D, 6136, "POIOPS"},  // opening hours of points of interest
}};

}  // namespace

std::span<const Application> Applications() { return kApplications; }

const Application* ApplicationById(uint16_t id)
{
    for (const Application& a : kApplications)
        if (a.id == id) return &a;
    return nullptr;
}

const Application* ApplicationByEvent(int event)
{
    for (const Application& a : kApplications)
        if (a.event == event) return &a;
    return nullptr;
}

}  // namespace oz::tpeg
