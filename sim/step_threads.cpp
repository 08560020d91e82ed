#include "sim/step_threads.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#if defined(__EMSCRIPTEN_PTHREADS__)
#include <emscripten/threading.h>
#endif

// Pushes the second thread adds to one band before it lets the stepping thread take its blocks:
// bounds how long that thread can wait for one.
constexpr size_t kColumnsPerClaim = 64;
// Agents whose headings the second thread sets at a time: as many as it hears of at once.
constexpr size_t kTurnsPerClaim = kMovedPublished;
// Spins (with a pause each) before a waiting thread gives its time slice away.
constexpr int kSpinsBeforeYield = 4096;
#if defined(__EMSCRIPTEN_PTHREADS__)
constexpr double kYieldMs = 0.01;  // how long a waiting worker sleeps when it gives its slice away
#endif

static_assert(kBand <= kMostLanes, "a band's chains are one call's lanes");

namespace {

size_t BlockEnd(const Frame& frame, size_t block) {
    return std::min((block + 1) * kBlock, frame.crowd.agentes.size());
}

// One past the band's last block.
size_t BandEnd(const Frame& frame, size_t band) {
    return std::min((band + 1) * kBlocksPerBand, frame.blocks.size());
}

void SpinPause(int* spins) {
    if (++*spins < kSpinsBeforeYield) {
#if defined(__x86_64__)
        __builtin_ia32_pause();
#endif
    } else {
        *spins = 0;
#if defined(__EMSCRIPTEN_PTHREADS__)
        // WebAssembly has no yield: a worker gives its time slice away by waiting, for a moment,
        // on a word nobody changes. The page's own thread may not wait, and spins on.
        static int nobodyChanges = 0;
        emscripten_futex_wait(&nobodyChanges, 0, kYieldMs);
#else
        std::this_thread::yield();
#endif
    }
}

// Starts the block's chains, unless it was started before.
void StartChains(Frame* frame, size_t block) {
    Block& b = frame->blocks[block];
    if (b.started) return;
    for (size_t k = block * kBlock; k < BlockEnd(*frame, block); ++k) StartChain(frame, k);
    b.started = true;
}

void TurnAgents(Frame* frame, size_t first, size_t end) {
    for (size_t k = first; k < end; ++k) {
        frame->headings[k] = HeadingAfter(frame->headings[k], frame->steps[k]);
    }
    frame->turnsDone.fetch_add(end - first, std::memory_order_release);
}

// Sets the headings of the next agents that have moved, if nobody has them yet; returns whether
// it did.
bool TurnMovedAgents(Frame* frame, size_t moved) {
    size_t first = frame->turnsClaimed.load(std::memory_order_relaxed);
    if (first + kTurnsPerClaim > moved) return false;
    if (!frame->turnsClaimed.compare_exchange_strong(first, first + kTurnsPerClaim,
                                                     std::memory_order_relaxed)) {
        return false;
    }
    TurnAgents(frame, first, first + kTurnsPerClaim);
    return true;
}

// Claims for the second thread the blocks of the band the stepping thread has not taken, from the
// band's last block down: the stepping thread takes blocks in order and keeps them, so the first
// it holds means it holds every one before. Returns the first block claimed (the band's end if
// none).
size_t ClaimOpenBlocks(Frame* frame, size_t band) {
    const size_t first = band * kBlocksPerBand;
    size_t claimed = BandEnd(*frame, band);
    while (claimed > first) {
        int expected = kBlockFree;
        if (!frame->blocks[claimed - 1].owner.compare_exchange_strong(expected, kBlockCarried,
                                                                      std::memory_order_acquire)) {
            break;
        }
        --claimed;
    }
    return claimed;
}

// The pushes the chains of a band's blocks from `claimed` on can take once agents [0, moved)
// have moved: those of the moved agents before the first of those blocks.
size_t ColumnsWithin(size_t claimed, size_t moved) { return std::min(claimed * kBlock, moved); }

// Extends the chains of the blocks [claimed, end) of a band, which the second thread holds, by
// the pushes of moved agents [first, last), one column at a time.
void AddColumns(Frame* frame, size_t claimed, size_t end, size_t first, size_t last) {
    const Crowd& crowd = frame->crowd;
    const size_t lanesFrom = claimed * kBlock;
    const size_t lanes = std::min(end * kBlock, crowd.agentes.size()) - lanesFrom;
    for (size_t j = first; j < last; ++j) {
        frame->batches->addPushesOnAgents(
            Vec2{crowd.newX[j], crowd.newY[j]}, crowd.oldX.data() + lanesFrom,
            crowd.oldY.data() + lanesFrom, lanes, frame->sumX.data() + lanesFrom,
            frame->sumY.data() + lanesFrom, &frame->carriedExactLanes);
    }
    frame->carriedPushes += (last - first) * lanes;
}

// Extends the chains of the blocks [claimed, end) of a band, which the second thread holds, by
// the pushes of the moved agents up to the first block's first agent (kColumnsPerClaim of them at
// most), and lets the blocks go. Returns how many pushes their chains now hold.
size_t ExtendClaimedBlocks(Frame* frame, size_t claimed, size_t end, size_t moved) {
    for (size_t block = claimed; block < end; ++block) StartChains(frame, block);
    const size_t columns = frame->blocks[claimed].columns;
    const size_t last = std::min(ColumnsWithin(claimed, moved), columns + kColumnsPerClaim);
    AddColumns(frame, claimed, end, columns, last);
    for (size_t block = end; block > claimed; --block) {
        frame->blocks[block - 1].columns = last;
        frame->blocks[block - 1].owner.store(kBlockFree, std::memory_order_release);
    }
    return last;
}

// What the second thread knows of a band.
struct BandSeen {
    size_t open;           // its first block not known to be the stepping thread's
    size_t carried = 0;    // the pushes its open blocks' chains held when last let go of
    bool claimed = false;  // the second thread has held it
};

// What one pass over the bands found.
struct Pass {
    bool anyWork = false;     // some open block can still get pushes
    bool progressed = false;  // some block was claimed
    bool behind = false;      // some chain can take pushes of moved agents it does not hold yet
};

// One pass over the bands from the first one the stepping thread has not taken: each band's open
// blocks get the pushes of the agents that have moved, up to its first open block's first agent.
Pass CarryBands(Frame* frame, std::vector<BandSeen>* bands, size_t* firstOpen, size_t moved) {
    Pass pass;
    for (size_t band = *firstOpen; band < bands->size(); ++band) {
        BandSeen& seen = (*bands)[band];
        const size_t end = BandEnd(*frame, band);
        if (seen.claimed && seen.carried == (end - 1) * kBlock) continue;  // all it can get
        pass.anyWork = true;
        // Nothing new: no more agents have moved, and its first open block is not taken.
        if (seen.claimed && moved <= seen.open * kBlock && seen.carried == moved) continue;
        const size_t claimed = ClaimOpenBlocks(frame, band);
        if (claimed == end) {
            *firstOpen = band + 1;  // the stepping thread has all of it, and all before it
            continue;
        }
        seen = BandSeen{claimed, ExtendClaimedBlocks(frame, claimed, end, moved), true};
        pass.progressed = true;
        pass.behind = pass.behind || seen.carried < ColumnsWithin(claimed, moved);
        // New pushes are ready: the nearest blocks, which the stepping thread takes next, get
        // them before the farther ones get more.
        if (frame->moved.load(std::memory_order_relaxed) != moved) {
            pass.behind = true;
            break;
        }
    }
    return pass;
}

// The second thread's share of a frame: it carries the chains of the agents in every block the
// stepping thread has not taken, a band at a time, nearest first, and sets the headings of moved
// agents. The open blocks of a band always hold the same pushes, as they are claimed together.
// It returns once every block is taken or has all it can get, and every heading is someone's.
void CarryChains(Frame* frame) {
    const size_t bandCount = frame->bandsToCarry;
    const size_t agentes = frame->crowd.agentes.size();
    std::vector<BandSeen> bands(bandCount);
    for (size_t band = 0; band < bandCount; ++band) bands[band].open = band * kBlocksPerBand;
    size_t firstOpen = 0;  // bands below it are the stepping thread's
    for (int spins = 0;;) {
        const size_t moved = frame->moved.load(std::memory_order_acquire);
        const Pass pass = CarryBands(frame, &bands, &firstOpen, moved);
        // One claim of headings a pass, about one for each time the stepping thread reports.
        const bool turned = TurnMovedAgents(frame, moved);
        if (frame->schedule == StepSchedule::kCarryFirst && !pass.behind && !turned) {
            frame->caughtUp.store(moved, std::memory_order_release);
        }
        const bool chainsDone = !pass.anyWork || firstOpen == bandCount;
        if (chainsDone && frame->turnsClaimed.load(std::memory_order_relaxed) >= agentes) return;
        if (pass.progressed || turned) {
            spins = 0;
        } else {
            SpinPause(&spins);
        }
    }
}

// The second thread: it sleeps between frames and carries the chains of the frame it is given.
struct SecondThread {
    std::mutex mutex;
    std::condition_variable wake;
    std::shared_ptr<Frame> frame;  // the frame to carry; none while idle
    bool quit = false;
    std::thread thread;

