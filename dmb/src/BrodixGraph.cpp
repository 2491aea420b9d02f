// Graph events, dynamic labels and slides (filled in by the live graph's work).
#include "BrodixShared.h"
#include "DMBContext.h"

void CDMBContext::ResetDlsHistory() { m_nDlsIndex = 0; }

LONG CBrodix::OnGraphNotify(unsigned int, LONG) { return 0; }

int CBrodix::DecodeMotBody() { return 0; }

void CBrodix::GetSLS(unsigned char** pixels, unsigned long* bitsPerPixel)
{
    CDMBContext& c = *m_pContext;
    if (pixels) *pixels = c.m_slide.empty() ? nullptr : c.m_slide.data();
    if (bitsPerPixel) *bitsPerPixel = c.m_nSlsBpp;
}

CString CBrodix::GetDLS() { return CString(m_pContext->m_szDLS); }
