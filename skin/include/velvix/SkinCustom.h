// The base of every program-defined skin control: a named rectangle of the template. Programs
// derive from it and create their own child window in Init; the plain base has no window.
#pragma once

#include "ozafx.h"

class CVelvix;

class CSkinCustom : public CWnd {
    DECLARE_DYNCREATE(CSkinCustom)
public:
    CSkinCustom();
    ~CSkinCustom() override;

    // Called once by the skin right after its factory made the object. A derived class calls
    // this first and then creates its window in the host with the rectangle and id.
    virtual void Init(CVelvix* manager, CWnd* host, unsigned int id, CRect& rect);

    CRect& GetRect() { return m_rcCustom; }
    unsigned int GetID() const { return m_nID; }
    CString& GetTitle() { return m_strTitle; }

protected:
    friend class CVelvix;

    unsigned int m_nID = 0;
    CRect m_rcCustom;
    CWnd* m_pHost = nullptr;
    CString m_strTitle;
    // NULL once the skin is deleted: the control lives on with the host window.
    CVelvix* m_pManager = nullptr;
};
