// CSkinCustom: the named rectangle of a "custom" template line.
#include "velvix/SkinCustom.h"

IMPLEMENT_DYNCREATE(CSkinCustom, CWnd)

CSkinCustom::CSkinCustom() = default;

CSkinCustom::~CSkinCustom() = default;

void CSkinCustom::Init(CVelvix* manager, CWnd* host, unsigned int id, CRect& rect)
{
    m_pManager = manager;
    m_pHost = host;
    m_nID = id;
    m_rcCustom = rect;
}
