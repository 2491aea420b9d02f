// OzAudio's choices of what to play: the play command's tree, previous and next by play method
// and repeat mode, the random pool, the resume point's write rule and the play settings' ranges.
// Pure functions over the list's shape and the dialog's state, so each rule can be tested alone;
// the dialog carries out what they choose.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace oz::audio {

enum PlayMethod { PLAY_IN_ORDER = 0, PLAY_RANDOM = 1 };
enum RepeatMode { REPEAT_ALL = 0, REPEAT_ONE = 1, REPEAT_NONE = 2 };
enum PlayState { PLAY_STATE = 0, PAUSE_STATE = 1, STOP_STATE = 2 };

// The folder list: folder rows ("[..]" included) first, then the file rows.
struct ListShape {
    int firstFileRow = 0;
    int rowCount = 0;

    int FileCount() const { return rowCount > firstFileRow ? rowCount - firstFileRow : 0; }
    bool IsFileRow(int row) const { return row >= firstFileRow && row < rowCount; }
};

// Draws a number from 0 upwards; the dialog passes rand, the tests a seeded source.
using RandomSource = std::function<unsigned()>;

// Offsets from the first file row that random order has not drawn yet in this cycle.
class RandomPool {
public:
    // Refills the pool with every file of the list; without force only when it is empty.
    bool Build(bool force, const ListShape& list);
    // The row of a file drawn at random and taken from the pool; -1 when the pool is empty.
    int Next(const ListShape& list, const RandomSource& random);
    void Clear() { m_offsets.clear(); }
    bool IsEmpty() const { return m_offsets.empty(); }

private:
    std::vector<std::uint32_t> m_offsets;
};

// What a track change does.
struct TrackChoice {
    enum Kind {
        kNone,     // nothing moves (no file in the folder)
        kRestart,  // repeat one: the same file from its start
        kRow,      // open this row
        kStop,     // the end of the play list, or repeat one while not playing: stop at the
                   // start with the play pictures
    } kind = kNone;
    int row = -1;
};

// Previous: repeat one restarts when it was playing, else stops the file at its start;
// otherwise the row above, from the first file row round to the last row.
TrackChoice ChoosePrevious(int repeat, bool wasPlaying, int current, const ListShape& list);

// Next (also the end of a track): repeat one restarts when it was playing, else stops the file at
// its start; no repeat stops after the last file or
// when the random pool is exhausted; repeat all goes round, refilling the random pool.
TrackChoice ChooseNext(int method, int repeat, bool wasPlaying, int current, const ListShape& list, RandomPool& pool,
                       const RandomSource& random);

// The play command's choice for the selected row.
struct PlayCommandState {
    int selection = -1;  // selected row, -1 for none
    bool selectionIsFolder = false;
    bool selectionIsPlayFile = false;  // the selected path is the file last opened
    int listIndex = 0;                 // row of the current file
    int state = STOP_STATE;
    bool forcePause = false;
    int nextFileRow = 0;    // first file row after a selected folder row, 0 for none
    int lastSelection = 0;  // the explorer's last selection
};

enum class PlayAction {
    kNothing,
    kPlayNextFileRow,  // open the file row after the selected folder row (nextFileRow)
    kEnterFolder,      // the explorer opens the selected folder row
    kOpenSelected,     // the selected file row becomes the current file and plays
    kReselectToggle,   // select the current file's row again, then toggle play/pause
    kToggle,           // toggle play/pause of the current file
};

PlayAction ChoosePlayAction(const PlayCommandState& s);

// The resume point is written while playing when its percent changed and at least this long
// after the last write, so a power cut loses at most this much of the track.
inline constexpr std::uint32_t kPlayedTimeInterval = 5000;
bool ShouldWritePlayedTime(int percent, int lastWrittenPercent, std::uint32_t now, std::uint32_t lastWriteTick);

// A stored play setting outside 0..max reads 0 (and is written back as 0).
int PlaySettingInRange(std::int64_t value, int max);

}  // namespace oz::audio