    ~SecondThread() {
        if (!thread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        wake.notify_one();
        thread.join();
    }
};

void RunSecondThread(SecondThread* second) {
    std::unique_lock<std::mutex> lock(second->mutex);
    for (;;) {
        second->wake.wait(lock, [second] { return second->quit || second->frame != nullptr; });
        if (second->quit) return;
        const std::shared_ptr<Frame> frame = std::move(second->frame);
        second->frame = nullptr;
        lock.unlock();
        CarryChains(frame.get());
        lock.lock();
    }
}

// Process-wide so that its thread lives from the first shared frame to the end of the program,
// when the destructor stops and joins it (also on exit()).
SecondThread secondThread;

}  // namespace

void StartCarrying(const std::shared_ptr<Frame>& frame) {
    {
        std::lock_guard<std::mutex> lock(secondThread.mutex);
        secondThread.frame = frame;
    }
    if (!secondThread.thread.joinable()) {
        secondThread.thread = std::thread(RunSecondThread, &secondThread);
    } else {
        secondThread.wake.notify_one();
    }
}

size_t TakeBlock(Frame* frame, size_t block) {
    Block& b = frame->blocks[block];
    int expected = kBlockFree;
    for (int spins = 0;
         !b.owner.compare_exchange_weak(expected, kBlockStepping, std::memory_order_acquire);
         expected = kBlockFree) {
        SpinPause(&spins);
    }
    StartChains(frame, block);
    return b.columns;
}

void PublishMoved(Frame* frame, size_t moved) {
    frame->moved.store(moved, std::memory_order_release);
    if (!frame->shared || frame->schedule != StepSchedule::kCarryFirst) return;
    if (moved == frame->crowd.agentes.size()) return;
    for (int spins = 0; frame->caughtUp.load(std::memory_order_acquire) < moved;) {
        SpinPause(&spins);
    }
}

void TurnRemainingAgents(Frame* frame) {
    const size_t count = frame->crowd.agentes.size();
    size_t first = frame->turnsClaimed.load(std::memory_order_relaxed);
    while (first < count &&
           !frame->turnsClaimed.compare_exchange_weak(first, count, std::memory_order_relaxed)) {
    }
    if (first < count) TurnAgents(frame, first, count);
    for (int spins = 0; frame->turnsDone.load(std::memory_order_acquire) < count;) {
        SpinPause(&spins);
    }
    for (size_t k = 0; k < count; ++k) frame->crowd.agentes[k]->heading = frame->headings[k];
}
