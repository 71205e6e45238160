/* The engine's two windows (the progress window and the options dialog) live in a module of
 * their own, qorvalidatorwindows.so beside the engine library, built over the visual class
 * library. The engine loads it only in a host that already runs Qt Widgets, so that the
 * command-line tool and other hosts without a desktop never load a GUI library and their
 * results do not change.
 *
 * Only C types cross this boundary: the module has its own copy of the class library and of
 * the C++ runtime, as the engine library has. The engine hands the module the calls it needs
 * (its exported functions and its box service); the module answers a table of its windows.
 */
#ifndef QOR_ENGINE_API_WINDOWSMODULE_H
#define QOR_ENGINE_API_WINDOWSMODULE_H

#include <stdint.h>

#define QOR_WINDOWS_MODULE_NAME "qorvalidatorwindows.so"
#define QOR_WINDOWS_MODULE_ENTRY "qorEngineWindowsEntry"
#define QOR_WINDOWS_MODULE_VERSION 2

#ifdef __cplusplus
extern "C" {
#endif

/* The options the dialog shows and edits. Texts are owned by the side that fills the
 * structure and stay valid for the call only. */
typedef struct QorOptionValues {
    uint32_t validatorWord;     /* 1000 */
    uint32_t outputWord;        /* 1001 */
    uint32_t entityWord;        /* 1002 */
    uint32_t generalWord;       /* 1003 */
    uint32_t networkWord;       /* 1004 */
    uint32_t toolsWord;         /* 1005 */
    uint32_t loggingWord;       /* 1006 */
    uint32_t validator250Word;  /* 1021 */
    uint32_t validator1022Word; /* 1022 */
    int32_t lineLength;         /* 4000 */
    int32_t maximumErrors;      /* 4001 */
    int32_t maximumWarnings;    /* 4002 */
    int32_t lineEndKind;        /* the Tools line-end kind: 1 CR LF, 2 CR, 3 LF */
    const char* outputViewer;   /* 7005 */
    const char* outputFile;     /* 7004 */
    const char* logFile;        /* 7008 */
    const char* defaultConfig;  /* 7000 */
    const char* dateFormat;     /* the template tool's default date format */
    const char* timeFormat;     /* the template tool's default time format */
} QorOptionValues;

/* What the engine offers the module. `session` is the engine's own record of an open dialog. */
typedef struct QorEngineCallbacks {
    int32_t version;
    /* A box through the engine's box service; -1 when the engine has no service of the host's
     * (the module then shows its own). */
    int (*messageBox)(uint32_t ownerWindow, const char* caption, const char* text, unsigned flags);
    /* An open-file chooser through the engine's box service, opening at `startAt` (a file, shown
     * in its folder, or a folder; empty: where the service likes): 1 with the chosen name copied into
     * `chosen` (at most `size` bytes with the NUL), 0 when cancelled, -1 when the engine has no
     * service of the host's, -2 when the name does not fit. */
    int (*chooseOpenFile)(uint32_t ownerWindow, const char* title, const char* filter, const char* startAt,
                          char* chosen, int size);
    /* Applies the dialog's values to the configuration of the session (flags: bit 1 also
     * writes the registry, bit 2 with the confirmation box; bit 4: the "show progress bar now"
     * box is checked). */
    void (*applyOptions)(void* session, const QorOptionValues* values, int flags);
    /* The "show progress bar now" box: 1 shows the progress window (even when the options say
     * never), 0 hides it. */
    void (*showProgressNow)(void* session, int show);
    /* Opens a help page of the documentation folder; a null name reports the missing file. */
    void (*showHelp)(const char* fileName);
    /* The engine's spell-check call (31000: more spelling options). */
    int32_t (*spellCheck)(int32_t id);
} QorEngineCallbacks;

/* What the module offers the engine. */
typedef struct QorWindowsModule {
    int32_t version;
    /* 1 while windows can be made now: the host has a QApplication and this is its thread. */
    int (*available)(void);

    /* The progress window (one per process). */
    void (*progressCreate)(int left, int top);
    void (*progressSetCaption)(const char* caption);
    void (*progressSetPosition)(int position);
    void (*progressShow)(void);
    void (*progressHide)(void);
    void (*progressDestroy)(void);
    int (*progressGetPlace)(int* left, int* top);

    /* The options dialog: made for a session, parented to a host window while it is made
     * (0: none); null when it cannot be made. */
    void* (*optionsCreate)(void* session, int parentWindow);
    /* Fills the dialog; flag 1 opens it on the Network page. */
    void (*optionsLoad)(void* dialog, const QorOptionValues* values, int flags);
    /* Shows it modally: 1 when it was closed with OK. */
    int (*optionsShowModal)(void* dialog);
    void (*optionsBringToFront)(void* dialog);
    void (*optionsDestroy)(void* dialog);
} QorWindowsModule;

/* The module's one exported function: answers its table (null when the callbacks' version is
 * not its own). */
typedef const QorWindowsModule* (*QorWindowsEntryFunction)(const QorEngineCallbacks* callbacks);

#ifdef __cplusplus
}
#endif

#endif
