/*
 * Decides track moves and play-command actions as plain functions over a ListShape and the
 * dialog's state, and returns the choice for the caller to carry out. ChooseNext draws from a
 * RandomPool, which holds offsets rather than rows, and refills it itself under repeat all once it
 * runs dry. Rows count the folder rows first, so every file row handed back is offset by
 * firstFileRow.
 */
#include "PlayOrder.h"

namespace oz::audio {

bool RandomPool::Build(bool force, const ListShape& list)
{
    // A filled pool is kept unless forced, so a cycle in progress is not restarted; the result
    // says whether it refilled.
    if (!m_offsets.empty() && !force) return false;
    m_offsets.clear();
    // Offsets start at 0: firstFileRow 3 and rowCount 8 store 0..4.
    for (int i = 0; i < list.FileCount(); ++i) m_offsets.push_back(static_cast<std::uint32_t>(i));
    return true;
}

int RandomPool::Next(const ListShape& list, const RandomSource& random)
{
    if (m_offsets.empty()) return -1;
    // Taking the entry out of the pool means each file comes once per fill; with 5 left, a draw of
    // 13 gives k = 3.
    const std::size_t k = random() % m_offsets.size();
    const std::uint32_t offset = m_offsets[k];
    m_offsets.erase(m_offsets.begin() + static_cast<std::ptrdiff_t>(k));
    // Offset 2 with firstFileRow 3 is row 5.
    return static_cast<int>(offset) + list.firstFileRow;
}

TrackChoice ChoosePrevious(int repeat, bool wasPlaying, int current, const ListShape& list)
{
    // A folder without files has nowhere to go: walking into "[..]" would leave the folder.
    if (list.FileCount() == 0) return {};
    // Repeat one keeps the current row whatever its position.
    if (repeat == REPEAT_ONE) return {wasPlaying ? TrackChoice::kRestart : TrackChoice::kStop, current};
    int row = current - 1;
    // Wraps from the first file to the last row; a folder row as current also lands here, so row 0
    // gives row 7 for rows 0..7.
    if (row < list.firstFileRow) row = list.rowCount - 1;
    return {TrackChoice::kRow, row};
}

TrackChoice ChooseNext(int method, int repeat, bool wasPlaying, int current, const ListShape& list, RandomPool& pool,
                       const RandomSource& random)
{
    if (list.FileCount() == 0) return {};
    if (repeat == REPEAT_ONE) return {wasPlaying ? TrackChoice::kRestart : TrackChoice::kStop, current};
    int row;
    if (method == PLAY_RANDOM) {
        row = pool.Next(list, random);
        // Only repeat all starts a new cycle on an empty pool; otherwise an empty pool means stop.
        if (row < 0 && repeat == REPEAT_ALL) {
            pool.Build(true, list);
            row = pool.Next(list, random);
        }
        if (row < 0) return {TrackChoice::kStop, current};
    } else {
        row = current + 1;
        if (row >= list.rowCount) {
            // Without repeat, stepping past the last row stops and keeps the current row.
            if (repeat == REPEAT_NONE) return {TrackChoice::kStop, current};
            row = list.firstFileRow;
        }
        // A current row above the files (a folder row) starts at the first file.
        if (row < list.firstFileRow) row = list.firstFileRow;
    }
    return {TrackChoice::kRow, row};
}

PlayAction ChoosePlayAction(const PlayCommandState& s)
{
    if (s.selection < 0) return PlayAction::kNothing;
    // A nextFileRow of 0 means no file row follows the folder, so the folder is entered instead.
    if (s.selectionIsFolder && s.state == STOP_STATE)
        return s.nextFileRow != 0 ? PlayAction::kPlayNextFileRow : PlayAction::kEnterFolder;
    if (s.selection != s.listIndex && s.state == STOP_STATE) return PlayAction::kOpenSelected;
    if (!s.selectionIsPlayFile && s.state != STOP_STATE && !s.selectionIsFolder)
        return s.forcePause ? PlayAction::kReselectToggle : PlayAction::kOpenSelected;
    if (s.selectionIsFolder) {
        if (!s.forcePause) return PlayAction::kEnterFolder;
        return s.lastSelection == 0 ? PlayAction::kNothing : PlayAction::kReselectToggle;
    }
    return PlayAction::kToggle;
}

bool ShouldWritePlayedTime(int percent, int lastWrittenPercent, std::uint32_t now, std::uint32_t lastWriteTick)
{
    // Unsigned subtraction keeps the interval right across a tick wrap: now 3000 after 0xFFFFF000
    // gives 7096.
    return percent != lastWrittenPercent && now - lastWriteTick >= kPlayedTimeInterval;
}

// The range is checked on the 64-bit value before narrowing, so 0xFFFFFFFF reads 0 instead of
// being cut to an int.
int PlaySettingInRange(std::int64_t value, int max) { return value < 0 || value > max ? 0 : static_cast<int>(value); }

}  // namespace oz::audio
