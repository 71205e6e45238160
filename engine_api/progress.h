#pragma once

// The engine's progress window: one small window per process with a bar from 0 to 100,
// made the first time a run (or the options dialog) asks for it, hidden and shown again
// later, destroyed when the library is unloaded.
//
// The window itself goes through ProgressService, a seam in the manner of the UI service: a
// host with a window system installs a backend that draws it; any other host gets the
// non-interactive one, which shows nothing; tests install RecordingProgressService. The
// rules of when the window appears, where, with what caption and how far the bar stands
// live here, above the seam.

#include <mutex>
#include <string>
#include <vector>

class ConfigClass;
class JobClass;
class TProgressBar;

namespace qorapi {

// The caption set when a show request carries bit 2.
extern const char* const ProgressWindowCaption;  // "Qor ZEVE Rezevazev Lite v3.50"

class ProgressService {
public:
    virtual ~ProgressService();

    // Makes the window, hidden, with its top-left corner at (left, top) on the screen.
    virtual void create(int left, int top) = 0;
    virtual void setCaption(const std::string& caption) = 0;
    // The bar's position, 0 to 100.
    virtual void setPosition(int position) = 0;
    // Shows the window (above other windows, without taking the focus) and repaints it at
    // once: the engine does not run the host's event loop while it works.
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void destroy() = 0;
    // Where the window stands now (the person may have moved it). False when the backend
    // cannot tell; the place given to create then counts.
    virtual bool getPlace(int* left, int* top) = 0;
};

// Shows nothing; remembers the place it was given.
class NonInteractiveProgressService : public ProgressService {
public:
    void create(int left, int top) override;
    void setCaption(const std::string& caption) override;
    void setPosition(int position) override;
    void show() override;
    void hide() override;
    void destroy() override;
    bool getPlace(int* left, int* top) override;

private:
    int left_ = 0;
    int top_ = 0;
};

// Records every call, for tests; moveTo stands for the person dragging the window.
class RecordingProgressService : public ProgressService {
public:
    struct Call {
        std::string kind;  // "create", "setCaption", "setPosition", "show", "hide", "destroy"
        int a = 0;         // create: left; setPosition: the position
        int b = 0;         // create: top
        std::string text;  // setCaption: the caption
    };

    void create(int left, int top) override;
    void setCaption(const std::string& caption) override;
    void setPosition(int position) override;
    void show() override;
    void hide() override;
    void destroy() override;
    bool getPlace(int* left, int* top) override;

    void moveTo(int left, int top);
    std::vector<Call> calls() const;
    // The positions given to setPosition, in order.
    std::vector<int> positions() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    int left_ = 0;
    int top_ = 0;
};

// The backend in force: the one last set, else the windows module's when the host runs Qt
// Widgets (windowedProgressService), else a process-wide non-interactive one.
ProgressService& progressService();
// Installs a backend (null: back to the non-interactive one) and answers the previous one
// (null when it was the built-in one); the caller keeps ownership. A window made through the
// previous backend is destroyed first, so the new backend starts without one.
ProgressService* setProgressService(ProgressService* service);

// ---- The window's rules ----------------------------------------------------------------------

// A show request (value 4004 on a configuration): 0 hides the window. Otherwise, unless the
// configuration's "never show progress bar" option is on and the request lacks bit 4, makes
// the window when there is none (at the configuration's remembered place; an existing
// window keeps its place), with bit 2 sets the caption and puts the bar at 0, then shows
// it. 0.
int progressWindowRequest(ConfigClass* config, int request);
// Hides the window when it exists (value 16006 with a value other than 0). 0.
int progressWindowHide();
// Destroys the window when it exists (library unload).
void progressWindowDestroy();
// 1 while the window exists, 0 before it is made and after it is destroyed.
int progressWindowExists();
// The window's current place: 1 with left and top while it exists, else 0. The options
// are written to the registry with this place.
int progressWindowPlace(int* left, int* top);

// The bar a job points at while its validation shows progress; null while there is no
// window. Only compared, never dereferenced: the bar is moved through the service.
TProgressBar* progressWindowBar();

// With flag 1: when the job points at the window's bar and has a total line count above 0,
// puts the bar at the document cursor's line (1-based) times 100 over the total line count.
// 0.
int updateJobProgressBar(JobClass* job, int flags);
// The same for the job of the validation in progress (the validation loop's call).
int updateProgressBar(int flags);
// 0 when updateJobProgressBar can move nothing for the job for as long as its run lasts
// (no bar was given to it, or its document has no lines), else 1.
int jobMayShowProgress(const JobClass* job);

}  // namespace qorapi
