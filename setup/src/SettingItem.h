// A label or value item of the settings page (skin custom type 1): a copy of its row and the
// option index it shows, painted over the row's background picture.
#pragma once

#include "SettingTable.h"
#include "Velvix.h"
#include "ozafx.h"

class CSettingItem : public CSkinCustom {
public:
    ~CSettingItem() override;
    void Init(CVelvix* manager, CWnd* host, unsigned int id, CRect& rect) override;

    void SetRow(const ozsetup::CSettingRow& row) { m_row = row; }
    void SetIndex(int index) { m_nIndex = index; }
    int GetIndex() const { return m_nIndex; }
    // Label items are ids 1 to 5, value items 6 to 10; the item draws only while its row exists.
    void SetRowCount(int count) { m_nRowCount = count; }

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    ozsetup::CSettingRow m_row;
    int m_nIndex = 0;
    int m_nRowCount = 0;
    CFont m_Font;
};
