#pragma once

// The places of a text's NUL bytes (line and column from 1), noted in the order of the text, as
// runs of places the same number of columns apart on a line (one after the other, or every
// other byte as in a UTF-16 page without its byte-order mark read as bytes). A page may be
// nearly all NULs, so a place must cost less than the byte it stands for: each run is coded by
// its distance from the run before, in one byte for a short run of adjacent places a few
// columns on or at the start of the next line, in a few bytes for any other. Every CheckpointRuns-th run is
// also kept decoded, with where the code goes on after it, so that any place is found by halving among those
// and reading at most that many runs on; places asked for in order are read on from the one asked for last.

#include <cstddef>

class NulPlaces {
public:
    NulPlaces() = default;
    ~NulPlaces();
    NulPlaces(const NulPlaces&) = delete;
    NulPlaces& operator=(const NulPlaces&) = delete;

    // Forgets every place and the loss.
    void clear();
    // Notes `count` places one after the other on a line, from that column on. False when
    // memory ran out: that run and every later one are then counted only, and lost() says so.
    bool add(int line, int column, int count);
    // Counts a place that is not kept (past those a reader reports).
    void countOnly() { ++total_; }
    // The places kept, and all counted.
    int kept() const { return kept_; }
    int total() const { return total_; }
    // Whether a place that was to be kept could not be, for lack of memory.
    bool lost() const { return lost_; }
    // The place of that index (from 0); false out of range.
    bool at(int index, int* line, int* column) const;
    // The index of the first place on that line or after it (kept() when there is none).
    int firstFrom(int line) const;

private:
    struct Run {
        int line = 0;
        int column = 0;
        int count = 0;
        int step = 1;   // the columns from one place to the next
        int first = 0;  // the index of its first place
        // The column after its last place.
        long long end() const { return column + static_cast<long long>(count - 1) * step + 1; }
    };
    // A run decoded, and the offset of the code of the run after it.
    struct Mark {
        Run run;
        size_t next = 0;
    };
    static constexpr int CheckpointRuns = 128;

    // Codes the open run after the coded ones; false when memory ran out.
    bool closeRun();
    // The run coded at mark.next, after mark's run.
    Mark following(const Mark& mark) const;
    // The coded run that holds the index (below the open run's first).
    const Mark& coded(int index) const;
    // The last checkpoint whose run satisfies before (runs in order), or -1.
    template <class Before>
    int lastCheckpoint(Before before) const;

    unsigned char* code_ = nullptr;
    size_t used_ = 0;
    size_t room_ = 0;
    Mark* checkpoints_ = nullptr;
    int checkpointCount_ = 0;
    int checkpointRoom_ = 0;
    int codedRuns_ = 0;
    Run last_;  // the last run coded (where the next one's distance is measured from)
    Run open_;  // the newest run, not coded yet (count 0: none)
    int kept_ = 0;
    int total_ = 0;
    bool lost_ = false;
    mutable Mark cursor_;  // the coded run found last
    mutable bool cursorSet_ = false;
};
