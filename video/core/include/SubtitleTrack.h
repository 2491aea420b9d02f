// Which subtitle shows at a playback position: the 100-ms follow of the entries, a few examined
// per step, a seek back starting the scan again, and the entries to draw when the shown one
// changes.
#pragma once

#include <vector>

#include "Sami.h"

namespace ozvideo {

class SubtitleTrack {
public:
    explicit SubtitleTrack(std::vector<SubtitleEntry> entries);

    // Looks from the scan point for an entry within 200 ms of `nowMs`; FALSE only for a
    // current text of "&nbsp;".
    bool Find(int nowMs);
    // One follow step: the entries to draw now, in order (none when the shown entry stays).
    std::vector<SubtitleEntry> Update(int nowMs);

    const SubtitleEntry& Current() const { return m_Current; }
    int Scan() const { return m_nScan; }

private:
    std::vector<SubtitleEntry> m_Entries;
    SubtitleEntry m_Current;
    int m_nScan = 0;
    int m_nPrevShown = -1;
    int m_nLastShown = -1;
    bool m_bJump = false;
};

}  // namespace ozvideo
