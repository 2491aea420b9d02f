/*
 * Follows playback through the entries. Update runs each step and calls Find only after a seek
 * back or once the entry at the scan point has started. Find moves m_nScan forward and sets
 * m_Current, and Update draws when m_Current.index differs from m_nLastShown.
 */
#include "SubtitleTrack.h"

namespace ozvideo {
namespace {

constexpr int kNear = 200;
constexpr int kStale = 5000;

}  // namespace

SubtitleTrack::SubtitleTrack(std::vector<SubtitleEntry> entries) : m_Entries(std::move(entries))
{
    // Entry 0 is current before any step, so the first Update draws it even ahead of its start
    // time.
    if (!m_Entries.empty()) m_Current = m_Entries.front();
}

bool SubtitleTrack::Find(int nowMs)
{
    const long long low = static_cast<long long>(nowMs) - kNear, high = static_cast<long long>(nowMs) + kNear;
    const int count = static_cast<int>(m_Entries.size());
    int i = m_nScan;
    int limit = i + 2;
    while (i < limit && i < count) {
        const SubtitleEntry& entry = m_Entries[static_cast<size_t>(i)];
        if (entry.start > high) break;
        // The window is open, so at 1200 ms an entry starting at 1000 ms is not taken, and the
        // scan moves past it.
        if (low < entry.start && entry.start < high) {
            m_Current = entry;
            break;
        }
        // Entries long past do not count against the two examined per step; the step itself
        // is the loop's one.
        if (low - entry.start > kStale) ++limit;
        ++i;
    }
    m_nScan = i;
    return m_Current.text != u"&nbsp;";
}

std::vector<SubtitleEntry> SubtitleTrack::Update(int nowMs)
{
    std::vector<SubtitleEntry> drawn;
    const int count = static_cast<int>(m_Entries.size());
    if (count == 0) return drawn;
    const int i = m_nScan;
    // An entry behind the scan point that starts after now means a seek back, so the scan restarts
    // from entry 0.
    if (i > 0 && m_Entries[static_cast<size_t>(i - 1)].start > nowMs) {
        m_nScan = 0;
        m_Current.text.clear();
        m_Current.start = 0;
        Find(nowMs);
    } else if (i < count && m_Entries[static_cast<size_t>(i)].start < nowMs) {
        if (Find(nowMs)) {
            m_bJump = true;
        } else {
            m_Current.text.clear();
            m_Current.start = 0;
        }
    }
    if (m_Current.index == m_nLastShown) return drawn;
    m_nPrevShown = m_nLastShown;
    m_nLastShown = m_Current.index;
    // After a forward Find, only the current entry is drawn, and the gap check below is skipped.
    if (m_bJump) {
        m_nPrevShown = m_nLastShown - 1;
        m_bJump = false;
    } else if (m_nLastShown - m_nPrevShown > 1) {
        for (int k = m_nPrevShown + 1; k <= m_nLastShown && k < count; ++k)
            drawn.push_back(m_Entries[static_cast<size_t>(k)]);
        m_nLastShown = m_nScan + 1;
        m_nPrevShown = m_Current.index;
    }
    drawn.push_back(m_Current);
    return drawn;
}

}  // namespace ozvideo
