// The engine's progress window as the engine drives it: made on first need, shown, hidden,
// destroyed at unload.
#include "engine_api/progress.h"

#include <cstdint>

#include "engine/configclass.h"
#include "engine/configregistry.h"
#include "engine/validateargs.h"
#include "engine_api/enginewindows.h"
#include "engine_api/jobclass.h"

namespace qorapi {

const char* const ProgressWindowCaption = "Qor ZEVE Rezevazev Lite v3.50";

namespace {

ProgressService* installed = nullptr;

ProgressService& builtIn() { return windowedProgressService(); }

// What the engine knows of its window: whether it was made, and where the bar stands, so
// that the bar is moved only when its position changes (the loop asks once per token).
struct WindowState {
    bool exists = false;
    int position = -1;
};

WindowState window;

// The bar of the one window. Jobs hold its address while their validation shows progress.
struct BarToken {
    int unused = 0;
};

BarToken barToken;

int placeForRegistry(int* left, int* top) { return progressWindowPlace(left, top); }

void setBarPosition(int position)
{
    if (position < 0) position = 0;
    if (position > 100) position = 100;
    if (position == window.position) return;
    window.position = position;
    progressService().setPosition(position);
}

// The bar's place while the given line is read. The loop asks once per token, and a division
// for each costs more than the rest of the way: it is made once for all the tokens of a line.
int barPositionOf(int line, int totalLines)
{
    static int lastLine = 0;
    static int lastTotal = 0;
    static int lastPosition = 0;
    if (line != lastLine || totalLines != lastTotal) {
        lastLine = line;
        lastTotal = totalLines;
        lastPosition = static_cast<int>(static_cast<int64_t>(line) * 100 / totalLines);
    }
    return lastPosition;
}

}  // namespace

// ---- Backends ---------------------------------------------------------------------------------

ProgressService::~ProgressService() = default;

void NonInteractiveProgressService::create(int left, int top)
{
    left_ = left;
    top_ = top;
}
void NonInteractiveProgressService::setCaption(const std::string&) {}
void NonInteractiveProgressService::setPosition(int) {}
void NonInteractiveProgressService::show() {}
void NonInteractiveProgressService::hide() {}
void NonInteractiveProgressService::destroy() {}
bool NonInteractiveProgressService::getPlace(int* left, int* top)
{
    if (left) *left = left_;
    if (top) *top = top_;
    return true;
}

void RecordingProgressService::create(int left, int top)
{
    std::lock_guard<std::mutex> lock(mutex_);
    left_ = left;
    top_ = top;
    calls_.push_back({"create", left, top, {}});
}
void RecordingProgressService::setCaption(const std::string& caption)
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({"setCaption", 0, 0, caption});
}
void RecordingProgressService::setPosition(int position)
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({"setPosition", position, 0, {}});
}
void RecordingProgressService::show()
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({"show", 0, 0, {}});
}
void RecordingProgressService::hide()
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({"hide", 0, 0, {}});
}
void RecordingProgressService::destroy()
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({"destroy", 0, 0, {}});
}
bool RecordingProgressService::getPlace(int* left, int* top)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (left) *left = left_;
    if (top) *top = top_;
    return true;
}
void RecordingProgressService::moveTo(int left, int top)
{
    std::lock_guard<std::mutex> lock(mutex_);
    left_ = left;
    top_ = top;
}
std::vector<RecordingProgressService::Call> RecordingProgressService::calls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}
std::vector<int> RecordingProgressService::positions() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int> result;
    for (const Call& call : calls_)
        if (call.kind == "setPosition") result.push_back(call.a);
    return result;
}
void RecordingProgressService::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

ProgressService& progressService() { return installed ? *installed : builtIn(); }

ProgressService* setProgressService(ProgressService* service)
{
    progressWindowDestroy();
    ProgressService* previous = installed;
    installed = service;
    return previous;
}

// ---- The window's rules ----------------------------------------------------------------------

int progressWindowRequest(ConfigClass* config, int request)
{
    if (request == 0) return progressWindowHide();
    if (config && (config->General.Flags40 & GeneralBits::NeverShowProgressBar) && !(request & 4)) return 0;
    ProgressService& service = progressService();
    if (!window.exists) {
        // A new window stands where the configuration remembers it; an existing one stays
        // where the person put it.
        service.create(config ? config->progressLeft : DefaultProgressLeft,
                       config ? config->progressTop : DefaultProgressTop);
        window.exists = true;
        window.position = -1;
        setProgressWindowPositionSource(placeForRegistry);
    }
    if (request & 2) {
        service.setCaption(ProgressWindowCaption);
        window.position = -1;
        setBarPosition(0);
    }
    service.show();
    return 0;
}

int progressWindowHide()
{
    if (window.exists) progressService().hide();
    return 0;
}

void progressWindowDestroy()
{
    if (!window.exists) return;
    progressService().destroy();
    window = WindowState();
    setProgressWindowPositionSource(nullptr);
}

int progressWindowExists() { return window.exists ? 1 : 0; }

int progressWindowPlace(int* left, int* top)
{
    if (!window.exists) return 0;
    int l = 0;
    int t = 0;
    if (!progressService().getPlace(&l, &t)) return 0;
    if (left) *left = l;
    if (top) *top = t;
    return 1;
}

TProgressBar* progressWindowBar()
{
    // The token stands for the bar of the one window; nothing ever reads through it.
    return window.exists ? reinterpret_cast<TProgressBar*>(&barToken) : nullptr;
}

int updateJobProgressBar(JobClass* job, int flags)
{
    if (!(flags & 1) || !job || !window.exists) return 0;
    if (!job->progressBar || job->progressBar != progressWindowBar() || job->totalLines <= 0) return 0;
    setBarPosition(barPositionOf(job->document.getCurrentLine(1), job->totalLines));
    return 0;
}

int jobMayShowProgress(const JobClass* job)
{
    // A run sets both before its validation and leaves them alone until it ends.
    return job && job->progressBar && job->totalLines > 0 ? 1 : 0;
}

int updateProgressBar(int flags)
{
    // Called for every token: without the window there is nothing to move.
    if (!(flags & 1) || !window.exists) return 0;
    ValidateArgsClass* run = getCurrentRun();
    return updateJobProgressBar(run ? run->job : nullptr, flags);
}

}  // namespace qorapi
